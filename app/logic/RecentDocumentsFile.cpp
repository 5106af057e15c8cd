/*
 * Converts the recent-documents list to and from its little-endian byte form, with one check of
 * path units shared by both directions. Reading goes through Parse, which stops at the first
 * fault, and ReadRecentDocuments then empties the list so a damaged file never leaves a half-read
 * list. Writing applies the same limits before emitting any bytes but throws instead, so anything
 * WriteRecentDocuments returns reads back.
 */
#include "RecentDocumentsFile.h"

#include "base/Utf16.h"
#include "framework/Exception.h"

namespace {

bool ReadU32(const uint8_t* data, size_t size, size_t& at, uint32_t& value) {
    // Written as a subtraction so it cannot overflow: at never passes size, because every read
    // checks first. With size 6 and at 4, 2 bytes remain and the read fails.
    if (size - at < 4)
        return false;
    value = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
            uint32_t(data[at + 3]) << 24;
    at += 4;
    return true;
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

bool IsStorableUnits(const wchar_t* units, uint32_t n) {
    if (n == 0 || n > MaxRecentPathLength)
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        if (units[k] == 0)
            return false;
        // A step of 0 rejects the path; for a surrogate pair the step is 2.
        const int step = tlib::UnitsOfCodePointAt(units, int(n), int(k));
        if (step == 0)
            return false;
        // With the loop's ++k this skips the rest of the code point; for a pair, k moves past the
        // low surrogate.
        k += step - 1;
    }
    return true;
}

bool Parse(const uint8_t* data, size_t size, tlib::TArray<CRecentDocument>& documents) {
    size_t at = 0;
    uint32_t count = 0;
    if (!ReadU32(data, size, at, count) || count > uint32_t(MaxRecentDocuments))
        return false;
    std::vector<wchar_t> units;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        if (!ReadU32(data, size, at, n) || n == 0 || n > MaxRecentPathLength)
            return false;
        // Compares in units, so an odd trailing byte cannot form one. With 5 bytes left and n 3: 5
        // / 2 = 2 < 3, so it is damaged.
        if ((size - at) / 2 < n)
            return false;
        units.resize(n);
        for (uint32_t k = 0; k < n; ++k, at += 2)
            units[k] = wchar_t(data[at] | data[at + 1] << 8);
        if (!IsStorableUnits(units.data(), n))
            return false;
        documents.Add(CRecentDocument(tlib::TString(n, units.data())));
    }
    // Bytes left after the last entry also make the list damaged.
    return at == size;
}

} // namespace

bool IsStorableRecentPath(const tlib::TString& path) {
    return IsStorableUnits(path.GetData(), path.length);
}

bool ReadRecentDocuments(const uint8_t* data, size_t size,
                         tlib::TArray<CRecentDocument>& documents) {
    documents.Clear();
    if (Parse(data, size, documents))
        return true;
    // Parse may have added entries before it failed, so they are dropped.
    documents.Clear();
    return false;
}

std::vector<uint8_t> WriteRecentDocuments(const tlib::TArray<CRecentDocument>& documents) {
    int32_t count = documents._GetCount();
    // Checked before any byte is produced, so a throw leaves no partial output.
    if (count > MaxRecentDocuments)
        throw fw::Exception("CQBApp::SaveRecentDocuments() - Invalid number of recent documents");
    std::vector<uint8_t> bytes;
    PutU32(bytes, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const tlib::TString& path = documents[i].Path;
        if (!IsStorableRecentPath(path))
            throw fw::Exception("CQBApp::SaveRecentDocuments() - Invalid recent document");
        PutU32(bytes, path.length);
        const wchar_t* units = path.GetData();
        for (uint32_t k = 0; k < path.length; ++k) {
            bytes.push_back(uint8_t(units[k]));
            bytes.push_back(uint8_t(units[k] >> 8));
        }
    }
    return bytes;
}
