// Whole files for tests: read, write, look for and remove them.
#pragma once

#include <string>

namespace testsupport {

// The whole content of a file, or "<cannot open>". Others may hold the file
// open for reading, writing or deleting meanwhile.
std::string ReadBytes(const std::wstring& path);
// Creates or truncates path and writes bytes; false on any failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Whether a file or folder of that name exists.
bool FileExists(const std::wstring& path);
// Removes a folder with everything in it, read-only files included; the
// path may end with a backslash. What cannot be removed stays.
void RemoveTree(const std::wstring& path);

} // namespace testsupport
