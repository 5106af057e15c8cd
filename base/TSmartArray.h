// TSmartArray: the handle of the base library's arrays. It points to a
// shared, reference-counted index; copying a handle shares the index, and
// every change made through a handle whose index is shared first gives the
// handle a private copy (copy on write).
//
// Element access (operator [], _GetLast, IndexOf) does NOT detach: a write
// through operator [] of a copied array is seen by every array sharing the
// index. Change a copy through Add/Insert/Remove, or detach it first with a
// mutating call. References into an array die with growth and with detach.
#pragma once

#include "base/TException.h"

#include <cstdint>

namespace tlib {

template <typename TIndex, typename T> class TSmartArray {
public:
    TSmartArray() : index(new TIndex()) {}
    TSmartArray(const TSmartArray& other) : index(other.index->AddRef()) {}
    ~TSmartArray() { index->Release(); }

    TSmartArray& operator=(const TSmartArray& other) {
        if (index != other.index) {
            TIndex* shared = other.index->AddRef();
            index->Release();
            index = shared;
        }
        return *this;
    }

    int32_t _GetCount() const { return index->GetCount(); }
    T& operator[](int32_t i) { return index->Item(i); }
    const T& operator[](int32_t i) const { return index->Item(i); }
    T& _GetLast() {
        if (index->GetCount() == 0)
            throw TException(L"TSmartArray::_GetLast() - Array is empty");
        return index->Item(index->GetCount() - 1);
    }
    const T& _GetLast() const { return const_cast<TSmartArray*>(this)->_GetLast(); }
    int32_t IndexOf(const T& value) const { return index->IndexOf(value); }
    bool Contains(const T& value) const { return index->Contains(value); }

    void Add(const T& value) {
        Detach();
        index->Add(value);
    }
    void Insert(const T& value, int32_t i) {
        Detach();
        index->Insert(value, i);
    }
    void Remove(int32_t i) {
        Detach();
        index->Remove(i);
    }
    void RemoveItem(const T& value) {
        Detach();
        index->RemoveItem(value);
    }
    void RemoveLength(int32_t start, int32_t length) {
        Detach();
        index->RemoveLength(start, length);
    }
    void Clear() {
        Detach();
        index->Clear();
    }
    void Reset() {
        Detach();
        index->Reset();
    }
    void Sort(bool (*less)(T*, T*)) {
        Detach();
        index->Sort(less);
    }

    // The shared index itself; changes through it bypass copy on write.
    TIndex* GetIndex() const { return index; }

private:
    TIndex* index;

    void Detach() {
        if (index->IsShared()) {
            TIndex* copy = new TIndex(*index);
            index->Release();
            index = copy;
        }
    }
};

} // namespace tlib
