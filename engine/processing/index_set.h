#pragma once
// A set of indexes in [0, size) that only grows, and finds the nearest member on either side of a position in a
// few steps whatever the size: the comparison asks this for every pair it considers, on texts of any length.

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
    std::int32_t Before(std::int32_t index) const;
    // The smallest member above index, or the size.
    std::int32_t After(std::int32_t index) const;

private:
    // Level 0 has a bit per index; a bit of level n + 1 says whether word n of level n has any bit set.
    std::vector<std::vector<std::uint64_t>> m_levels;
    std::int32_t m_size = 0;
};
