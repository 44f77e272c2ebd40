#pragma once
// An allocator for the comparison's long arrays. An array of several megabytes is placed in huge pages where the
// system offers them: the comparison reaches all over such an array, and in ordinary pages the page faults and the
// address translation cost as much as the work itself. Smaller arrays are ordinary allocations.

#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

template <class T>
class CHugePageAllocator
{
public:
    using value_type = T;

    CHugePageAllocator() = default;
    template <class U>
    CHugePageAllocator(const CHugePageAllocator<U>&)
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < HUGE_ARRAY_BYTES)
            return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        void* memory = std::aligned_alloc(HUGE_PAGE_BYTES, rounded);
        if (!memory)
            throw std::bad_alloc();
        // Only advice: without huge pages the array lives in ordinary ones.
        madvise(memory, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (count * sizeof(T) < HUGE_ARRAY_BYTES)
            ::operator delete(memory);
        else
            std::free(memory);
    }

    template <class U>
    bool operator==(const CHugePageAllocator<U>&) const
    {
        return true;
    }

private:
    static constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;
    static constexpr std::size_t HUGE_ARRAY_BYTES = std::size_t{4} << 20;
};
