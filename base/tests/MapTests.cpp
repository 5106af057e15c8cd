/*
 * Tests the string-keyed map, the uint32-keyed hash table and the slow map. The checks cover hash
 * values, the insertions at which the bucket count doubles, key order before and after growth,
 * error texts, and how copies share. Expected key orders are worked out from each key's hash and
 * bucket. One test replays random insertions and removals against OrderModel, a plain
 * reimplementation. The compile-time checks show that the hash table and the slow map cannot be
 * copied, while TStringMap copies share one index until a copy changes.
 */
#include "base/tests/TestSupport.h"

#include "base/THashTable.h"
#include "base/TSlowMap.h"
#include "base/TStringMap.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using basetest::S;
using basetest::W;
using tlib::CStringMapIndex;
using tlib::TArray;
using tlib::THashTable;
using tlib::TSlowMap;
using tlib::TString;
using tlib::TStringMap;

namespace {

// Turns the map's keys into std::wstring, in the map's own iteration order, so they can be
// compared with plain vectors.
std::vector<std::wstring> KeysOf(const TStringMap<int>& m) {
    TArray<TString> keys = m.GetKeys();
    std::vector<std::wstring> out;
    for (int32_t i = 0; i < keys._GetCount(); i++)
        out.push_back(W(keys[i]));
    return out;
}

// Works for any array-like type with _GetCount and operator[], so hash-table keys (uint32_t) and
// values both come back as int.
template <typename A> std::vector<int> Ints(const A& a) {
    std::vector<int> out;
    for (int32_t i = 0; i < a._GetCount(); i++)
        out.push_back(a[i]);
    return out;
}

// A plain model of the table's documented order: chains appended at the tail,
// growth at an insertion that finds count == trunc(0.8 x buckets), relinking
// bucket by bucket.
class OrderModel {
public:
    // Starts at 8 buckets, like the real table. Iterating the buckets in index order, each chain
    // front to back, gives the expected key order.
    std::vector<std::vector<std::wstring>> buckets = std::vector<std::vector<std::wstring>>(8);
    size_t count = 0;

    // Each code unit feeds in its low byte, then its high byte, each plus one, so zero bytes still
    // change the hash. For L"a" (97): 0*7+98 = 98, then 98*7+1 = 687.
    static uint32_t Hash(const std::wstring& key) {
        uint32_t h = 0;
        for (wchar_t c : key) {
            h = h * 7 + ((c & 0xFF) + 1);
            h = h * 7 + (((c >> 8) & 0xFF) + 1);
        }
        return h;
    }
    // A duplicate key returns early and changes neither order nor count, as Set does on an
    // existing key.
    void Set(const std::wstring& key) {
        auto& chain = buckets[Hash(key) % buckets.size()];
        for (const auto& k : chain)
            if (k == key)
                return;
        chain.push_back(key);
        // The check uses count before this insertion. With 8 buckets, trunc(6.4) = 6, so the
        // seventh distinct key triggers growth; with 16 buckets, trunc(12.8) = 12, so the
        // thirteenth does.
        if (count == static_cast<size_t>(buckets.size() * 0.8)) {
            // The new key is already at the tail of its old chain, so relinking old buckets in
            // order keeps each chain's relative order in the new buckets.
            std::vector<std::vector<std::wstring>> grown(buckets.size() * 2);
            for (const auto& old : buckets)
                for (const auto& k : old)
                    grown[Hash(k) % grown.size()].push_back(k);
            buckets.swap(grown);
        }
        count++;
    }
    // A missing key is a silent no-op, matching RemoveIfPresent. The model never shrinks its
    // buckets.
    void Remove(const std::wstring& key) {
        auto& chain = buckets[Hash(key) % buckets.size()];
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (*it == key) {
                chain.erase(it);
                count--;
                return;
            }
        }
    }
    // Concatenates the chains bucket by bucket, giving the order GetKeys is expected to return.
    std::vector<std::wstring> Keys() const {
        std::vector<std::wstring> out;
        for (const auto& chain : buckets)
            out.insert(out.end(), chain.begin(), chain.end());
        return out;
    }
};

