/*
 * Encodes code points and strings as UTF-16 and passes the bytes to the sink, returning its
 * WriteData result.
 */
#include "base/CWriter.h"

#include "base/TException.h"
#include "base/Utf16.h"

namespace Flow {

bool CWriter::WriteChar(int32_t codePoint) {
    if (codePoint < 0 || tlib::IsSurrogate(codePoint) || codePoint >= 0x110000)
        throw tlib::TException(L"CWriter::WriteChar() - Invalid character");
    if (codePoint < 0x10000) {
        wchar_t unit = static_cast<wchar_t>(codePoint);
        return sink->WriteData(&unit, 2);
    }
    // A code point above U+FFFF, such as 0x1F600, becomes the pair D83D DE00, four bytes.
    wchar_t pair[2] = {tlib::HighSurrogateOf(codePoint), tlib::LowSurrogateOf(codePoint)};
    return sink->WriteData(pair, 4);
}

bool CWriter::WriteString(tlib::TString s) {
    return sink->WriteData(s.GetData(), s.length * 2);
}

} // namespace Flow
