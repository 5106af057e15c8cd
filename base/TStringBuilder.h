// TStringBuilder: a growable UTF-16 buffer that counts code points next to
// units and turns into a TString with one copy. The buffer grows to at least
// twice its size (minimum 8 units) and never shrinks; Clear keeps it, so a
// builder reused in a loop allocates only while it grows.
#pragma once

#include "base/TString.h"

#include <cstdint>

namespace tlib {

class TStringBuilder {
public:
    TStringBuilder() : buffer(nullptr), capacity(0), length(0), count(0) {}
    TStringBuilder(const TStringBuilder&) = delete;
    TStringBuilder& operator=(const TStringBuilder&) = delete;
    ~TStringBuilder() { delete[] buffer; }

    void Clear() {
        length = 0;
        count = 0;
    }
    TString ToString() const { return TString(length, buffer); }

    void AppendChar(int32_t codePoint);
    void AppendChars(int32_t codePoint, int32_t n);
    // Appends as it validates: on a throw, the units before the offending
    // one stay appended.
    void AppendData(int32_t units, const wchar_t* data);
    void AppendString(TString s) { AppendData(static_cast<int32_t>(s.length), s.GetData()); }

    uint32_t GetLength() const { return length; }     // units
    uint32_t GetCount() const { return count; }       // code points
    uint32_t GetCapacity() const { return capacity; } // units
    bool IsEmpty() const { return length == 0; }

private:
    wchar_t* buffer;
    uint32_t capacity;
    uint32_t length;
    uint32_t count;

    // Makes room for n more units; method names the caller in the error.
    void Reserve(uint64_t n, const wchar_t* overflowText);
};

} // namespace tlib
