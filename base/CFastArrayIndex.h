// CFastArrayIndex: the shared, reference-counted storage of a TFastArray, for
// plain values (pointers, integers, characters, plain records) that are
// moved as raw memory. No constructor or destructor runs on the elements.
// The reference count changes with interlocked operations.
#pragma once

#include "base/ArrayGrowth.h"
#include "base/AtomicCount.h"
#include "base/TException.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace tlib {

template <typename T> class CFastArrayIndex {
    static_assert(std::is_trivially_copyable<T>::value,
                  "TFastArray holds plain values only; use TArray for objects");

public:
    CFastArrayIndex() : refCount(1), count(0), items(nullptr), capacity(0) {}
    // The copy that a detach makes: reference count 1, the elements copied.
    CFastArrayIndex(const CFastArrayIndex& other) : CFastArrayIndex() {
        if (other.count > 0) {
            AllocArray(other.count);
            std::memcpy(static_cast<void*>(items), other.items, sizeof(T) * other.count);
            count = other.count;
        }
    }
    CFastArrayIndex& operator=(const CFastArrayIndex&) = delete;
    ~CFastArrayIndex() { Reset(); }

    CFastArrayIndex* AddRef() {
        AtomicIncrement(&refCount);
        return this;
    }
    void Release() {
        if (AtomicLoad(&refCount) < 0)
            throw TException(L"CFastArrayIndex::Release() - Invalid array");
        if (AtomicDecrement(&refCount) == 0)
            delete this;
    }
    bool IsShared() const { return AtomicLoad(&refCount) != 1; }
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }
    // The contiguous elements (null while nothing was ever stored).
    T* GetData() const { return items; }

    void AllocArray(int32_t minItems) {
        if (minItems == 0)
            throw TException(L"CFastArrayIndex::AllocArray() - minItems == 0");
        if (capacity >= minItems)
            return;
        int32_t grown = GrowArrayCapacity(capacity, minItems, sizeof(T));
        T* larger = std::allocator<T>().allocate(grown);
        if (count)
            std::memcpy(static_cast<void*>(larger), items, sizeof(T) * count);
        if (items)
            std::allocator<T>().deallocate(items, capacity);
        items = larger;
        capacity = grown;
    }

    T& Item(int32_t i) const {
        if (i < 0 || i >= count)
            throw TException(L"CFastArrayIndex::Item() - Item index out of bounds");
        return items[i];
    }

    void Add(const T& value) {
        T copy = value; // value may live in the storage that growth frees
        AllocArray(count + 1);
        items[count++] = copy;
    }

    void Insert(const T& value, int32_t i) {
        if (i == count) {
            Add(value);
            return;
        }
        if (i < 0 || i > count)
            throw TException(L"CFastArrayIndex::Insert() - Item index out of bounds");
        T copy = value;
        AllocArray(count + 1);
        std::memmove(static_cast<void*>(items + i + 1), items + i, sizeof(T) * (count - i));
        items[i] = copy;
        count++;
    }

    void Remove(int32_t i) {
        if (i < 0 || i >= count)
            throw TException(L"CFastArrayIndex::Remove() - Item index out of bounds");
        std::memmove(static_cast<void*>(items + i), items + i + 1, sizeof(T) * (count - i - 1));
        count--;
    }

    void RemoveItem(const T& value) {
        int32_t i = IndexOf(value);
        if (i < 0)
            throw TException(L"CFastArrayIndex::RemoveItem() - Item is not in array");
        Remove(i);
    }

    int32_t IndexOf(const T& value) const {
        for (int32_t i = 0; i < count; i++)
            if (items[i] == value)
                return i;
        return -1;
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    void Clear() { count = 0; }

    void Reset() {
        if (items)
            std::allocator<T>().deallocate(items, capacity);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    // Quicksort with the middle element as pivot; not stable. less(a, b)
    // tells that *a sorts before *b.
    void Sort(bool (*less)(T*, T*)) { SortRange(less, 0, count); }

private:
    int32_t refCount;
    int32_t count;
    T* items;
    int32_t capacity;

    void Swap(int32_t a, int32_t b) {
        T t = items[a];
        items[a] = items[b];
        items[b] = t;
    }

    // Sorts [lo, hi). The smaller part recurses and the larger one loops, so
    // the depth stays logarithmic; the parts are disjoint, so the order in
    // which they are sorted does not change the result.
    void SortRange(bool (*less)(T*, T*), int32_t lo, int32_t hi) {
        while (hi - lo >= 2) {
            Swap(lo, lo + (hi - lo - 1) / 2);
            int32_t last = lo;
            for (int32_t i = lo + 1; i < hi; i++) {
                if (less(&items[i], &items[lo])) {
                    last++;
                    if (i != last)
                        Swap(i, last);
                }
            }
            if (last == lo) {
                lo++;
                continue;
            }
            Swap(last, lo);
            if (last - lo < hi - last - 1) {
                SortRange(less, lo, last);
                lo = last + 1;
            } else {
                SortRange(less, last + 1, hi);
                hi = last;
            }
        }
    }
};

} // namespace tlib
