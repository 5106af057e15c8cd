// Builders of the fields of Plugin.dat and PluginList.dat, for tests that
// write the files by hand.
#pragma once

#include "TestSupport.h"

#include "plugin-host/ByteWriter.h"

#include <string>
#include <vector>

// All bits set; written as the order index of a plug-in with no place in the order (read back as
// -1) and as counts far beyond the file's bytes.
const uint32_t NONE = 0xFFFFFFFF;

// One shortcut-key record in the order Version writes it; `first` and `second` are bytes so a test
// can store values other than 0 and 1.
struct SKeySpec {
    std::wstring item;
    uint32_t kind;
    uint8_t first, second;
    uint32_t number;
};

// Builders of the two files' fields.
inline void Str(CByteWriter& w, const std::wstring& s) {
    w.String(T(s));
}

// The flags are bytes: a hostile file may hold other values than 0 and 1.
inline void Version(CByteWriter& w, uint32_t use, uint8_t folder, uint32_t major, uint32_t minor,
                    uint32_t archMajor, uint32_t archMinor, const std::wstring& name,
                    const std::wstring& description, const std::vector<uint8_t>* menu, uint8_t save,
                    const std::vector<SKeySpec>& keys) {
    w.U32(use);
    w.U8(folder);
    w.U32(major);
    w.U32(minor);
    w.U32(archMajor);
    w.U32(archMinor);
    Str(w, name);
    Str(w, description);
    w.U8(menu ? 1 : 0);
    if (menu) {
        w.U32(static_cast<uint32_t>(menu->size()));
        w.Bytes(menu->data(), menu->size());
    }
    w.U8(save);
    w.U32(static_cast<uint32_t>(keys.size()));
    for (const SKeySpec& k : keys) {
        Str(w, k.item);
        w.U32(k.kind);
        w.U8(k.first);
        w.U8(k.second);
        // Two zero bytes follow the flag bytes in each key record, before its number.
        w.U8(0);
        w.U8(0);
        w.U32(k.number);
    }
}

// One plug-in entry with a single version: use count 1, not folder form, version major.0,
// architecture 0.archMinor, display name equal to the name, no menu, no save events.
inline void Simple(CByteWriter& w, const std::wstring& name, uint32_t order, uint32_t major = 1,
                   std::vector<SKeySpec> keys = {}, uint32_t archMinor = 3) {
    Str(w, name);
    w.U32(order);
    w.U32(1);
    Version(w, 1, false, major, 0, 0, archMinor, name, L"", nullptr, false, keys);
}

// A PluginList.dat record: name, invalid flag 0, version, enabled byte, then the low and high
// halves the reader returns as the last-write FILETIME.
inline void ValidRecord(CByteWriter& w, const std::wstring& name, uint32_t major, uint32_t minor,
                        uint8_t enabled, uint32_t low = 0x11223344, uint32_t high = 0x01D5AABB) {
    Str(w, name);
    w.U8(0);
    w.U32(major);
    w.U32(minor);
    w.U8(enabled);
    w.U32(low);
    w.U32(high);
}
