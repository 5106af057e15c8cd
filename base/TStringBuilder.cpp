/*
 * Implements the builder's appends: each validates its input, calls Reserve for the units it will
 * add, then writes them directly, raising length in units and count in code points. The buffer
 * carries no terminator; ToString passes length.
 */
#include "base/TStringBuilder.h"

#include "base/TException.h"
#include "base/Utf16.h"

#include <cwchar>

namespace tlib {

namespace {

// The result must still fit a TString, whose iterators are signed 32-bit.
const uint64_t kMaxUnits = 0x7FFFFFFE;

} // namespace

void TStringBuilder::Reserve(uint64_t n, const wchar_t* overflowText) {
    // The sum is taken in 64 bits and checked against the limit before any allocation, so an
    // overflowing append leaves the builder unchanged; the caller's text is passed as an argument,
    // not as the format.
    uint64_t needed = static_cast<uint64_t>(length) + n;
    if (needed > kMaxUnits)
        throw TException(L"%ls", overflowText);
    if (capacity >= needed)
        return;
    // Example: capacity 8, length 7, appending a pair needs 9 units; doubling gives 16.
    uint64_t grown = static_cast<uint64_t>(capacity) * 2;
    if (grown < needed)
        grown = needed;
    if (grown < 8)
        grown = 8;
    if (grown > kMaxUnits)
        grown = kMaxUnits;
    // The new array is allocated before the old one is freed, so a failed allocation keeps the old
    // contents.
    wchar_t* larger = new wchar_t[static_cast<size_t>(grown)];
    if (length)
        std::wmemcpy(larger, buffer, length);
    delete[] buffer;
    buffer = larger;
    capacity = static_cast<uint32_t>(grown);
}

void TStringBuilder::AppendChar(int32_t codePoint) {
    if (IsSurrogate(codePoint) || codePoint < 0 || codePoint > 0x10FFFF)
        throw TException(L"TStringBuilder::AppendChar() - Invalid character");
    if (codePoint >= 0x10000) {
        Reserve(2, L"TStringBuilder::AppendChar() - Invalid length");
        buffer[length++] = HighSurrogateOf(codePoint);
        buffer[length++] = LowSurrogateOf(codePoint);
    } else {
        Reserve(1, L"TStringBuilder::AppendChar() - Invalid length");
        buffer[length++] = static_cast<wchar_t>(codePoint);
    }
    count++;
}

void TStringBuilder::AppendChars(int32_t codePoint, int32_t n) {
    if (IsSurrogate(codePoint) || codePoint < 0 || codePoint > 0x10FFFF)
        throw TException(L"TStringBuilder::AppendChars() - Invalid character");
    if (n < 0)
        throw TException(L"TStringBuilder::AppendChars() - Invalid length");
    if (n == 0)
        return;
    bool pair = codePoint >= 0x10000;
    Reserve(static_cast<uint64_t>(n) * (pair ? 2 : 1),
            L"TStringBuilder::AppendChars() - Invalid length");
    if (pair) {
        wchar_t high = HighSurrogateOf(codePoint), low = LowSurrogateOf(codePoint);
        for (int32_t i = 0; i < n; i++) {
            buffer[length++] = high;
            buffer[length++] = low;
        }
    } else {
        std::wmemset(buffer + length, static_cast<wchar_t>(codePoint), n);
        length += n;
    }
    count += n;
}

void TStringBuilder::AppendData(int32_t units, const wchar_t* data) {
    if (units <= 0)
        return;
    if (!data)
        throw TException(L"TStringBuilder::AppendData() - Invalid data");
    // One Reserve covers all units up front, because a pair is copied two units at a time and
    // counts as one code point.
    Reserve(units, L"TStringBuilder::AppendData() - Invalid length");
    for (int32_t i = 0; i < units; i++) {
        wchar_t u = data[i];
        if (IsLowSurrogate(u))
            throw TException(L"TStringBuilder::AppendData() - Invalid data");
        buffer[length++] = u;
        if (!IsHighSurrogate(u)) {
            count++;
            continue;
        }
        // A high surrogate must be followed by a low one within the given units.
        if (i + 1 >= units || !IsLowSurrogate(data[i + 1]))
            throw TException(L"TStringBuilder::AppendData() - Invalid data");
        buffer[length++] = data[++i];
        count++;
    }
}

} // namespace tlib
