#pragma once
// The one collection of the program: a growable array of object pointers that can own its elements
// (elements that it drops or replaces are deleted), find one by a key through a match callback and sort
// through a compare callback. Owners set the callbacks and the owning flag right after construction.
// A null element is a hole: GetAt walks stop at it, and so does IndexOf.

#include "platform/core/archive.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

template <class T, class Key = std::string>
class CKSArray
{
public:
    using MatchCallback = std::function<bool(const Key& key, const T& element)>;
    using CompareCallback = std::function<int(const T* a, const T* b)>;

    CKSArray() = default;
    CKSArray(const CKSArray&) = delete;
    CKSArray& operator=(const CKSArray&) = delete;
    CKSArray(CKSArray&& other) noexcept { Swap(other); }
    CKSArray& operator=(CKSArray&& other) noexcept
    {
        if (this != &other) {
            SetSize(0);
            Swap(other);
        }
        return *this;
    }
    virtual ~CKSArray() { SetSize(0); }

    void SetOwnsElements(bool owns) { m_owns = owns; }
    void SetMatch(MatchCallback match) { m_match = std::move(match); }
    void SetCompare(CompareCallback compare) { m_compare = std::move(compare); }

    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    // The element, or null outside the array.
    T* GetAt(int index) const
    {
        return index < 0 || index >= GetSize() ? nullptr : m_items[static_cast<std::size_t>(index)];
    }

    // Shrinking an owning array deletes the elements that go; new slots are null.
    void SetSize(int size)
    {
        const std::size_t newSize = size < 0 ? 0 : static_cast<std::size_t>(size);
        if (m_owns) {
            for (std::size_t i = newSize; i < m_items.size(); ++i) {
                delete m_items[i];
                m_items[i] = nullptr;
            }
        }
        m_items.resize(newSize, nullptr);
    }

    // Replaces (index < size; an owning array deletes a different old element) or appends (index == size).
    // A larger index is ignored and the caller keeps the element.
    void SetAtGrow(int index, T* element)
    {
        if (index < 0 || index > GetSize())
            return;
        if (index == GetSize()) {
            m_items.push_back(element);
            return;
        }
        T*& slot = m_items[static_cast<std::size_t>(index)];
        if (m_owns && slot && slot != element)
            delete slot;
        slot = element;
    }

    // Removes count elements from index on, deleting them when owning.
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count <= 0 || index >= GetSize())
            return;
        const auto first = m_items.begin() + index;
        const auto last = first + std::min(count, GetSize() - index);
        if (m_owns)
            std::for_each(first, last, [](T*& element) {
                delete element;
                element = nullptr;
            });
        m_items.erase(first, last);
    }

    // Appends; returns the new element's index.
    int Add(T* element)
    {
        m_items.push_back(element);
        return GetSize() - 1;
    }
    template <class U>
    int Add(std::unique_ptr<U> element)
    {
        return Add(static_cast<T*>(element.release()));
    }
    // Gives up the element at index without deleting it; the slot is removed.
    std::unique_ptr<T> Release(int index)
    {
        T* element = GetAt(index);
        if (index >= 0 && index < GetSize())
            m_items.erase(m_items.begin() + index);
        return std::unique_ptr<T>(element);
    }

    bool Match(const Key& key, const T& element) const { return m_match(key, element); }

    // The index of the first element that matches; the walk ends at the first hole. -1 when none does.
    // Find goes through this, so an array that overrides it is honoured.
    virtual int IndexOf(const Key& key) const
    {
        for (int i = 0; i < GetSize(); ++i) {
            const T* element = m_items[static_cast<std::size_t>(i)];
            if (!element)
                break;
            if (Match(key, *element))
                return i;
        }
        return -1;
    }

    T* Find(const Key& key) const { return GetAt(IndexOf(key)); }

    void Sort()
    {
        if (m_items.empty())
            return;
        std::sort(m_items.begin(), m_items.end(), [this](const T* a, const T* b) { return m_compare(a, b) < 0; });
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // The element count, then each element as an object record. Loading frees what was held before, and
    // refuses an element of a class that this array does not hold.
    void Serialize(CArchive& archive)
    {
        static_assert(std::is_base_of_v<CObject, T>, "only arrays of serial classes are stored");
        if (archive.IsStoring()) {
            archive.WriteCount(m_items.size());
            for (const T* element : m_items)
                archive.WriteObject(element);
            return;
        }
        SetSize(0);
        const std::size_t count = archive.ReadCount();
        std::vector<std::unique_ptr<T>> loaded;
        loaded.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<CObject> object = archive.ReadOwnedObject();
            if (object && !dynamic_cast<T*>(object.get()))
                archive.Fail(CArchiveException::BAD_CLASS);
            loaded.emplace_back(static_cast<T*>(object.release()));
        }
        for (auto& element : loaded)
            m_items.push_back(element.release());
    }

private:
    void Swap(CKSArray& other) noexcept
    {
        std::swap(m_items, other.m_items);
        std::swap(m_owns, other.m_owns);
        std::swap(m_match, other.m_match);
        std::swap(m_compare, other.m_compare);
    }

    std::vector<T*> m_items;
    bool m_owns = true;
    MatchCallback m_match;
    CompareCallback m_compare;
};
