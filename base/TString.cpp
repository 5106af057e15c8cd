/*
 * Implements TString's buffers and code-point walking. Each constructor delegates to the empty
 * default and then calls Allocate at most once, so a string holds either no buffer or one fresh
 * block counted at 1. Iterators are unit indexes: UnitsAt gives the width of the code point
 * starting at one, and Next, GetChar, Prev, GetPos and GetSize walk with it. GetPos and GetSize
 * turn code-point positions into unit offsets for operator [] and Substring, in linear time.
 */
#include "base/TString.h"

#include "base/TException.h"
#include "base/Utf16.h"
#include "base/WideFormat.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

namespace tlib {

namespace {

// Iterators are signed 32-bit unit indexes, so no string may reach 2^31 - 1
// units.
const uint32_t kMaxLength = 0x7FFFFFFE;

} // namespace

// Call only on a string holding no buffer: refCount, data and length are overwritten without
// Release.
wchar_t* TString::Allocate(uint32_t n) {
    // The block's size must not wrap around on a 32-bit system.
    if (n > kMaxLength || n > (SIZE_MAX - sizeof(uint32_t)) / sizeof(wchar_t) - 1)
        throw std::bad_alloc();
    // With 2-byte wchar_t, n = 3 asks for 4 counter bytes plus 4 units, the terminator included:
    // 12 bytes.
    void* block = ::operator new(sizeof(uint32_t) + (static_cast<size_t>(n) + 1) * sizeof(wchar_t));
    refCount = static_cast<uint32_t*>(block);
    *refCount = 1;
    wchar_t* units = reinterpret_cast<wchar_t*>(refCount + 1);
    units[n] = 0;
    data = units;
    length = n;
    return units;
}

TString::TString(uint32_t length, const wchar_t* data) : TString() {
    // Length 0 returns before data is checked, so null data with length 0 gives the empty string.
    if (length == 0)
        return;
    if (!data || length > kMaxLength)
        throw TException(L"TString::TString() - Invalid arguments");
    std::wmemcpy(Allocate(length), data, length);
}

TString TString::Uninitialised(uint32_t length, wchar_t** units) {
    // *units is cleared first, so it is also null when the length check throws.
    TString s;
    *units = nullptr;
    if (length == 0)
        return s;
    if (length > kMaxLength)
        throw TException(L"TString::Uninitialised() - Invalid arguments");
    *units = s.Allocate(length);
    return s;
}

TString::TString(int32_t codePoint, int32_t count) : TString() {
    if (codePoint < 0 || codePoint >= 0x110000)
        throw TException(L"TString::TString() - Invalid character");
    if (count < 0)
        throw TException(L"TString::TString() - Invalid count");
    if (count == 0)
        return;
    // Taken in 64 bits so count times 2 cannot wrap; 3 copies of a code point above 0xFFFF need 6
    // units.
    uint64_t units = static_cast<uint64_t>(count) * (codePoint >= 0x10000 ? 2 : 1);
    if (units > kMaxLength)
        throw TException(L"TString::TString() - Invalid count");
    wchar_t* p = Allocate(static_cast<uint32_t>(units));
    if (codePoint >= 0x10000) {
        wchar_t high = HighSurrogateOf(codePoint), low = LowSurrogateOf(codePoint);
        for (int32_t i = 0; i < count; i++) {
            *p++ = high;
            *p++ = low;
        }
    } else {
        std::wmemset(p, static_cast<wchar_t>(codePoint), count);
    }
}

TString::TString(int32_t value) : TString() {
    // Sixteen units hold the longest result, -2147483648: 11 characters and the terminator.
    wchar_t text[16];
    _itow(value, text, 10);
    uint32_t n = static_cast<uint32_t>(std::wcslen(text));
    std::wmemcpy(Allocate(n), text, n);
}

TString& TString::operator=(const TString& other) {
    // Self-assignment and assignment between sharers change nothing.
    if (refCount == other.refCount)
        return *this;
    if (other.refCount)
        AtomicIncrement(other.refCount);
    Release();
    refCount = other.refCount;
    data = other.data;
    length = other.length;
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this != &other) {
        // other ends as the empty string, so its destructor frees nothing.
        Release();
        refCount = other.refCount;
        data = other.data;
        length = other.length;
        other.refCount = nullptr;
        other.data = nullptr;
        other.length = 0;
    }
    return *this;
}

