#include "engine/processing/word_list.h"

#include "foundation/errors.h"

#include <bit>
#include <functional>
#include <new>

namespace {

// Positions and counts are 32-bit; a text this long is no mail.
constexpr std::size_t MAX_SOURCE_LENGTH = std::numeric_limits<std::int32_t>::max() / 2;

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char LAST_BLANK = 0x20;
constexpr unsigned char FIRST_HIGH = 0x80;

// Stands for every entry without a word in the hash table.
constexpr std::uint64_t NO_WORD_HASH = 0x9E3779B97F4A7C15ULL;

// A NUL byte separates words like the other control bytes, so that a stray one does not hide the rest of a mail.
bool IsBlank(unsigned char byte, HighBytes highBytes)
{
    return byte <= LAST_BLANK || (highBytes == HighBytes::BLANKS && byte >= FIRST_HIGH);
}

} // namespace

bool CWordList::Build(std::string_view source, HighBytes highBytes)
{
    try {
        m_source = {};
        m_entries.clear();
        m_lineCount = 0;
        m_pairedCount = 0;
        m_quotePrefix.clear();
        if (source.size() > MAX_SOURCE_LENGTH)
            throw CMemoryException();
        m_source = source;
        Cut(highBytes);
        m_paired.Reset(GetCount());
        LinkIdenticalWords();
        return true;
    } catch (const CException& exception) {
        ReportException(exception, true);
    } catch (const std::bad_alloc&) {
        ReportException(CMemoryException(), true);
    }
    m_entries.clear();
    m_paired.Reset(0);
    return false;
}

void CWordList::Cut(HighBytes highBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_source.data());
    const auto length = static_cast<std::int32_t>(m_source.size());

    m_entries.push_back(WordListEntry{});
    std::int32_t position = 0;
    while (position < length) {
        const unsigned char byte = bytes[position];
        if (byte == CR || byte == LF) {
            ++position;
            if (position < length && bytes[position] == LF)
                ++position;
            WordListEntry lineBreak;
            lineBreak.line = m_lineCount++;
            lineBreak.offset = position;
            m_entries.push_back(lineBreak);
            continue;
        }
        if (IsBlank(byte, highBytes)) {
            ++position;
            continue;
        }
        WordListEntry word;
        word.line = m_lineCount;
        word.offset = word.wordStart = position;
        while (position < length && !IsBlank(bytes[position], highBytes))
            ++position;
        word.wordLength = position - word.wordStart;
        m_entries.push_back(word);
    }
    WordListEntry end;
    end.line = m_lineCount;
    end.offset = length;
    m_entries.push_back(end);
}

std::string_view CWordList::GetWord(std::int32_t index) const
{
    const WordListEntry& entry = (*this)[index];
    if (!entry.HasWord())
        return {};
    return m_source.substr(static_cast<std::size_t>(entry.wordStart), static_cast<std::size_t>(entry.wordLength));
}

bool CWordList::SameWord(std::int32_t index, const CWordList& other, std::int32_t otherIndex) const
{
    const WordListEntry& mine = (*this)[index];
    const WordListEntry& theirs = other[otherIndex];
    if (mine.HasWord() != theirs.HasWord())
        return false;
    return !mine.HasWord() || GetWord(index) == other.GetWord(otherIndex);
}

std::uint64_t CWordList::HashOf(std::int32_t index) const
{
    if (!(*this)[index].HasWord())
        return NO_WORD_HASH;
    return std::hash<std::string_view>{}(GetWord(index));
}

std::int32_t CWordList::FindSlot(std::uint64_t hash, const CWordList& list, std::int32_t index) const
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::int32_t group = m_table[slot];
        if (group < 0)
            return static_cast<std::int32_t>(slot);
        const std::int32_t head = m_groupHead[static_cast<std::size_t>(group)];
        if (m_hash[static_cast<std::size_t>(head)] == hash && SameWord(head, list, index))
            return static_cast<std::int32_t>(slot);
    }
}

void CWordList::LinkIdenticalWords()
{
    const std::int32_t count = GetCount();
    const auto size = static_cast<std::size_t>(count);
    m_hash.resize(size);
    for (std::int32_t i = 0; i < count; ++i)
        m_hash[static_cast<std::size_t>(i)] = HashOf(i);

    m_group.assign(size, -1);
    m_groupHead.clear();
    m_table.assign(std::bit_ceil(std::max<std::size_t>(2 * size, 16)), -1);
    std::vector<std::int32_t> last;
    std::vector<std::int32_t> sizes;
    for (std::int32_t i = 0; i < count; ++i) {
        WordListEntry& entry = m_entries[static_cast<std::size_t>(i)];
        entry.nextIdentical = NO_NEXT_IDENTICAL;
        entry.previousIdentical = -1;
        const auto slot = static_cast<std::size_t>(FindSlot(m_hash[static_cast<std::size_t>(i)], *this, i));
        std::int32_t group = m_table[slot];
        if (group < 0) {
            group = static_cast<std::int32_t>(m_groupHead.size());
            m_table[slot] = group;
            m_groupHead.push_back(i);
            last.push_back(i);
            sizes.push_back(1);
        } else {
            std::int32_t& previous = last[static_cast<std::size_t>(group)];
            entry.previousIdentical = previous;
            m_entries[static_cast<std::size_t>(previous)].nextIdentical = i;
            previous = i;
            ++sizes[static_cast<std::size_t>(group)];
        }
        m_group[static_cast<std::size_t>(i)] = group;
    }

    m_groupBegin.assign(m_groupHead.size() + 1, 0);
    for (std::size_t group = 0; group < sizes.size(); ++group)
        m_groupBegin[group + 1] = m_groupBegin[group] + sizes[group];
    std::vector<std::int32_t> fill(m_groupBegin.begin(), m_groupBegin.end() - 1);
    m_byGroup.resize(size);
    for (std::int32_t i = 0; i < count; ++i)
        m_byGroup[static_cast<std::size_t>(fill[static_cast<std::size_t>(m_group[static_cast<std::size_t>(i)])]++)] = i;
}

std::span<const std::int32_t> CWordList::GetGroupEntries(std::int32_t group) const
{
    const auto begin = static_cast<std::size_t>(m_groupBegin[static_cast<std::size_t>(group)]);
    const auto end = static_cast<std::size_t>(m_groupBegin[static_cast<std::size_t>(group) + 1]);
    return {m_byGroup.data() + begin, end - begin};
}

std::int32_t CWordList::FindGroup(const CWordList& other, std::int32_t otherIndex) const
{
    if (m_table.empty())
        return -1;
    return m_table[static_cast<std::size_t>(FindSlot(other.HashOf(otherIndex), other, otherIndex))];
}