static_assert(!std::is_copy_constructible<THashTable<int>>::value, "tables own raw links");
static_assert(!std::is_copy_assignable<THashTable<int>>::value, "tables own raw links");
static_assert(!std::is_copy_constructible<TSlowMap<int, int>>::value, "slow maps are not copied");

} // namespace

TEST(TStringMap, HashOfTheKeyBytes) {
    EXPECT_EQ(CStringMapIndex<int>::Hash(TString()), 0u);
    // Traced: "a" gives 687, as in OrderModel::Hash. "ab" continues with 687*7+99 = 4908, then
    // 4908*7+1 = 34357.
    EXPECT_EQ(CStringMapIndex<int>::Hash(S(L"a")), 687u);
    EXPECT_EQ(CStringMapIndex<int>::Hash(S(L"ab")), 34357u);
    // The high byte counts too, after the low byte.
    EXPECT_EQ(CStringMapIndex<int>::Hash(basetest::Units({0x0100})), 9u);
    EXPECT_EQ(CStringMapIndex<int>::Hash(basetest::Units({0x0001})), (2u * 7) + 1);

    TStringMap<int> m;
    m.Set(TString(), 5); // the empty key is a key like any other
    EXPECT_TRUE(m.HasKey(TString()));
    EXPECT_EQ(m[TString()], 5);
}

TEST(TStringMap, GrowsAtTheDocumentedInsertions) {
    TStringMap<int> m;
    EXPECT_EQ(m.GetIndex()->GetBucketCount(), 8u);
    std::map<int, uint32_t> changes; // insertion number -> new bucket count
    uint32_t buckets = 8;
    for (int i = 1; i <= 102; i++) {
        m.Set(TString(i), i);
        if (m.GetIndex()->GetBucketCount() != buckets) {
            buckets = m.GetIndex()->GetBucketCount();
            changes[i] = buckets;
        }
    }
    // Growth points follow trunc(0.8 x buckets): 6, 12, 25 and 51 keys already present. With 128
    // buckets the limit is 102, so the 102 insertions stop just short of another growth.
    EXPECT_EQ(changes, (std::map<int, uint32_t>{{7, 16}, {13, 32}, {26, 64}, {52, 128}}));
    EXPECT_EQ(m._GetCount(), 102);
    for (int i = 1; i <= 102; i++)
        ASSERT_EQ(m[TString(i)], i);
    // Overwriting never grows.
    for (int i = 1; i <= 102; i++)
        m.Set(TString(i), -i);
    EXPECT_EQ(m.GetIndex()->GetBucketCount(), 128u);
}

TEST(TStringMap, KeyOrderBeforeAndAfterGrowth) {
    // Single letters: "a".."f" fall in buckets 7..2 of 8.
    TStringMap<int> m;
    for (const wchar_t* k : {L"a", L"b", L"c", L"d", L"e", L"f"})
        m.Set(S(k), 0);
    EXPECT_EQ(KeysOf(m), (std::vector<std::wstring>{L"f", L"e", L"d", L"c", L"b", L"a"}));
    m.Set(S(L"g"), 0); // the seventh: 16 buckets, relinked
    // Mod 16, a..g land in 15, 6, 13, 4, 11, 2 and 9, which sorted by bucket gives f, d, b, g, e,
    // c, a.
    EXPECT_EQ(KeysOf(m), (std::vector<std::wstring>{L"f", L"d", L"b", L"g", L"e", L"c", L"a"}));
}

TEST(TStringMap, ChainsKeepInsertionOrder) {
    // "a" and "i" share bucket 7 of 8.
    TStringMap<int> m;
    m.Set(S(L"a"), 1);
    m.Set(S(L"i"), 2);
    EXPECT_EQ(KeysOf(m), (std::vector<std::wstring>{L"a", L"i"}));
    m.Remove(S(L"a"));
    m.Set(S(L"a"), 3);
    // After removal "a" is appended at the tail of the shared chain, so it now follows "i". Values
    // keep pairing with their keys.
    EXPECT_EQ(KeysOf(m), (std::vector<std::wstring>{L"i", L"a"}));
    EXPECT_EQ(Ints(m.GetValues()), (std::vector<int>{2, 3}));

    // Set on an existing key keeps the stored key object, the count and order.
    TString stored = m.GetKeys()[0];
    m.Set(S(L"i"), 9);
    // Comparing data pointers shows that Set on an existing key replaced only the value and kept
    // the stored key object.
    EXPECT_EQ(m.GetKeys()[0].GetData(), stored.GetData());
    EXPECT_EQ(KeysOf(m), (std::vector<std::wstring>{L"i", L"a"}));
    EXPECT_EQ(m._GetCount(), 2);
    EXPECT_EQ(m[S(L"i")], 9);
}