TString TString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = 0;
    // A null result means formatting failed; otherwise the array is freed with delete[] and n
    // gives its unit count.
    wchar_t* text = FormatWide(format, args, &n);
    va_end(args);
    if (!text)
        throw TException(L"TString::Format() - Invalid format");
    // The constructor may throw, so the array is freed on both paths.
    try {
        TString result(static_cast<uint32_t>(n), text);
        delete[] text;
        return result;
    } catch (...) {
        delete[] text;
        throw;
    }
}

int TString::UnitsAt(int32_t i) const {
    return UnitsOfCodePointAt(data, static_cast<int>(length), i);
}

uint32_t TString::DecodeAt(int32_t i, int units) const {
    return units == 2 ? JoinSurrogates(data[i], data[i + 1]) : data[i];
}

uint32_t TString::_GetLength() const {
    uint32_t n = length;
    // n starts at the unit count and loses one per surrogate pair: a letter and one code point
    // above 0xFFFF are 3 units, 2 code points.
    for (int32_t i = 0; i < static_cast<int32_t>(length);) {
        int units = UnitsAt(i);
        if (units == 0)
            throw TException(L"TString::_GetLength() - Invalid string data");
        if (units == 2)
            n--;
        i += units;
    }
    return n;
}

bool TString::operator==(const TString& other) const {
    if (length != other.length)
        return false;
    // Sharers, and two empty strings, are equal without reading units; otherwise units are
    // compared one by one.
    if (data == other.data)
        return true;
    return std::wmemcmp(data, other.data, length) == 0;
}

TString TString::operator+(const TString& other) const {
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    // Summed in 64 bits so two lengths near the limit cannot wrap.
    if (static_cast<uint64_t>(length) + other.length > kMaxLength)
        throw std::bad_alloc();
    TString result;
    wchar_t* p = result.Allocate(length + other.length);
    std::wmemcpy(p, data, length);
    std::wmemcpy(p + length, other.data, other.length);
    return result;
}

TString& TString::operator+=(const TString& other) {
    if (IsEmpty())
        return *this = other;
    if (other.IsEmpty())
        return *this;
    // Moving joined in hands its buffer over without another counter change and releases the old
    // buffer.
    TString joined = *this + other;
    return *this = static_cast<TString&&>(joined);
}

void TString::Next(int32_t& it) const {
    // it must start a code point; after the last one it equals length, where IsValidPos turns
    // false.
    if (it < 0 || it >= static_cast<int32_t>(length))
        throw TException(L"TString::Next() - Invalid iterator");
    int units = UnitsAt(it);
    if (units == 0)
        throw TException(L"TString::Next() - Invalid string data");
    it += units;
}

uint32_t TString::GetChar(int32_t it) const {
    if (it < 0 || it >= static_cast<int32_t>(length))
        throw TException(L"TString::GetChar() - Invalid iterator");
    int units = UnitsAt(it);
    if (units == 0)
        throw TException(L"TString::GetChar() - Invalid string data");
    return DecodeAt(it, units);
}

int32_t TString::Last() const {
    // The unit index where the final code point starts; for a trailing pair, that of its high
    // surrogate.
    int32_t last = static_cast<int32_t>(length) - 1;
    if (last < 0)
        return -1;
    if (!IsLowSurrogate(data[last]))
        return last;
    if (last == 0 || !IsHighSurrogate(data[last - 1]))
        throw TException(L"TString::Last() - Invalid string data");
    return last - 1;
}

