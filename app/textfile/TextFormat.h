// The codes of a document file's format, shared by loading and saving, and
// the load options and registry defaults that loading applies.
#pragma once

#include <cstdint>

enum ECharEncoding : uint8_t { ceAnsi = 1, ceUtf16LE = 2, ceUtf16BE = 3, ceUtf8 = 4 };
enum ENewline : uint8_t { nlUnix = 1, nlWindows = 2, nlMac = 3 };

// The four load options passed with every file that is opened.
struct SLoadOptions {
    uint8_t charset = 0;           // 0 detect from a byte-order mark, 1 always ANSI
    uint8_t newline = 0;           // 0 detect and convert, 1 detect only, 2 Unix, 3 Windows, 4 Mac
    uint8_t trailingNewline = 0;   // 0 detect, 1 the file has no final newline
    uint8_t invalidCharacters = 0; // 0 ask, 1 remove, 2 replace with "?"
};

// What a file that does not show its format gets (the registry's
// "DefaultCharEncoding", "DefaultNewline" and "DefaultTrailingNewline"),
// already as codes: an encoding 1 to 4, a newline 1 to 3.
struct SFormatDefaults {
    uint8_t encoding = ceAnsi;
    uint8_t newline = nlUnix;
    bool trailingNewline = false;

    // From the registry's raw values, each outside its range counting as 0.
    static SFormatDefaults FromRegistry(int charEncoding, int newline, bool trailingNewline) {
        SFormatDefaults d;
        d.encoding =
            static_cast<uint8_t>((charEncoding >= 0 && charEncoding <= 3 ? charEncoding : 0) + 1);
        d.newline = static_cast<uint8_t>((newline >= 0 && newline <= 2 ? newline : 0) + 1);
        d.trailingNewline = trailingNewline;
        return d;
    }
};

// The format a saved file is written in.
struct SSaveFormat {
    uint8_t encoding = ceUtf8;
    uint8_t newline = nlWindows;
    bool finalNewline = true;
};
