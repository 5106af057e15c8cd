/*
 * Converts NUL-terminated code page 1252 text to and from tlib::TString, throwing fw::Exception
 * prefixed with `where` on null input or on a conversion of unexpected size.
 */
#include "plugin-host/interfaces/Text1252.h"

#include "framework/Exception.h"

#include <windows.h>

#include <cstring>

tlib::TString From1252(const char* text, const std::string& where) {
    if (!text)
        throw fw::Exception(where + " - Invalid arguments");
    int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return tlib::TString();
    wchar_t* units;
    // The result holds one UTF-16 unit per input byte, so writing any count other than `length`
    // counts as failure; "Caf\xE9" is 4 bytes and must give 4 units.
    tlib::TString result = tlib::TString::Uninitialised(static_cast<uint32_t>(length), &units);
    if (MultiByteToWideChar(1252, 0, text, length, units, length) != length)
        throw fw::Exception(where + " - MultiByteToWideChar() failed");
    return result;
}

std::string To1252(const tlib::TString& text, const std::string& where) {
    int units = static_cast<int>(text.length);
    if (units == 0)
        return std::string();
    // A first call with no buffer sizes the result; a size of 0 or less throws before the second
    // call.
    int size = WideCharToMultiByte(1252, 0, text.GetData(), units, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size <= 0 || WideCharToMultiByte(1252, 0, text.GetData(), units, &result[0], size, nullptr,
                                         nullptr) != size)
        throw fw::Exception(where + " - WideCharToMultiByte() failed");
    return result;
}