void TString::Prev(int32_t& it) const {
    // it may equal length so a walk can start at the end; from 0 it becomes -1, ending the walk.
    if (it > static_cast<int32_t>(length))
        throw TException(L"TString::Prev() - Invalid iterator");
    if (it <= 0) {
        it = -1;
        return;
    }
    // Example: a letter then a pair, 3 units; from 3 it drops to 2, a low surrogate after a high
    // one, and stops at 1.
    it--;
    if (IsLowSurrogate(data[it])) {
        if (it == 0 || !IsHighSurrogate(data[it - 1]))
            throw TException(L"TString::Prev() - Invalid string data");
        it--;
    }
}

int32_t TString::GetPos(int32_t index) const {
    if (index < 0)
        throw TException(L"TString::GetPos() - Index out of range");
    int32_t it = 0;
    // An index equal to the code-point count yields length, the end position; any higher index
    // throws.
    for (int32_t k = 0; k < index; k++) {
        if (it >= static_cast<int32_t>(length))
            throw TException(L"TString::GetPos() - Index out of range");
        int units = UnitsAt(it);
        if (units == 0)
            throw TException(L"TString::GetPos() - Invalid string data");
        it += units;
    }
    return it;
}

int32_t TString::GetSize(int32_t start, int32_t count) const {
    if (start < 0 || start > static_cast<int32_t>(length))
        throw TException(L"TString::GetSize() - Invalid start pos");
    if (count < 0)
        throw TException(L"TString::GetSize() - Invalid length");
    int32_t it = start;
    for (int32_t k = 0; k < count; k++) {
        if (it >= static_cast<int32_t>(length))
            throw TException(L"TString::GetSize() - Invalid length");
        int units = UnitsAt(it);
        if (units == 0)
            throw TException(L"TString::GetSize() - Invalid string data");
        it += units;
    }
    return it - start;
}

uint32_t TString::operator[](int32_t index) const {
    int32_t it = GetPos(index);
    // GetPos accepts the end position, which holds no code point.
    if (it == static_cast<int32_t>(length))
        throw TException(L"TString::operator []() - Invalid index");
    int units = UnitsAt(it);
    if (units == 0)
        throw TException(L"TString::operator []() - Invalid string data");
    return DecodeAt(it, units);
}

TString TString::Substring(int32_t start, int32_t count) const {
    if (start < 0 || count < 0)
        throw TException(L"TString::Substring() - Invalid arguments");
    // start and count are code points; p and n are unit offset and unit span.
    int32_t p = GetPos(start);
    int32_t n = GetSize(p, count);
    if (static_cast<int64_t>(p) + n > static_cast<int64_t>(length))
        throw TException(L"TString::Substring() - Substring length cannot exceed string length");
    if (n == 0)
        return TString();
    return TString(static_cast<uint32_t>(n), data + p);
}

TString TString::Substring(int32_t start) const {
    int32_t p = GetPos(start);
    if (p == static_cast<int32_t>(length))
        return TString();
    return TString(length - p, data + p);
}

int32_t TString::FindChar(uint32_t codePoint) const {
    int32_t found = -1;
    // index counts code points while it walks units, so the result is a code-point position, or
    // -1.
    int32_t index = 0;
    for (int32_t it = 0; it < static_cast<int32_t>(length); index++) {
        int units = UnitsAt(it);
        if (units == 0)
            throw TException(L"TString::FindChar() - Invalid string data");
        if (DecodeAt(it, units) == codePoint)
            found = index;
        it += units;
    }
    return found;
}

bool IsAlnum(int32_t codePoint) {
    if (codePoint < 0 || IsSurrogate(codePoint) || codePoint >= 0x110000)
        throw TException(L"Invalid character code");
    // Code points above the Basic Multilingual Plane are false without asking the runtime.
    if (codePoint >= 0x10000)
        return false;
    return iswalnum(static_cast<wint_t>(codePoint)) != 0;
}

} // namespace tlib
