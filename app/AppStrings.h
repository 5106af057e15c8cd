// Small string helpers of the editor program: conversions between the
// program's 8-bit texts (code page 1252) and UTF-16, menu-caption escaping
// and the folder part of a path. The upper-case key of paths and the
// file-name part are in app/logic/PathText.h.
#pragma once

#include "base/TString.h"

#include <string>

namespace qb {

// Code page 1252 conversions; empty gives empty. Failures throw fw::Exception.
std::string WideToAnsiString(const tlib::TString& text);
tlib::TString AnsiToTString(const std::string& text);

// Doubles each "&" (menu captions).
std::string EscapeAmpersands(const std::string& text);

// Everything up to and including the last "\" or ":" (empty when none).
tlib::TString FolderPart(const tlib::TString& path);

// Unit for unit, surrogate pairs and all.
std::wstring ToWide(const tlib::TString& text);
tlib::TString ToTString(const std::wstring& text);

} // namespace qb
