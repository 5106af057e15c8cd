// CArrayIndex: the shared, reference-counted storage of a TArray, for
// elements that are objects (constructed, assigned and destroyed as such).
//
// Elements [0, count) are constructed objects; the slots beyond count are raw
// memory. An element is constructed when it is added and destroyed when it
// is removed, so a removed TString releases its buffer at once. The
// reference count changes with interlocked operations (handles may be copied
// on different threads); the elements themselves are not guarded.
#pragma once

#include "base/ArrayGrowth.h"
#include "base/AtomicCount.h"
#include "base/TException.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tlib {

template <typename T> class CArrayIndex {
public:
    CArrayIndex() : refCount(1), count(0), items(nullptr), capacity(0) {}
    // The copy that a detach makes: reference count 1, the elements copied.
    CArrayIndex(const CArrayIndex& other) : CArrayIndex() {
        if (other.count > 0) {
            AllocArray(other.count);
            for (; count < other.count; count++)
                new (items + count) T(other.items[count]);
        }
    }
    CArrayIndex& operator=(const CArrayIndex&) = delete;
    ~CArrayIndex() { Reset(); }

    CArrayIndex* AddRef() {
        AtomicIncrement(&refCount);
        return this;
    }
    void Release() {
        if (AtomicLoad(&refCount) < 0)
            throw TException(L"CArrayIndex::Release() - Invalid array");
        if (AtomicDecrement(&refCount) == 0)
            delete this;
    }
    bool IsShared() const { return AtomicLoad(&refCount) != 1; }
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }

    void AllocArray(int32_t minItems) {
        if (minItems == 0)
            throw TException(L"CArrayIndex::AllocArray() - minItems == 0");
        if (capacity >= minItems)
            return;
        int32_t grown = GrowArrayCapacity(capacity, minItems, sizeof(T));
        T* larger = std::allocator<T>().allocate(grown);
        int32_t moved = 0;
        try {
            for (; moved < count; moved++)
                new (larger + moved) T(std::move_if_noexcept(items[moved]));
        } catch (...) {
            Destroy(larger, 0, moved);
            std::allocator<T>().deallocate(larger, grown);
            throw;
        }
        Destroy(items, 0, count);
        if (items)
            std::allocator<T>().deallocate(items, capacity);
        items = larger;
        capacity = grown;
    }

    T& Item(int32_t i) const {
        if (i < 0 || i >= count)
            throw TException(L"CArrayIndex::Item() - Item index out of bounds");
        return items[i];
    }

    void Add(const T& value) {
        if (count == capacity && Aliases(value)) {
            T copy(value);
            Add(copy);
            return;
        }
        AllocArray(count + 1);
        new (items + count) T(value);
        count++;
    }

    void Insert(const T& value, int32_t i) {
        if (i == count) {
            Add(value);
            return;
        }
        if (i < 0 || i > count)
            throw TException(L"CArrayIndex::Insert() - Item index out of bounds");
        if (Aliases(value)) {
            T copy(value);
            Insert(copy, i);
            return;
        }
        AllocArray(count + 1);
        // Open a slot at i: the last element moves into new storage, the
        // others are assigned from the top down.
        new (items + count) T(std::move(items[count - 1]));
        count++;
        for (int32_t j = count - 2; j > i; j--)
            items[j] = std::move(items[j - 1]);
        items[i] = value;
    }

    void Remove(int32_t i) {
        if (i < 0 || i >= count)
            throw TException(L"CArrayIndex::Remove() - Item index out of bounds");
        for (int32_t j = i; j < count - 1; j++)
            items[j] = std::move(items[j + 1]);
        count--;
        items[count].~T();
    }

    void RemoveItem(const T& value) {
        int32_t i = IndexOf(value);
        if (i < 0)
            throw TException(L"CArrayIndex::RemoveItem() - Item is not in array");
        Remove(i);
    }

    int32_t IndexOf(const T& value) const {
        for (int32_t i = 0; i < count; i++)
            if (items[i] == value)
                return i;
        return -1;
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    // Removes every element; the storage stays for refilling.
    void Clear() {
        int32_t old = count;
        count = 0;
        Destroy(items, 0, old);
    }

    // Removes every element and frees the storage.
    void Reset() {
        Clear();
        if (items)
            std::allocator<T>().deallocate(items, capacity);
        items = nullptr;
        capacity = 0;
    }

    // Removes length elements from start; the rest move down.
    void RemoveLength(int32_t start, int32_t length) {
        if (length < 1)
            throw TException(L"CArrayIndex::RemoveLength() - Invalid length");
        if (start < 0 || start >= count)
            throw TException(L"CArrayIndex::Remove() - Start index out of bounds");
        if (length > count - start)
            throw TException(L"CArrayIndex::RemoveLength() - Invalid length");
        for (int32_t j = start; j + length < count; j++)
            items[j] = std::move(items[j + length]);
        int32_t old = count;
        count -= length;
        Destroy(items, count, old);
    }

private:
    int32_t refCount;
    int32_t count;
    T* items;
    int32_t capacity;

    bool Aliases(const T& value) const {
        std::less<const T*> before;
        return items && !before(&value, items) && before(&value, items + count);
    }
    static void Destroy(T* storage, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; i++)
            storage[i].~T();
    }
};

} // namespace tlib
