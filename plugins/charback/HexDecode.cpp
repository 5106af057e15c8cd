/*
 * Recognises and decodes the two kinds of code line. A byte line's character pairs become bytes
 * read through code page 1252, and a unit line's hex digits become UTF-16 units checked for paired
 * surrogates. DecodeCodeLine picks the kind by prefix and checks a byte line's length before
 * DecodeHexBytes can throw. It turns decoding faults into a message line, so it returns false only
 * for lines of neither kind.
 */
#include "plugins/charback/HexDecode.h"

#include "base/TException.h"
#include "base/Utf16.h"
#include "base/WinApi.h"

#include <vector>

namespace Charback {

namespace {

uint32_t CharAt(const tlib::TString& s, int32_t it) {
    return s.GetChar(it);
}

// Maps '0'-'9' to 0-9 and 'A'-'F' to 10-15; every other code, lower-case 'a'-'f' included, gets c
// - 0x57, so 'a' gives 10.
int DigitValue(uint32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c) - 0x30;
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c) - 0x37;
    return static_cast<int>(c) - 0x57;
}

bool IsHexDigit(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

tlib::TString Text(const wchar_t* s) {
    return tlib::TString(static_cast<uint32_t>(wcslen(s)), s);
}

// The characters (code points) of s from unit position it on.
int32_t CharactersFrom(const tlib::TString& s, int32_t it) {
    // Counts with the string's own Next, so a surrogate pair counts once; "0xABC" from position 2
    // gives 3, an odd count.
    int32_t count = 0;
    for (const int32_t end = static_cast<int32_t>(s.length); it < end; s.Next(it))
        ++count;
    return count;
}

} // namespace

bool IsByteLine(const tlib::TString& line) {
    if (line.length < 2)
        return false;
    const wchar_t* d = line.GetData();
    return d[0] == L'0' && (d[1] == L'x' || d[1] == L'X');
}

bool IsUnitLine(const tlib::TString& line) {
    if (line.length <= 2)
        return false;
    const wchar_t* d = line.GetData();
    return d[0] == L'L' && d[1] == L'0' && (d[2] == L'x' || d[2] == L'X');
}

std::string DecodeHexBytes(const tlib::TString& line) {
    std::string bytes;
    int32_t end = static_cast<int32_t>(line.length);
    // Starts after the two-character prefix; each pass reads one pair, high digit first, so
    // "0x4142" yields bytes 0x41 and 0x42.
    int32_t it = 2;
    while (it < end) {
        int high = DigitValue(CharAt(line, it));
        line.Next(it);
        int low = DigitValue(CharAt(line, it)); // throws for an odd count
        line.Next(it);
        unsigned char byte = static_cast<unsigned char>((16 * high + low) & 0xFF);
        // A zero byte is stored as 0x20, so the decoded text never holds NUL.
        bytes.push_back(static_cast<char>(byte == 0 ? 0x20 : byte));
    }
    return bytes;
}

EDecodeResult DecodeHexUTF16(const tlib::TString& line, tlib::TString& text) {
    std::vector<wchar_t> units;
    int32_t end = static_cast<int32_t>(line.length);
    uint32_t unit = 0;
    int digits = 0;
    // Digits after the three-character prefix are folded four to a unit; a trailing group of one
    // to three digits is still pushed as a unit of its own value, so "L0x41" gives U+0041.
    for (int32_t it = 3; it < end; line.Next(it)) {
        uint32_t c = CharAt(line, it);
        if (!IsHexDigit(c))
            return drInvalidData;
        unit = unit * 16 + static_cast<uint32_t>(DigitValue(c));
        if (++digits == 4) {
            units.push_back(static_cast<wchar_t>(unit));
            unit = 0;
            digits = 0;
        }
    }
    if (digits > 0)
        units.push_back(static_cast<wchar_t>(unit));
    // A high surrogate must be followed at once by a low one, which is then skipped; a lone low
    // surrogate or an unpaired high one gives drInvalidSequence.
    for (size_t i = 0; i < units.size(); i++) {
        if (tlib::IsLowSurrogate(units[i]))
            return drInvalidSequence;
        if (tlib::IsHighSurrogate(units[i])) {
            if (i + 1 == units.size() || !tlib::IsLowSurrogate(units[i + 1]))
                return drInvalidSequence;
            i++;
        }
    }
    text = units.empty() ? tlib::TString()
                         : tlib::TString(static_cast<uint32_t>(units.size()), units.data());
    return drDecoded;
}

tlib::TString ConvertToUnicode(const std::string& bytes) {
    if (bytes.empty())
        return tlib::TString();
    // The first call only asks for the length in UTF-16 units; the second fills a buffer of
    // exactly that size and must report the same count.
    int n = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        throw tlib::TException(L"CDocument::ConvertToUnicode() - MultiByteToWideChar() failed (0)");
    std::vector<wchar_t> units(static_cast<size_t>(n));
    if (MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), units.data(),
                            n) != n)
        throw tlib::TException(L"CDocument::ConvertToUnicode() - MultiByteToWideChar() failed (1)");
    return tlib::TString(static_cast<uint32_t>(n), units.data());
}

bool DecodeCodeLine(const tlib::TString& line, tlib::TString& result) {
    // "L0x" does not start with '0', so at most one of the two prefix tests can match.
    if (IsByteLine(line)) {
        // A pair cut short is a slip in the user's text: it is told below the
        // line like other invalid data, rather than failing the command (a
        // failure disables the plug-in).
        if (CharactersFrom(line, 2) % 2 != 0) {
            result = Text(L"Invalid data.");
            return true;
        }
        result = ConvertToUnicode(DecodeHexBytes(line));
        return true;
    }
    if (!IsUnitLine(line))
        return false;
    switch (DecodeHexUTF16(line, result)) {
    case drDecoded:
        break;
    case drInvalidData:
        result = Text(L"Invalid data.");
        break;
    case drInvalidSequence:
        result = Text(L"Invalid UTF-16 sequence.");
        break;
    }
    return true;
}

} // namespace Charback
