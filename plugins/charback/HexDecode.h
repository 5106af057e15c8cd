// Charback's decoding of code lines, apart from the kit.
//
// A byte line is "0x" or "0X" followed by pairs of characters, each pair one
// byte in code page 1252 (byte 0 becomes a space); a unit line is "L0x" or
// "L0X" followed by hexadecimal digits, four to a UTF-16 unit. Lines are
// walked by code point with the string's own iterator, bounded by the
// string's unit length.
#pragma once

#include "base/TString.h"

#include <string>

namespace Charback {

enum EDecodeResult { drDecoded = 0, drInvalidData = 1, drInvalidSequence = 2 };

bool IsByteLine(const tlib::TString& line);
bool IsUnitLine(const tlib::TString& line);

// The bytes of a byte line. Characters are not checked: a digit's value is
// its code minus 0x30, 0x37 or 0x57. A missing second character of a pair
// throws "TString::GetChar() - Invalid iterator".
std::string DecodeHexBytes(const tlib::TString& line);

// Decodes the digits of a unit line into text.
EDecodeResult DecodeHexUTF16(const tlib::TString& line, tlib::TString& text);

// bytes read as code page 1252; throws on a failed conversion.
tlib::TString ConvertToUnicode(const std::string& bytes);

// The line to insert below line, or false when line is no code line. A byte
// line with an odd number of characters gives "Invalid data.".
bool DecodeCodeLine(const tlib::TString& line, tlib::TString& result);

} // namespace Charback
