// The texts a document window shows, as pure functions: its caption, the
// status bar's cursor position, the Open Recent captions and why a file
// could not be loaded.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <string>
#include <vector>

class TFileLoadException;

namespace qb {

// The name shown for a path: its file-name part in code page 1252 ("?" for
// characters the code page lacks); "Untitled" for an empty path.
std::string DocumentNameOf(const tlib::TString& path);

// The same name as the user wrote it, every unit kept (FileNamePart);
// "Untitled" for an empty path.
std::wstring DocumentWrittenNameOf(const tlib::TString& path);

// name + "*" when changed + suffix (" - Quillbox" or " - Admin Quillbox").
std::string DocumentCaption(const std::string& name, bool changed, const char* suffix);

// "Line: %-6d Char: %-6d Col: %-6d" with the line one-based; a character of
// -1 (inside a tab, or beyond the line's end) shows six blanks.
std::string CursorStatusText(int line, int character, int column);

// "&" + (index + 1) + " " + name.
std::string RecentItemCaption(int index, const std::string& name);

// The reason of a TFileLoadException's kind, as opening and reloading show
// it: "File not found", "File too large", else "Invalid file format".
const char* LoadFailureText(uint8_t kind);
// The reason of a failed load as opening and reloading show it: the text of
// its kind, or for a folder, a pipe or a device the text naming the path.
std::string LoadFailureText(const TFileLoadException& failure);

// The box of a name that is not on disk as spelled while several files
// answer to it in other letter case: path, then each file on a line of its
// own, in quotes.
std::string SeveralFilesText(const tlib::TString& path, const std::vector<std::wstring>& files);

} // namespace qb
