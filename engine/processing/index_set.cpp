/*
 * Keeps the set as levels of 64-bit words, where a word that is not empty shows as one set bit in
 * the level above. Reset builds the levels and must run before an insertion can have any effect.
 * Insert carries a bit upward; the two searches climb until a word holds a candidate, then come
 * back down. They are the slow path of the inline lookups, which try the index's own word first.
 */
#include "engine/processing/index_set.h"

#include <bit>

namespace {

constexpr int WORD_BITS = 64;
constexpr int WORD_SHIFT = 6;

std::uint64_t Bit(std::int64_t index)
{
    return std::uint64_t{1} << (index & (WORD_BITS - 1));
}

// The bits of a word above the position, or below it.
std::uint64_t BitsAbove(int position)
{
    // Shifting a 64-bit value by 64 is undefined, so the top position gets its empty mask
    // separately.
    return position == WORD_BITS - 1 ? 0 : ~std::uint64_t{0} << (position + 1);
}
std::uint64_t BitsBelow(int position)
{
    return position == 0 ? 0 : ~std::uint64_t{0} >> (WORD_BITS - position);
}

} // namespace

void CIndexSet::Reset(std::int32_t size)
{
    m_size = size < 0 ? 0 : size;
    m_levels.clear();
    std::int64_t bits = m_size;
    // Size 5000 gives levels of 79, 2 and 1 words. The body runs at least once, so size 0 still
    // gets one zero word.
    do {
        const std::int64_t words = (bits + WORD_BITS - 1) / WORD_BITS;
        m_levels.emplace_back(static_cast<std::size_t>(words < 1 ? 1 : words), 0);
        bits = words;
    } while (bits > 1);
}

void CIndexSet::Insert(std::int32_t index)
{
    if (index < 0 || index >= m_size)
        return;
    std::int64_t position = index;
    for (auto& level : m_levels) {
        std::uint64_t& word = level[static_cast<std::size_t>(position >> WORD_SHIFT)];
        const bool wasEmpty = word == 0;
        word |= Bit(position);
        // A word that already had a bit is marked in the levels above, so the climb can end here.
        if (!wasEmpty)
            break;
        position >>= WORD_SHIFT;
    }
}

bool CIndexSet::Contains(std::int32_t index) const
{
    if (index < 0 || index >= m_size)
        return false;
    return (m_levels[0][static_cast<std::size_t>(index >> WORD_SHIFT)] & Bit(index)) != 0;
}

std::int32_t CIndexSet::SearchAfter(std::int32_t index) const
{
    if (index >= m_size - 1)
        return m_size;
    if (index < 0) {
        // The mask leaves out the position itself, so 0 is tested before the search starts from
        // it.
        if (Contains(0))
            return 0;
        index = 0;
    }
    std::int64_t position = index;
    std::size_t level = 0;
    // Climb until a word holds a member beyond the position, then descend to its smallest member.
    for (;; ++level) {
        if (level == m_levels.size())
            return m_size;
        const std::uint64_t bits = m_levels[level][static_cast<std::size_t>(position >> WORD_SHIFT)] &
                                   BitsAbove(static_cast<int>(position & (WORD_BITS - 1)));
        if (bits) {
            position = (position & ~std::int64_t{WORD_BITS - 1}) + std::countr_zero(bits);
            break;
        }
        position >>= WORD_SHIFT;
    }
    // A bit's number is its word's number one level down. With members 5 and 4200 and size 5000,
    // the search after 5 finds bit 1 on level 2, then 65, then 65 * 64 + 40 = 4200.
    while (level-- > 0)
        position = (position << WORD_SHIFT) + std::countr_zero(m_levels[level][static_cast<std::size_t>(position)]);
    return static_cast<std::int32_t>(position);
}

std::int32_t CIndexSet::SearchBefore(std::int32_t index) const
{
    if (index <= 0)
        return -1;
    if (index >= m_size) {
        if (Contains(m_size - 1))
            return m_size - 1;
        index = m_size - 1;
    }
    std::int64_t position = index;
    std::size_t level = 0;
    for (;; ++level) {
        if (level == m_levels.size())
            return -1;
        const std::uint64_t bits = m_levels[level][static_cast<std::size_t>(position >> WORD_SHIFT)] &
                                   BitsBelow(static_cast<int>(position & (WORD_BITS - 1)));
        if (bits) {
            position = (position & ~std::int64_t{WORD_BITS - 1}) + (WORD_BITS - 1 - std::countl_zero(bits));
            break;
        }
        position >>= WORD_SHIFT;
    }
    while (level-- > 0)
        position = (position << WORD_SHIFT) +
                   (WORD_BITS - 1 - std::countl_zero(m_levels[level][static_cast<std::size_t>(position)]));
    return static_cast<std::int32_t>(position);
}
