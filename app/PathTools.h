// Paths of the command line: splitting it, making a path absolute against a
// given directory, the canonical form under which documents are compared
// and watched, and the files a path or pattern names.
#pragma once

#include "base/TArray.h"
#include "base/TString.h"

namespace qb {

// The system's split (the program path first); true when it failed.
bool SplitCommandLine(const tlib::TString& commandLine, tlib::TArray<tlib::TString>& arguments);

// The command line of this process as another process must read it: every
// argument after the program made absolute the way the system makes it for
// this process (GetFullPathNameW: against this process's current folder,
// the current folder of another drive for "X:name", the current drive's
// root for "\\dir\\name"; under Wine a Unix path "/dir/name" is the file
// Wine reaches by it), each argument quoted. A "\\?\" or "\\.\" path is
// passed as it was given, and a command line that cannot be split is
// returned as it is.
tlib::TString WithAbsolutePaths(const tlib::TString& commandLine);

// A relative path joined to directory, an absolute one as it is; then "." and
// ".." resolved. "/" counts as "\", and a drive or share path spelled in the
// long or device namespace ("\\?\X:\...") is taken in its plain form first,
// unless the plain form would name another file: "\\?\X:\dir\t.txt." (a
// name with a trailing dot, which only "\\?\" reaches) is returned as it was
// given, as is a path naming a device ("\\.\pipe\name").
// Throws "Path too long" for a directory or absolute path of 260 units or
// more, "PathAppend() failed" and "PathCanonicalize() failed".
tlib::TString MakeAbsolutePath(const tlib::TString& directory, const tlib::TString& path);

// The long form of an absolute path: every 8.3 short name in it replaced by
// the long name the file system stores, as far as the path exists (a file
// that does not exist yet keeps its name while its folders are expanded),
// and the drive letter in upper case. A long form of 260 units or more, a
// device path and a "\\?\" path are returned as they were given.
tlib::TString LongPathForm(const tlib::TString& path);

// The form in which a path is compared and watched: MakeAbsolutePath, then
// LongPathForm. Throws as MakeAbsolutePath does.
tlib::TString CanonicalPath(const tlib::TString& directory, const tlib::TString& path);

// This process's current directory; throws "GetCurrentDirectory() failed".
tlib::TString CurrentDirectory();

// The full paths of what path names (wildcards allowed), in the order the
// file system returns them: the folder part of path followed by each match's
// name. Empty when nothing matches. A name without wildcards whose exact
// spelling is not on disk while another spelling answers to it (see
// IFileApi::LookAlikeOf), and a name in the device namespace, which cannot
// be searched for, name themselves: opening them tells what they are.
// Throws "<where>() - FindNextFile() failed" when the search breaks off.
tlib::TArray<tlib::TString> FindMatchingFiles(const tlib::TString& path, const char* where);

} // namespace qb
