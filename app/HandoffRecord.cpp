/*
 * Encodes and decodes the two-string hand-off record byte by byte, so its layout does not depend
 * on the host's byte order or on structure padding. BuildHandoffRecord writes each count with
 * PutCount, followed by its units with PutUnits. ParseHandoffRecord checks every count against the
 * delivered size before GetCount and GetUnits read, and writes its outputs only once both strings
 * have decoded.
 */
#include "app/HandoffRecord.h"

#include <cstdint>
#include <cstring>

namespace qb {

namespace {
// Lowest byte first: 0x00010203 is written as 03 02 01 00.
void PutCount(std::vector<unsigned char>& out, uint32_t n) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

void PutUnits(std::vector<unsigned char>& out, const std::wstring& text) {
    for (wchar_t unit : text) {
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>((unit >> 8) & 0xFF));
    }
}

uint32_t GetCount(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads count units at p into text; false when one of them is NUL.
bool GetUnits(const unsigned char* p, uint32_t count, std::wstring& text) {
    text.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        wchar_t unit = static_cast<wchar_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (unit == 0)
            return false;
        text[i] = unit;
    }
    return true;
}
} // namespace

void AppendQuotedArgument(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is written out only when a non-backslash ends it: doubled plus one
        // before a quote, and unchanged before anything else. So a\"b becomes a\\\"b inside the
        // quotes.
        line.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        line += unit;
        backslashes = 0;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

std::vector<unsigned char> BuildHandoffRecord(const std::wstring& directory,
                                              const std::wstring& commandLine) {
    std::vector<unsigned char> record;
    record.reserve(8 + 2 * (directory.size() + commandLine.size()));
    PutCount(record, static_cast<uint32_t>(directory.size()));
    PutUnits(record, directory);
    PutCount(record, static_cast<uint32_t>(commandLine.size()));
    PutUnits(record, commandLine);
    return record;
}

bool ParseHandoffRecord(const void* data, size_t size, std::wstring& directory,
                        std::wstring& commandLine) {
    if (data == nullptr || size < 8)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const uint64_t total = size;
    const uint64_t n = GetCount(bytes);
    // n is checked before m is read, because 8 + 2n ≤ size puts m's four bytes, at offset 4 + 2n,
    // inside the data. With a size of 12 and n of 2, m must be 0 for the sizes to match.
    if (n > MaxHandoffUnits || 8 + 2 * n > total)
        return false;
    const uint64_t m = GetCount(bytes + 4 + 2 * n);
    if (m > MaxHandoffUnits || 8 + 2 * n + 2 * m != total)
        return false;
    std::wstring dir, line;
    if (!GetUnits(bytes + 4, static_cast<uint32_t>(n), dir) ||
        !GetUnits(bytes + 8 + 2 * n, static_cast<uint32_t>(m), line))
        return false;
    directory = std::move(dir);
    commandLine = std::move(line);
    return true;
}

} // namespace qb
