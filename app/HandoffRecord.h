// The record a second start hands to the running instance in WM_COPYDATA:
//   u32 n, n UTF-16 units of the sender's current directory,
//   u32 m, m UTF-16 units of its command line (program path included),
// little-endian, no padding, no terminators.
//
// The receiver treats the record as untrusted input: ParseHandoffRecord checks
// every count against the size the system delivered before it reads a unit,
// with all sums in 64 bits, and copies both strings out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qb {

constexpr unsigned MaxHandoffUnits = 32767;

// Appends one argument of a command line as CommandLineToArgvW reads it
// back: in quotes, a quote escaped, and backslashes doubled where a quote
// follows them.
void AppendQuotedArgument(std::wstring& line, const std::wstring& argument);

std::vector<unsigned char> BuildHandoffRecord(const std::wstring& directory,
                                              const std::wstring& commandLine);

// False for a record that breaks any rule: no data, shorter than 8 bytes, a
// count above 32767, counts that do not add up to size exactly, or a NUL
// unit in either string.
bool ParseHandoffRecord(const void* data, size_t size, std::wstring& directory,
                        std::wstring& commandLine);

} // namespace qb
