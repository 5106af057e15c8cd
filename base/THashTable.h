// THashTable: hash map from unsigned 32-bit keys to values of T, held by
// value by its owner (not shared). The bucket of a key is key mod the bucket
// count; buckets start at 8 and double when an insertion finds the pair
// count at trunc(0.8 x buckets), relinking in iteration order exactly like
// CStringMapIndex. Keys spaced by a power of two (aligned pointers) would
// crowd a few buckets: use ids as keys.
//
// A table owns its entries through raw links, so it cannot be copied.
#pragma once

#include "base/TArray.h"
#include "base/HashChains.h"
#include "base/TException.h"

#include <cstdint>

namespace tlib {

template <typename T> class THashTable {
public:
    struct TEntry {
        uint32_t key;
        T value;
        TEntry* next;

        TEntry(uint32_t key, const T& value) : key(key), value(value), next(nullptr) {}
    };

    THashTable() : bucketCount(8), threshold(6), buckets(NewBuckets(8)), count(0) {}
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;
    ~THashTable() {
        for (uint32_t b = 0; b < bucketCount; b++) {
            TEntry* e = buckets[b];
            while (e) {
                TEntry* next = e->next;
                delete e;
                e = next;
            }
        }
        delete[] buckets;
    }

    bool HasKey(uint32_t key) const { return Find(key) != nullptr; }

    T& operator[](uint32_t key) const {
        TEntry* e = Find(key);
        if (!e)
            throw TException(L"THashTable::operator []() - Key does not exist");
        return e->value;
    }

    void Add(uint32_t key, T value) {
        if (HasKey(key))
            throw TException(L"THashTable::Add() - Key already exists");
        Set(key, value);
    }

    void Set(uint32_t key, T value) {
        TEntry** link = &buckets[key % bucketCount];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                (*link)->value = value;
                return;
            }
        }
        TEntry* entry = new TEntry(key, value);
        *link = entry;
        if (count == threshold) {
            try {
                Grow();
            } catch (...) {
                *link = nullptr;
                delete entry;
                throw;
            }
        }
        count++;
    }

    void Remove(uint32_t key) {
        for (TEntry** link = &buckets[key % bucketCount]; *link; link = &(*link)->next) {
            TEntry* e = *link;
            if (e->key == key) {
                *link = e->next;
                delete e;
                count--;
                return;
            }
        }
        throw TException(L"THashTable::Remove() - Key does not exist");
    }

    TArray<int> GetKeys() const {
        TArray<int> keys;
        for (uint32_t b = 0; b < bucketCount; b++)
            for (const TEntry* e = buckets[b]; e; e = e->next)
                keys.Add(static_cast<int>(e->key));
        return keys;
    }

    TArray<T> GetValues() const {
        TArray<T> values;
        for (uint32_t b = 0; b < bucketCount; b++)
            for (const TEntry* e = buckets[b]; e; e = e->next)
                values.Add(e->value);
        return values;
    }

    int32_t _GetCount() const { return static_cast<int32_t>(count); }
    uint32_t GetBucketCount() const { return bucketCount; }

private:
    uint32_t bucketCount;
    uint32_t threshold;
    TEntry** buckets;
    uint32_t count;

    static TEntry** NewBuckets(uint32_t n) { return HashChains::NewBuckets<TEntry>(n); }

    TEntry* Find(uint32_t key) const {
        for (TEntry* e = buckets[key % bucketCount]; e; e = e->next)
            if (e->key == key)
                return e;
        return nullptr;
    }

    void Grow() {
        uint32_t newCount = bucketCount * 2;
        TEntry** fresh = HashChains::Relink(buckets, bucketCount, newCount,
                                            [](const TEntry* p) { return p->key; });
        delete[] buckets;
        buckets = fresh;
        bucketCount = newCount;
        threshold = static_cast<uint32_t>(newCount * 0.8);
    }
};

} // namespace tlib
