// TSlowMap: a small map stored as two parallel arrays (keys, values) and
// searched linearly; for a handful of entries keyed by pointers, handles or
// ids. Keys compare with K's ==. It cannot be copied (nothing needs to, and
// GetKeys/GetValues hand out the arrays themselves).
#pragma once

#include "base/TArray.h"
#include "base/TException.h"

#include <cstdint>

namespace tlib {

template <typename K, typename V> class TSlowMap {
public:
    TSlowMap() = default;
    TSlowMap(const TSlowMap&) = delete;
    TSlowMap& operator=(const TSlowMap&) = delete;
    // Members die in reverse order: the values first, then the keys.
    ~TSlowMap() = default;

    void Add(K key, V value) {
        if (HasKey(key))
            throw TException(L"TSlowMap::Add() - Key already exists");
        keys.Add(key);
        try {
            values.Add(value);
        } catch (...) {
            keys.Remove(keys._GetCount() - 1);
            throw;
        }
    }

    bool HasKey(const K& key) const { return keys.IndexOf(key) >= 0; }

    V& operator[](const K& key) {
        int32_t i = keys.IndexOf(key);
        if (i < 0)
            throw TException(L"TSlowMap::operator []() - Key does not exist");
        return values[i];
    }

    void Remove(const K& key) {
        int32_t i = keys.IndexOf(key);
        if (i < 0)
            throw TException(L"TSlowMap::Remove() - Key does not exist");
        keys.Remove(i);
        values.Remove(i);
    }

    void Clear() {
        keys.Clear();
        values.Clear();
    }

    TArray<K>& GetKeys() { return keys; }
    TArray<V>& GetValues() { return values; }
    const TArray<K>& GetKeys() const { return keys; }
    const TArray<V>& GetValues() const { return values; }

private:
    TArray<K> keys;
    TArray<V> values;
};

} // namespace tlib
