// Paths of the command line: splitting it, making a path absolute against a
// given directory, and the files a path or pattern names.
#pragma once

#include "base/TArray.h"
#include "base/TString.h"

namespace qb {

// The system's split (the program path first); true when it failed.
bool SplitCommandLine(const tlib::TString& commandLine, tlib::TArray<tlib::TString>& arguments);

// A relative path joined to directory, an absolute one as it is; then "." and
// ".." resolved. A name in the device namespace ("\\.\pipe\x") is kept as
// given. Throws "Path too long" for a directory or absolute path of
// 260 units or more, "PathAppend() failed" and "PathCanonicalize() failed".
tlib::TString MakeAbsolutePath(const tlib::TString& directory, const tlib::TString& path);

// This process's current directory; throws "GetCurrentDirectory() failed".
tlib::TString CurrentDirectory();

// The full paths of what path names (wildcards allowed), in the order the
// file system returns them: the folder part of path followed by each match's
// name. Empty when nothing matches; a name in the device namespace, which
// cannot be searched for, names itself. Throws "<where>() - FindNextFile() failed"
// when the search breaks off.
tlib::TArray<tlib::TString> FindMatchingFiles(const tlib::TString& path, const char* where);

} // namespace qb
