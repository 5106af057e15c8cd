/*
 * Exercises the two reference-counted array kinds through one typed suite covering bounds errors,
 * growth, insertion, search, copy-on-write sharing and concurrent copying. Tests specific to each
 * kind follow: TArray's range removal and element lifetimes, and TFastArray's sort and contiguous
 * data. The file ends with the tie rule of the min and max helpers. The helpers read the shared
 * index's reference count, collect elements into a std::vector for comparison, and build the
 * per-kind exception prefix. Sharing is checked by comparing index pointers and counts before and
 * after each call.
 */
#include "base/tests/TestSupport.h"

#include "base/MinMax.h"
#include "base/TArray.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using basetest::RefCountOf;
using basetest::S;
using tlib::TArray;
using tlib::TFastArray;
using tlib::TString;

namespace {

// The reference count is the first field of both index kinds.
template <typename A> int32_t IndexRefs(const A& a) {
    return *reinterpret_cast<const int32_t*>(a.GetIndex());
}

template <typename A> std::vector<int> Values(const A& a) {
    std::vector<int> v;
    // Reads through operator[], which the sharing test shows does not detach, so collecting values
    // leaves index pointers and reference counts as they were.
    for (int32_t i = 0; i < a._GetCount(); i++)
        v.push_back(a[i]);
    return v;
}

// Builds by repeated Add, so the result has an index of its own with a count of one and a capacity
// that follows the growth rule.
template <typename A> A Make(std::initializer_list<int> values) {
    A a;
    for (int v : values)
        a.Add(v);
    return a;
}

// The texts of the two index kinds differ only by the class name.
template <typename A> struct Kind;
template <> struct Kind<TArray<int>> {
    static std::wstring Text(const wchar_t* rest) { return std::wstring(L"CArrayIndex::") + rest; }
};
template <> struct Kind<TFastArray<int>> {
    static std::wstring Text(const wchar_t* rest) {
        return std::wstring(L"CFastArrayIndex::") + rest;
    }
};

// Supplies only the kind-specific message prefix; every TYPED_TEST below runs once for TArray<int>
// and once for TFastArray<int>.
template <typename A> class ArrayKinds : public ::testing::Test {
protected:
    static std::wstring Text(const wchar_t* rest) { return Kind<A>::Text(rest); }
};
using Kinds = ::testing::Types<TArray<int>, TFastArray<int>>;
TYPED_TEST_SUITE(ArrayKinds, Kinds);

} // namespace