TEST(TStringMap, OrderMatchesAModelUnderRandomChanges) {
    std::mt19937 random(77);
    TStringMap<int> m;
    OrderModel model;
    std::vector<std::wstring> pool;
    for (int i = 0; i < 300; i++)
        pool.push_back(std::to_wstring(random() % 100000) + (i % 3 ? L"" : L"\x00E9\x4E00"));
    for (int step = 0; step < 3000; step++) {
        const std::wstring& key = pool[random() % pool.size()];
        TString k(static_cast<uint32_t>(key.size()), key.c_str());
        // About one step in four removes a key. Removing an absent key must leave both the map and
        // the model unchanged.
        if (random() % 4 == 0) {
            m.RemoveIfPresent(k);
            model.Remove(key);
        } else {
            m.Set(k, step);
            model.Set(key);
        }
        if (step % 100 == 0) {
            ASSERT_EQ(KeysOf(m), model.Keys()) << "step " << step;
        }
    }
    EXPECT_EQ(KeysOf(m), model.Keys());
    EXPECT_EQ(static_cast<size_t>(m._GetCount()), model.count);
}

TEST(TStringMap, Errors) {
    TStringMap<int> m;
    m.Add(S(L"k"), 1);
    // A failed Add leaves the first value in place.
    EXPECT_THROW_TEXT(m.Add(S(L"k"), 2), L"TStringMap::Add() - Key already exists");
    EXPECT_EQ(m[S(L"k")], 1);
    EXPECT_THROW_TEXT(m[S(L"missing")], L"Key does not exist");
    EXPECT_THROW_TEXT(m.Remove(S(L"missing")), L"Key does not exist");
    const TStringMap<int>& constant = m;
    EXPECT_THROW_TEXT(constant[S(L"missing")], L"Key does not exist");
    // Unlike Remove, RemoveIfPresent on a missing key neither throws nor changes the count.
    m.RemoveIfPresent(S(L"missing"));
    EXPECT_EQ(m._GetCount(), 1);
    EXPECT_FALSE(m.HasKey(S(L"missing")));
}

TEST(TStringMap, CopiesShareUntilOneChanges) {
    TStringMap<int> m1;
    for (int i = 0; i < 10; i++)
        m1.Set(TString(i), i);
    TStringMap<int> m2 = m1;
    // Equal index pointers show that a copy shares the original's index until a write detaches it.
    EXPECT_EQ(m1.GetIndex(), m2.GetIndex());
    m2.Set(S(L"new"), 99);
    EXPECT_NE(m1.GetIndex(), m2.GetIndex());
    EXPECT_EQ(m1._GetCount(), 10);
    EXPECT_FALSE(m1.HasKey(S(L"new")));
    EXPECT_EQ(m2._GetCount(), 11);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(m2[TString(i)], i);
    // The deep copy keeps the order of the original.
    std::vector<std::wstring> withoutNew = KeysOf(m2);
    withoutNew.erase(std::find(withoutNew.begin(), withoutNew.end(), L"new"));
    EXPECT_EQ(withoutNew, KeysOf(m1));

    // operator [] shares: a write through it is seen by the sharer.
    TStringMap<int> m3 = m1;
    // The non-const operator [] writes into the shared index without detaching, so m1 sees 500.
    m3[TString(0)] = 500;
    EXPECT_EQ(m1[TString(0)], 500);

    // Remove detaches first, even when the key is missing.
    TStringMap<int> m4 = m1;
    // Remove detaches before it looks up the key, so the shared index is left alone even when it
    // throws.
    EXPECT_THROW_TEXT(m4.Remove(S(L"missing")), L"Key does not exist");
    EXPECT_NE(m4.GetIndex(), m1.GetIndex());
    TStringMap<int> m5 = m1;
    m5.RemoveIfPresent(TString(1));
    EXPECT_TRUE(m1.HasKey(TString(1)));
    EXPECT_FALSE(m5.HasKey(TString(1)));

    TStringMap<int>& self = m5;
    // Self-assignment must leave m5 intact. Assigning m1 afterwards makes m5 share m1's index
    // again.
    m5 = self;
    m5 = m1;
    EXPECT_EQ(m5.GetIndex(), m1.GetIndex());
}

