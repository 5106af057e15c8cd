// The conversions between the editor's text and the clipboard's Unicode text.
#pragma once

#include "base/TString.h"

#include <string>

namespace Inkwell {
namespace ClipboardText {

// For the clipboard: every newline becomes CR LF, every NUL "?", and a
// terminating NUL follows. newlines is the number of newlines in text; the
// result holds text.length + newlines + 1 units.
std::wstring ToClipboard(const tlib::TString& text, int newlines);

// From the clipboard: a CR directly followed by LF is dropped (a lone CR
// stays), and broken surrogates become U+FFFD so that the text is valid
// UTF-16.
tlib::TString FromClipboard(const std::wstring& units);

} // namespace ClipboardText
} // namespace Inkwell
