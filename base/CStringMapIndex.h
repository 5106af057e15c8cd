// CStringMapIndex: the shared, reference-counted hash table behind a
// TStringMap: chained buckets of SStringPair, keyed by TString.
//
// The iteration order is part of the behaviour (callers list keys and values
// in it, and some of those lists end up in files), so it is fixed exactly:
// buckets 0..n-1, each chain from head to tail; a new pair goes to the tail
// of its chain; when the pair count reaches the threshold (trunc(0.8 x
// buckets)) at an insertion, the bucket count doubles and the pairs are
// relinked bucket by bucket, chain by chain, each appended to the tail of
// its new chain. The hash runs over the key's bytes, low byte of each unit
// first: h = h * 7 + (byte + 1).
#pragma once

#include "base/AtomicCount.h"
#include "base/TArray.h"
#include "base/HashChains.h"
#include "base/TException.h"
#include "base/TString.h"

#include <cstdint>

namespace tlib {

template <typename T> struct SStringPair {
    TString key;
    T value;
    SStringPair* next;

    SStringPair(const TString& key, const T& value) : key(key), value(value), next(nullptr) {}
};

template <typename T> class CStringMapIndex {
public:
    CStringMapIndex() : refCount(1), bucketCount(8), threshold(6), buckets(nullptr), count(0) {
        buckets = NewBuckets(bucketCount);
    }
    // The deep copy that a detach makes: the same buckets and chain order.
    CStringMapIndex(const CStringMapIndex& other)
        : refCount(1), bucketCount(other.bucketCount), threshold(other.threshold), buckets(nullptr),
          count(0) {
        buckets = NewBuckets(bucketCount);
        try {
            for (uint32_t b = 0; b < bucketCount; b++) {
                SStringPair<T>** tail = &buckets[b];
                for (const SStringPair<T>* p = other.buckets[b]; p; p = p->next) {
                    *tail = new SStringPair<T>(p->key, p->value);
                    tail = &(*tail)->next;
                    count++;
                }
            }
        } catch (...) {
            DeleteAll();
            throw;
        }
    }
    CStringMapIndex& operator=(const CStringMapIndex&) = delete;
    ~CStringMapIndex() { DeleteAll(); }

    CStringMapIndex* AddRef() {
        AtomicIncrement(&refCount);
        return this;
    }
    void Release() {
        if (AtomicDecrement(&refCount) == 0)
            delete this;
    }
    bool IsShared() const { return AtomicLoad(&refCount) != 1; }
    uint32_t GetCount() const { return count; }
    uint32_t GetBucketCount() const { return bucketCount; }

    static uint32_t Hash(const TString& key) {
        uint32_t h = 0;
        const wchar_t* units = key.GetData();
        for (uint32_t i = 0; i < key.length; i++) {
            uint32_t u = static_cast<uint16_t>(units[i]);
            h = h * 7 + ((u & 0xFF) + 1);
            h = h * 7 + ((u >> 8) + 1);
        }
        return h;
    }

    bool HasKey(const TString& key) const { return Find(key) != nullptr; }

    T& operator[](const TString& key) const {
        SStringPair<T>* p = Find(key);
        if (!p)
            throw TException(L"Key does not exist");
        return p->value;
    }

    // Inserts or overwrites; an existing pair keeps its stored key.
    void Set(const TString& key, const T& value) {
        SStringPair<T>** link = &buckets[Hash(key) % bucketCount];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                (*link)->value = value;
                return;
            }
        }
        SStringPair<T>* pair = new SStringPair<T>(key, value);
        *link = pair;
        if (count == threshold) {
            try {
                Grow();
            } catch (...) {
                *link = nullptr;
                delete pair;
                throw;
            }
        }
        count++;
    }

    void Remove(const TString& key) {
        if (!RemoveIfPresent(key))
            throw TException(L"Key does not exist");
    }

    // Returns whether a pair was removed.
    bool RemoveIfPresent(const TString& key) {
        for (SStringPair<T>** link = &buckets[Hash(key) % bucketCount]; *link;
             link = &(*link)->next) {
            SStringPair<T>* p = *link;
            if (p->key == key) {
                *link = p->next;
                delete p;
                count--;
                return true;
            }
        }
        return false;
    }

    TArray<TString> GetKeys() const {
        TArray<TString> keys;
        for (uint32_t b = 0; b < bucketCount; b++)
            for (const SStringPair<T>* p = buckets[b]; p; p = p->next)
                keys.Add(p->key);
        return keys;
    }

    TArray<T> GetValues() const {
        TArray<T> values;
        for (uint32_t b = 0; b < bucketCount; b++)
            for (const SStringPair<T>* p = buckets[b]; p; p = p->next)
                values.Add(p->value);
        return values;
    }

    // Same pairs, in any order.
    bool operator==(const CStringMapIndex& other) const {
        if (count != other.count)
            return false;
        for (uint32_t b = 0; b < bucketCount; b++) {
            for (const SStringPair<T>* p = buckets[b]; p; p = p->next) {
                const SStringPair<T>* q = other.Find(p->key);
                if (!q || !(q->value == p->value))
                    return false;
            }
        }
        return true;
    }

    // Doubles the buckets and relinks every pair in iteration order.
    void Grow() {
        uint32_t newCount = bucketCount * 2;
        SStringPair<T>** fresh = HashChains::Relink(
            buckets, bucketCount, newCount, [](const SStringPair<T>* p) { return Hash(p->key); });
        delete[] buckets;
        buckets = fresh;
        bucketCount = newCount;
        threshold = static_cast<uint32_t>(newCount * 0.8);
    }

private:
    int32_t refCount;
    uint32_t bucketCount;
    uint32_t threshold;
    SStringPair<T>** buckets;
    uint32_t count;

    static SStringPair<T>** NewBuckets(uint32_t n) {
        return HashChains::NewBuckets<SStringPair<T>>(n);
    }

    SStringPair<T>* Find(const TString& key) const {
        for (SStringPair<T>* p = buckets[Hash(key) % bucketCount]; p; p = p->next)
            if (p->key == key)
                return p;
        return nullptr;
    }

    void DeleteAll() {
        for (uint32_t b = 0; b < bucketCount; b++) {
            SStringPair<T>* p = buckets[b];
            while (p) {
                SStringPair<T>* next = p->next;
                delete p;
                p = next;
            }
        }
        delete[] buckets;
        buckets = nullptr;
        count = 0;
    }
};

} // namespace tlib