TYPED_TEST(ArrayKinds, BoundsAreChecked) {
    TypeParam a;
    EXPECT_EQ(a._GetCount(), 0);
    // On an empty array even index 0 is out of range, and _GetLast reports the shared TSmartArray
    // message, the same text for both kinds.
    EXPECT_THROW_TEXT(a[0], this->Text(L"Item() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a._GetLast(), L"TSmartArray::_GetLast() - Array is empty");
    a.Add(5);
    EXPECT_THROW_TEXT(a[1], this->Text(L"Item() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a[-1], this->Text(L"Item() - Item index out of bounds").c_str());
    // Arguments are value then position, and positions run from 0 to the count: with one element,
    // 2 and -1 are refused, while 1 would append.
    EXPECT_THROW_TEXT(a.Insert(1, 2), this->Text(L"Insert() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a.Insert(1, -1), this->Text(L"Insert() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a.Remove(1), this->Text(L"Remove() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a.Remove(-1), this->Text(L"Remove() - Item index out of bounds").c_str());
    EXPECT_THROW_TEXT(a.RemoveItem(9), this->Text(L"RemoveItem() - Item is not in array").c_str());
    EXPECT_THROW_TEXT(a.GetIndex()->AllocArray(0),
                      this->Text(L"AllocArray() - minItems == 0").c_str());
    // None of the refused calls above changed the single element.
    EXPECT_EQ(Values(a), std::vector<int>{5});
}

TYPED_TEST(ArrayKinds, GrowsByHalfFromEight) {
    TypeParam a;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 203; i++) {
        a.Add(i);
        if (capacities.empty() || capacities.back() != a.GetIndex()->GetCapacity())
            capacities.push_back(a.GetIndex()->GetCapacity());
    }
    // Capacity starts at 8 and grows by half, rounding down: 27 becomes 40 (40.5) and 135 becomes
    // 202 (202.5). The 203rd Add overflows 202 and reaches 303.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27, 40, 60, 90, 135, 202, 303}));
    EXPECT_EQ(a[202], 202);
    EXPECT_EQ(a._GetLast(), 202);

    // Clear drops the elements but keeps the storage, so the capacity stays 303 and the next Add
    // reuses it; Reset releases the storage, leaving capacity 0.
    a.Clear();
    EXPECT_EQ(a._GetCount(), 0);
    EXPECT_EQ(a.GetIndex()->GetCapacity(), 303);
    a.Add(1);
    EXPECT_EQ(a.GetIndex()->GetCapacity(), 303);
    a.Reset();
    EXPECT_EQ(a._GetCount(), 0);
    EXPECT_EQ(a.GetIndex()->GetCapacity(), 0);
}

TYPED_TEST(ArrayKinds, InsertRemoveAndSearch) {
    TypeParam a;
    a.Insert(2, 0); // at count: Add
    // Each position lies in 0..count: 4 goes at 1 (the end), 1 at the front, then 3 between 2 and
    // 4, giving 1 2 3 4.
    a.Insert(4, 1);
    a.Insert(1, 0);
    a.Insert(3, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4}));
    a.Remove(3); // the last: nothing moves
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    a.Remove(0);
    EXPECT_EQ(Values(a), (std::vector<int>{2, 3}));

    TypeParam twice = Make<TypeParam>({7, 8, 7, 9});
    // IndexOf answers the first match, so the second 7 at position 2 is never reported; a missing
    // value gives -1.
    EXPECT_EQ(twice.IndexOf(7), 0);
    EXPECT_EQ(twice.IndexOf(5), -1);
    EXPECT_TRUE(twice.Contains(9));
    EXPECT_FALSE(twice.Contains(5));
    twice.RemoveItem(7); // only the first occurrence
    EXPECT_EQ(Values(twice), (std::vector<int>{8, 7, 9}));
}

TYPED_TEST(ArrayKinds, AddingAnElementOfTheSameArrayDuringGrowth) {
    TypeParam a;
    for (int i = 0; i < 8; i++)
        a.Add(100 + i);
    // Eight elements fill the initial capacity of 8, so this Add must grow, and a[3] still has to
    // yield 103 after the storage moves.
    a.Add(a[3]); // the reference points into storage that growth replaces
    EXPECT_EQ(a._GetLast(), 103);
    for (int i = 0; i < 3; i++)
        a.Add(0);
    // The count is now 12 and the capacity 12, so this Insert grows again while its value refers
    // to a[0].
    a.Insert(a[0], 5);
    EXPECT_EQ(a[5], 100);
}

TYPED_TEST(ArrayKinds, CopiesShareUntilOneChanges) {
    TypeParam a = Make<TypeParam>({1, 2, 3});
    TypeParam b = a;
    EXPECT_EQ(a.GetIndex(), b.GetIndex());
    EXPECT_EQ(IndexRefs(a), 2);
    // Assigning the same index again, or b to itself, must leave the count at 2, neither raised
    // nor dropped.
    b = a;
    TypeParam& self = b;
    b = self;
    EXPECT_EQ(IndexRefs(a), 2);

    // Element access shares: a write through b is seen by a.
    b[0] = 10;
    EXPECT_EQ(a[0], 10);
    // Restores the shared first element so each mutation below starts from 1 2 3.
    a[0] = 1;

    // Every mutator detaches first; a keeps its elements.
    using Mutation = std::function<void(TypeParam&)>;
    const std::pair<const char*, Mutation> mutations[] = {
        {"Add", [](TypeParam& x) { x.Add(4); }},
        {"Insert", [](TypeParam& x) { x.Insert(0, 0); }},
        {"Remove", [](TypeParam& x) { x.Remove(1); }},
        {"RemoveItem", [](TypeParam& x) { x.RemoveItem(3); }},
        {"Clear", [](TypeParam& x) { x.Clear(); }},
        {"Reset", [](TypeParam& x) { x.Reset(); }},
    };
    for (const auto& m : mutations) {
        // Each copy briefly makes three holders of a's index (a, b, copy); after the mutation the
        // copy must own a separate index with count 1, even for Clear and Reset.
        TypeParam copy = a;
        m.second(copy);
        EXPECT_NE(copy.GetIndex(), a.GetIndex()) << m.first;
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3})) << m.first;
        EXPECT_EQ(IndexRefs(copy), 1) << m.first;
    }
    EXPECT_EQ(IndexRefs(a), 2); // b still shares

    // An index held by one handle changes in place.
    TypeParam only = Make<TypeParam>({1});
    auto* before = only.GetIndex();
    only.Add(2);
    EXPECT_EQ(only.GetIndex(), before);
}

TYPED_TEST(ArrayKinds, IndexCountSurvivesConcurrentCopies) {
    TypeParam a = Make<TypeParam>({1, 2, 3});
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&a, &ready] {
            // The four threads spin until all have started, then each makes and drops 400000
            // handles on a's index. The count must still end at 1, the test's own handle, which
            // any lost or doubled update would break.
            ready++;
            while (ready.load() < 4) {
            }
            for (int i = 0; i < 200000; i++) {
                TypeParam copy = a;
                TypeParam other(copy);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(IndexRefs(a), 1);
}

TEST(TArray, RemoveLength) {
    TArray<int> a = Make<TArray<int>>({0, 1, 2, 3, 4, 5});
    TArray<int> shared = a;
    // The array is shared with shared, so the removal must detach first, and the copy keeps all
    // six elements.
    a.RemoveLength(1, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 4, 5}));
    EXPECT_EQ(shared._GetCount(), 6);
    a.RemoveLength(2, 2); // through the end
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3}));

    struct Case {
        int32_t start, length;
        const wchar_t* text;
    };
    // These run against the two elements 0 3. A zero or negative length, or a range ending past
    // the count, reports an invalid length; this includes INT32_MAX, where 1 plus the length
    // exceeds int32. A start outside 0..1 reports Remove's start message.
    const Case cases[] = {
        {0, 0, L"CArrayIndex::RemoveLength() - Invalid length"},
        {0, -1, L"CArrayIndex::RemoveLength() - Invalid length"},
        {2, 1, L"CArrayIndex::Remove() - Start index out of bounds"},
        {-1, 1, L"CArrayIndex::Remove() - Start index out of bounds"},
        // A range past the end is rejected rather than corrupting memory.
        {1, 2, L"CArrayIndex::RemoveLength() - Invalid length"},
        {0, 3, L"CArrayIndex::RemoveLength() - Invalid length"},
        {1, INT32_MAX, L"CArrayIndex::RemoveLength() - Invalid length"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_TEXT(a.RemoveLength(c.start, c.length), c.text) << c.start << "," << c.length;
    // None of the refused ranges changed the array.
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3}));
}

