// TStringMap: hash map from TString keys to values of T, over a shared,
// reference-counted CStringMapIndex. Copies share the table; Set, Remove and
// RemoveIfPresent give a map whose table is shared a private copy first.
//
// operator [] does NOT detach: a write through it changes every map that
// shares the table. Change a copied map only through Set.
#pragma once

#include "base/CStringMapIndex.h"

namespace tlib {

template <typename T> class TStringMap {
public:
    TStringMap() : index(new CStringMapIndex<T>()) {}
    TStringMap(const TStringMap& other) : index(other.index->AddRef()) {}
    ~TStringMap() { index->Release(); }

    TStringMap& operator=(const TStringMap& other) {
        if (index != other.index) {
            CStringMapIndex<T>* shared = other.index->AddRef();
            index->Release();
            index = shared;
        }
        return *this;
    }

    bool HasKey(TString key) const { return index->HasKey(key); }
    T& operator[](TString key) { return (*index)[key]; }
    const T& operator[](TString key) const { return (*index)[key]; }

    void Add(TString key, T value) {
        if (index->HasKey(key))
            throw TException(L"TStringMap::Add() - Key already exists");
        Set(key, value);
    }
    void Set(TString key, T value) {
        Detach();
        index->Set(key, value);
    }
    void Remove(TString key) {
        Detach();
        index->Remove(key);
    }
    void RemoveIfPresent(TString key) {
        Detach();
        index->RemoveIfPresent(key);
    }

    TArray<TString> GetKeys() const { return index->GetKeys(); }
    TArray<T> GetValues() const { return index->GetValues(); }
    int32_t _GetCount() const { return static_cast<int32_t>(index->GetCount()); }

    bool operator==(const TStringMap& other) const {
        return index == other.index || *index == *other.index;
    }
    bool operator!=(const TStringMap& other) const { return !(*this == other); }

    CStringMapIndex<T>* GetIndex() const { return index; }

private:
    CStringMapIndex<T>* index;

    void Detach() {
        if (index->IsShared()) {
            CStringMapIndex<T>* copy = new CStringMapIndex<T>(*index);
            index->Release();
            index = copy;
        }
    }
};

} // namespace tlib
