// Bounded little-endian reader over bytes that may be hostile: every read
// checks the bytes left first and reports a shortage instead of reading
// past the end; nothing is allocated from a count before the bytes that the
// count promises were found to be there.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <string>

class CByteReader {
public:
    CByteReader(const uint8_t* data, size_t size) : data(data), size(size), pos(0) {}

    size_t Left() const { return size - pos; }
    size_t Position() const { return pos; }
    bool AtEnd() const { return pos == size; }

    bool U8(uint8_t& v) {
        if (Left() < 1)
            return false;
        v = data[pos++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2)
            return false;
        v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4)
            return false;
        v = static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
            (static_cast<uint32_t>(data[pos + 2]) << 16) |
            (static_cast<uint32_t>(data[pos + 3]) << 24);
        pos += 4;
        return true;
    }
    // A u32 count n, then n UTF-16 units; 2n is computed in 64 bits.
    bool String(tlib::TString& s) {
        uint32_t n;
        if (!U32(n))
            return false;
        if (static_cast<uint64_t>(n) * 2 > Left())
            return false;
        if (n == 0) {
            s = tlib::TString();
            return true;
        }
        wchar_t* units;
        tlib::TString text = tlib::TString::Uninitialised(n, &units);
        for (uint32_t i = 0; i < n; i++)
            units[i] = static_cast<wchar_t>(data[pos + 2 * i] | (data[pos + 2 * i + 1] << 8));
        pos += static_cast<size_t>(n) * 2;
        s = text;
        return true;
    }
    // A u32 count m, then m bytes of 8-bit text.
    bool Counted8(std::string& s) {
        uint32_t m;
        if (!U32(m) || m > Left())
            return false;
        s.assign(reinterpret_cast<const char*>(data + pos), m);
        pos += m;
        return true;
    }
    // 8-bit characters up to a NUL; each byte becomes the unit of its value.
    bool Latin1Z(tlib::TString& s) {
        size_t end = pos;
        while (end < size && data[end] != 0)
            end++;
        if (end == size)
            return false;
        std::wstring w;
        w.reserve(end - pos);
        for (size_t i = pos; i < end; i++)
            w.push_back(static_cast<wchar_t>(data[i]));
        s = tlib::TString(static_cast<uint32_t>(w.size()), w.data());
        pos = end + 1;
        return true;
    }
    // Moves past n bytes that are known to be there.
    const uint8_t* Skip(size_t n) {
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos;
};