namespace {

// Counts live objects, to show when elements are constructed and destroyed.
struct Tracked {
    // Counts constructions minus destructions across all Tracked objects; the test that reads it
    // sets it to zero first.
    static int live;
    int value;
    Tracked() : value(-1) { live++; }
    Tracked(int v) : value(v) { live++; }
    Tracked(const Tracked& o) : value(o.value) { live++; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { live--; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

} // namespace

TEST(TArray, ElementsLiveFromAddToRemove) {
    Tracked::live = 0;
    {
        TArray<Tracked> a;
        a.Add(Tracked(1));
        EXPECT_EQ(Tracked::live, 1); // the spare slots are not constructed
        // Each temporary passed to Add dies at the end of its statement, so live counts only the
        // stored elements: ten, in a capacity of 12.
        for (int i = 2; i <= 10; i++)
            a.Add(Tracked(i));
        EXPECT_EQ(Tracked::live, 10);
        a.Remove(0);
        a.RemoveItem(Tracked(5));
        // Removing 1 and then 5 leaves 2 3 4 6 7 8 9 10, eight elements.
        EXPECT_EQ(Tracked::live, 8);
        a.Insert(Tracked(0), 0);
        EXPECT_EQ(Tracked::live, 9);
        // From 0 2 3 4 6 7 8 9 10 this removes 3 4 6, leaving six.
        a.RemoveLength(2, 3);
        EXPECT_EQ(Tracked::live, 6);
        TArray<Tracked> b = a;
        b.Add(Tracked(99)); // detach copies the elements
        // a's six, plus the detached copy's six and 99, make 13.
        EXPECT_EQ(Tracked::live, 13);
        b.Clear();
        EXPECT_EQ(Tracked::live, 6);
        a.Reset();
        EXPECT_EQ(Tracked::live, 0);
        // An element added after Reset must still be destroyed with the array when the scope ends.
        a.Add(Tracked(3));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TArray, RemovedStringsReleaseTheirBuffers) {
    TString s = S(L"kept");
    TArray<TString> a;
    a.Add(s);
    a.Add(s);
    a.Insert(s, 1);
    // s and its three stored copies share one buffer, so the count is 4; each removal, and each
    // element dropped by Clear, releases one reference.
    EXPECT_EQ(RefCountOf(s), 4u);
    a.Remove(0);
    EXPECT_EQ(RefCountOf(s), 3u);
    a.Clear();
    EXPECT_EQ(RefCountOf(s), 1u);
    a.Add(S(L"x"));
    // The lookup uses a second S(L"x"), built apart from the stored one.
    EXPECT_EQ(a.IndexOf(S(L"x")), 0);
    EXPECT_TRUE(a.Contains(S(L"x")));
    a.RemoveItem(S(L"x"));
    EXPECT_EQ(a._GetCount(), 0);
}

TEST(TArray, ArraysOfArraysDetachIndependently) {
    TArray<TArray<int>> outer;
    outer.Add(Make<TArray<int>>({1}));
    TArray<TArray<int>> copy = outer;
    // Detaches the outer index: copy gets one of its own, whose first element still shares its
    // inner index with outer[0].
    copy.Add(Make<TArray<int>>({2}));
    copy[0].Add(5); // copy[0] shares its index with outer[0]; Add detaches it
    EXPECT_EQ(Values(outer[0]), std::vector<int>{1});
    EXPECT_EQ(Values(copy[0]), (std::vector<int>{1, 5}));
    EXPECT_EQ(outer._GetCount(), 1);
}

namespace {

// Comparators take pointers to elements, the form Sort is called with here.
bool IntLess(int* a, int* b) {
    return *a < *b;
}
struct Keyed {
    int key, tag;
};
bool ByKey(Keyed* a, Keyed* b) {
    return a->key < b->key;
}

} // namespace

TEST(TFastArray, Sort) {
    TFastArray<int> none;
    none.Sort(IntLess);
    EXPECT_EQ(none._GetCount(), 0);
    TFastArray<int> one = Make<TFastArray<int>>({4});
    one.Sort(IntLess);
    EXPECT_EQ(Values(one), std::vector<int>{4});
    TFastArray<int> three = Make<TFastArray<int>>({3, 1, 2});
    // before shares three's index, so sorting three must detach, leaving before unsorted.
    TFastArray<int> before = three;
    three.Sort(IntLess);
    EXPECT_EQ(Values(three), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(before), (std::vector<int>{3, 1, 2}));

    // A fixed seed makes failures repeat. The first 100 rounds cover sizes 0 to 99, and every
    // third round draws from at most five values to produce many duplicates.
    std::mt19937 random(20240601);
    for (int round = 0; round < 200; round++) {
        int n = round < 100 ? round : static_cast<int>(random() % 2000);
        int range = 1 + static_cast<int>(random() % (round % 3 == 0 ? 5 : 100000));
        std::vector<int> model;
        TFastArray<int> a;
        for (int i = 0; i < n; i++) {
            int v = static_cast<int>(random() % range);
            model.push_back(v);
            a.Add(v);
        }
        std::sort(model.begin(), model.end());
        a.Sort(IntLess);
        ASSERT_EQ(Values(a), model) << "round " << round;
    }

    // Ordered, reversed and all-equal inputs (the recursion stays shallow).
    for (int shape = 0; shape < 3; shape++) {
        TFastArray<int> a;
        std::vector<int> model;
        for (int i = 0; i < 3000; i++) {
            // The three shapes are ascending 0..2999, descending 3000..1, and 3000 copies of 7.
            int v = shape == 0 ? i : shape == 1 ? 3000 - i : 7;
            a.Add(v);
            model.push_back(v);
        }
        std::sort(model.begin(), model.end());
        a.Sort(IntLess);
        EXPECT_EQ(Values(a), model) << "shape " << shape;
    }
}

TEST(TFastArray, SortFollowsTheMiddlePivotScheme) {
    // The sort is not stable; the outcome for equal keys is fixed by the
    // algorithm: middle element as pivot, partition in one forward pass.
    TFastArray<Keyed> a;
    const Keyed input[] = {{1, 0}, {0, 1}, {1, 2}, {0, 3}, {1, 4}};
    for (const Keyed& k : input)
        a.Add(k);
    a.Sort(ByKey);
    std::vector<int> order;
    for (int i = 0; i < a._GetCount(); i++)
        order.push_back(a[i].tag);
    // The expected tag order is fixed by this scheme for these five keys; another partition could
    // order the keys correctly yet fail here.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0, 4}));
}

TEST(TFastArray, GetDataIsContiguousForTheSystem) {
    TFastArray<void*> handles;
    int x, y;
    handles.Add(&x);
    handles.Add(&y);
    // GetData hands out the element block itself, so consecutive slots hold the pointers in
    // insertion order, as an API reading an array of void* expects.
    void** data = handles.GetIndex()->GetData();
    EXPECT_EQ(data[0], &x);
    EXPECT_EQ(data[1], &y);
    EXPECT_EQ(handles.GetIndex()->GetCount(), 2);
}

TEST(MinMax, TiesReturnTheFirstArgument) {
    EXPECT_EQ(tlib::max<int>(3, 8), 8);
    EXPECT_EQ(tlib::max<int>(8, 3), 8);
    EXPECT_EQ(tlib::min<int>(3, 8), 3);
    EXPECT_EQ(tlib::min<int>(8, 3), 3);
    struct Tagged {
        int key, tag;
        bool operator<(const Tagged& o) const { return key < o.key; }
        bool operator>(const Tagged& o) const { return key > o.key; }
    };
    // Equal keys compare neither less nor greater, so the tag shows which argument came back: the
    // first, tag 1, for both max and min.
    EXPECT_EQ(tlib::max(Tagged{1, 1}, Tagged{1, 2}).tag, 1);
    EXPECT_EQ(tlib::min(Tagged{1, 1}, Tagged{1, 2}).tag, 1);
}
