#pragma once
// A set of indexes in [0, size) that only grows, and finds the nearest member on either side of a position in a
// few steps whatever the size: the comparison asks this for every pair it considers, on texts of any length.

#include <bit>
#include <cstdint>
#include <vector>

class CIndexSet
{
public:
    // Empties the set and sizes it for indexes below size.
    void Reset(std::int32_t size);
    void Insert(std::int32_t index);
    bool Contains(std::int32_t index) const;
    // The largest member below index, or -1.
    std::int32_t Before(std::int32_t index) const
    {
        // The comparison mostly asks next to a pair it just made: the neighbour then shares the index's word.
        if (index > 0 && index < m_size) {
            const std::uint64_t below =
                m_levels[0][static_cast<std::size_t>(index) >> 6] & ((std::uint64_t{1} << (index & 63)) - 1);
            if (below)
                return (index & ~63) + 63 - std::countl_zero(below);
        }
        return SearchBefore(index);
    }
    // The smallest member above index, or the size.
    std::int32_t After(std::int32_t index) const
    {
        if (index >= 0 && index < m_size - 1 && (index & 63) != 63) {
            const std::uint64_t above =
                m_levels[0][static_cast<std::size_t>(index) >> 6] & (~std::uint64_t{0} << ((index & 63) + 1));
            if (above)
                return (index & ~63) + std::countr_zero(above);
        }
        return SearchAfter(index);
    }

private:
    std::int32_t SearchBefore(std::int32_t index) const;
    std::int32_t SearchAfter(std::int32_t index) const;

    // Level 0 has a bit per index; a bit of level n + 1 says whether word n of level n has any bit set.
    std::vector<std::vector<std::uint64_t>> m_levels;
    std::int32_t m_size = 0;
};