namespace {

struct CShortcutKeyLike {
    int key, shift;
    // Map equality compares values with operator ==, which a value type like this must supply.
    bool operator==(const CShortcutKeyLike& o) const { return key == o.key && shift == o.shift; }
};

} // namespace

TEST(TStringMap, EqualityIgnoresOrder) {
    TStringMap<CShortcutKeyLike> a, b;
    for (int i = 0; i < 20; i++)
        a.Set(TString(i), {i, i % 2});
    for (int i = 19; i >= 0; i--)
        b.Set(TString(i), {i, i % 2});
    EXPECT_TRUE(a == b);
    b.Set(TString(3), {3, 5});
    EXPECT_FALSE(a == b);
    b.Set(TString(3), {3, 1});
    EXPECT_TRUE(a == b);
    b.Set(S(L"extra"), {0, 0});
    EXPECT_FALSE(a == b);
    b.Remove(S(L"extra"));
    b.Remove(TString(0));
    b.Set(S(L"other"), {0, 0});
    // Counts match at 20 each, so equality must look up every key rather than compare sizes.
    EXPECT_FALSE(a == b); // same count, a key missing
    EXPECT_TRUE(TStringMap<CShortcutKeyLike>() == TStringMap<CShortcutKeyLike>());
}

TEST(TStringMap, ValuesThatAreContainers) {
    TStringMap<TArray<int>> m;
    TArray<int> list;
    list.Add(1);
    m.Set(S(L"x"), list);
    list.Add(2); // the map's copy was shared; Add detached this one
    EXPECT_EQ(m[S(L"x")]._GetCount(), 1);
    TStringMap<TArray<int>> copy = m;
    // Set on the copy detaches it, so the original never gains "y".
    copy.Set(S(L"y"), list);
    EXPECT_FALSE(m.HasKey(S(L"y")));
}

TEST(THashTable, BucketsAndOrder) {
    THashTable<int> t;
    for (uint32_t k : {11u, 3u, 20u, 21u, 22u, 23u})
        t.Add(k, static_cast<int>(k) * 10);
    // 3 and 11 share bucket 3 of 8, in insertion order.
    EXPECT_EQ(Ints(t.GetKeys()), (std::vector<int>{11, 3, 20, 21, 22, 23}));
    EXPECT_EQ(t.GetBucketCount(), 8u);
    // 11 and 3 are 11 and 3 mod 16, so 11 moves after 24, which lands in bucket 8.
    t.Add(24, 240); // the seventh: 16 buckets, 3 and 11 apart
    EXPECT_EQ(t.GetBucketCount(), 16u);
    EXPECT_EQ(Ints(t.GetKeys()), (std::vector<int>{3, 20, 21, 22, 23, 24, 11}));
    EXPECT_EQ(Ints(t.GetValues()), (std::vector<int>{30, 200, 210, 220, 230, 240, 110}));

    std::map<int, uint32_t> changes;
    THashTable<int> g;
    uint32_t buckets = 8;
    for (int i = 1; i <= 60; i++) {
        g.Set(static_cast<uint32_t>(i * 37), i);
        if (g.GetBucketCount() != buckets)
            changes[i] = buckets = g.GetBucketCount();
    }
    EXPECT_EQ(changes, (std::map<int, uint32_t>{{7, 16}, {13, 32}, {26, 64}, {52, 128}}));
}

