// TString: immutable UTF-16 string whose copies share one reference-counted
// buffer.
//
// Three fields, in this order: a pointer to the reference counter, a pointer
// to the units (followed by one NUL unit that is not counted) and the length
// in units. The empty string is {null, null, 0} and never allocates. A
// non-empty string is one heap block: the 32-bit counter followed by the
// units, so the counter pointer is also the block to free. Both sides of a
// module boundary must use this same code and the shared C++ runtime heap.
//
// Units of a buffer never change after construction: assignment and += only
// swap which buffer a string refers to. The counter changes with interlocked
// operations, so strings may be handed between threads; a single TString
// object is still not to be written by two threads at once.
//
// Walking operations (Next, GetChar, GetPos, ...) throw tlib::TException at
// the first malformed unit they meet: a lone low surrogate, a high surrogate
// in the last unit or a high surrogate not followed by a low one. Copying,
// comparing and concatenating accept any units.
#pragma once

#include "base/AtomicCount.h"

#include <cstdint>
#include <new>

namespace tlib {

class TString {
public:
    TString() : refCount(nullptr), data(nullptr), length(0) {}
    // length units from data; length 0 gives the empty string (data ignored).
    TString(uint32_t length, const wchar_t* data);
    // count copies of codePoint (surrogate pairs for code points >= 0x10000).
    TString(int32_t codePoint, int32_t count);
    // Decimal text of value.
    explicit TString(int32_t value);
    TString(const TString& other)
        : refCount(other.refCount), data(other.data), length(other.length) {
        if (refCount)
            AtomicIncrement(refCount);
    }
    TString(TString&& other) noexcept
        : refCount(other.refCount), data(other.data), length(other.length) {
        other.refCount = nullptr;
        other.data = nullptr;
        other.length = 0;
    }
    ~TString() { Release(); }

    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;

    static TString Format(const wchar_t* format, ...);
    // A new string of length units whose units the caller writes through
    // *units before the string is copied or read: a long text is built in
    // place instead of being copied in. The terminator is written. Length 0
    // gives the empty string and a null *units; a length beyond the limit
    // throws "TString::Uninitialised() - Invalid arguments".
    static TString Uninitialised(uint32_t length, wchar_t** units);

    // Always a NUL-terminated text, also for the empty string.
    const wchar_t* GetData() const { return data ? data : L""; }
    bool IsEmpty() const { return length == 0; }
    bool IsValidPos(int32_t it) const { return it < static_cast<int32_t>(length); }
    // Number of code points; validates the whole string.
    uint32_t _GetLength() const;

    bool operator==(const TString& other) const;
    bool operator!=(const TString& other) const { return !(*this == other); }
    TString operator+(const TString& other) const;
    TString& operator+=(const TString& other);

    void Next(int32_t& it) const;
    uint32_t GetChar(int32_t it) const;
    int32_t Last() const;
    void Prev(int32_t& it) const;
    int32_t GetPos(int32_t index) const;
    int32_t GetSize(int32_t start, int32_t count) const;
    uint32_t operator[](int32_t index) const;
    TString Substring(int32_t start, int32_t count) const;
    TString Substring(int32_t start) const;
    int32_t FindChar(uint32_t codePoint) const;

private:
    uint32_t* refCount;
    const wchar_t* data;

public:
    // Number of UTF-16 units, terminator excluded. Read it; never write it.
    uint32_t length;

private:
    // Drops this string's reference; the fields are left for the caller.
    void Release() {
        if (refCount && AtomicDecrement(refCount) == 0)
            ::operator delete(refCount);
    }
    // A new buffer of n units (n > 0) with its counter at 1; the caller
    // fills the units. Returns the units.
    wchar_t* Allocate(uint32_t n);
    // 1 or 2 for the code point that starts at unit i (0 <= i < length),
    // 0 when the data there is malformed.
    int UnitsAt(int32_t i) const;
    uint32_t DecodeAt(int32_t i, int units) const;
};

// True for letters and digits of the Basic Multilingual Plane as the C
// runtime classifies them; false above it. Throws "Invalid character code"
// for negative values, surrogates and values beyond 0x10FFFF.
bool IsAlnum(int32_t codePoint);

} // namespace tlib
