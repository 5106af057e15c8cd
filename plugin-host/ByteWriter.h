// Little-endian writer of the plug-in database's fields and the menu's block
// form: u16, u32, bytes and counted UTF-16 strings.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CByteWriter {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // u32 count, then the UTF-16 units.
    void String(const tlib::TString& s) {
        U32(s.length);
        const wchar_t* units = s.GetData();
        for (uint32_t i = 0; i < s.length; i++)
            U16(static_cast<uint16_t>(units[i]));
    }
    const std::vector<uint8_t>& Get() const { return bytes; }
    std::vector<uint8_t> Take() { return std::move(bytes); }

private:
    std::vector<uint8_t> bytes;
};