TEST(THashTable, OperationsAndErrors) {
    THashTable<TString> t;
    // 0xFFFFFFFF and 7 are both 7 mod 8, so the maximum key heads that chain, being added first.
    t.Add(0xFFFFFFFFu, S(L"max"));
    t.Set(7, S(L"seven"));
    t.Set(7, S(L"SEVEN"));
    EXPECT_EQ(t._GetCount(), 2);
    EXPECT_EQ(W(t[7]), L"SEVEN");
    EXPECT_EQ(W(t[0xFFFFFFFFu]), L"max");
    // Both fall in bucket 7 of 8; keys come back as int.
    EXPECT_EQ(Ints(t.GetKeys()), (std::vector<int>{-1, 7}));
    EXPECT_TRUE(t.HasKey(7));
    EXPECT_FALSE(t.HasKey(8));
    EXPECT_THROW_TEXT(t.Add(7, S(L"again")), L"THashTable::Add() - Key already exists");
    EXPECT_THROW_TEXT(t[8], L"THashTable::operator []() - Key does not exist");
    EXPECT_THROW_TEXT(t.Remove(8), L"THashTable::Remove() - Key does not exist");
    t.Remove(7);
    EXPECT_FALSE(t.HasKey(7));
    EXPECT_EQ(t._GetCount(), 1);
    t[0xFFFFFFFFu] = S(L"changed");
    EXPECT_EQ(W(t.GetValues()[0]), L"changed");
}

TEST(THashTable, RemovalKeepsTheOtherEntriesInOrder) {
    THashTable<int> t;
    for (uint32_t k : {1u, 9u, 17u, 2u})
        t.Set(k, 0);
    t.Remove(9);
    EXPECT_EQ(Ints(t.GetKeys()), (std::vector<int>{1, 17, 2}));
    // 1, 9 and 17 share bucket 1 of 8. A re-added 9 goes to the chain's tail, after 17 and before
    // 2 in bucket 2.
    t.Set(9, 0);
    EXPECT_EQ(Ints(t.GetKeys()), (std::vector<int>{1, 17, 9, 2}));
}

TEST(TSlowMap, ParallelArrays) {
    TSlowMap<void*, TString> m;
    int a, b, c;
    m.Add(&a, S(L"A"));
    m.Add(&b, S(L"B"));
    m.Add(&c, S(L"C"));
    EXPECT_THROW_TEXT(m.Add(&b, S(L"again")), L"TSlowMap::Add() - Key already exists");
    EXPECT_TRUE(m.HasKey(&c));
    EXPECT_EQ(W(m[&b]), L"B");
    m[&b] = S(L"b");
    // Removing the first entry shifts the later keys and values down together, keeping the pairs
    // aligned and in order.
    m.Remove(&a);
    EXPECT_EQ(m.GetKeys()._GetCount(), 2);
    EXPECT_EQ(m.GetKeys()[0], &b);
    EXPECT_EQ(W(m.GetValues()[0]), L"b");
    EXPECT_EQ(m.GetKeys()[1], &c);
    EXPECT_EQ(W(m.GetValues()[1]), L"C");
    EXPECT_THROW_TEXT(m[&a], L"TSlowMap::operator []() - Key does not exist");
    EXPECT_THROW_TEXT(m.Remove(&a), L"TSlowMap::Remove() - Key does not exist");

    // The key and value lists are the map's own arrays.
    TArray<void*>& keys = m.GetKeys();
    m.Add(&a, S(L"A2"));
    EXPECT_EQ(keys._GetLast(), &a);
    m.Clear();
    EXPECT_EQ(keys._GetCount(), 0);
    EXPECT_EQ(m.GetValues()._GetCount(), 0);
}

TEST(TSlowMap, ValuesThatAreMaps) {
    TSlowMap<int, TStringMap<int>> m;
    TStringMap<int> inner;
    inner.Set(S(L"k"), 1);
    m.Add(5, inner);
    // The stored copy detaches from inner, so the map keeps the value 1.
    inner.Set(S(L"k"), 2); // detaches: the stored map keeps 1
    EXPECT_EQ(m[5][S(L"k")], 1);
}
