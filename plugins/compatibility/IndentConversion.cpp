/*
 * Rewrites one line's leading spaces as TABs by counting spaces and emitting a TAB at each full
 * group of size.
 */
#include "plugins/compatibility/IndentConversion.h"

#include "base/TStringBuilder.h"

namespace Compatibility {

tlib::TString ConvertSpacesToTabs(const tlib::TString& line, int32_t size) {
    const wchar_t* units = line.GetData();
    int32_t length = static_cast<int32_t>(line.length);
    tlib::TStringBuilder out;
    int32_t spaces = 0;
    for (int32_t i = 0; i < length; i++) {
        if (units[i] != L' ') {
            out.AppendChars(' ', spaces);
            out.AppendData(length - i, units + i);
            return out.ToString();
        }
        // For example, with size 4 and six spaces before "x", a TAB is emitted at the fourth
        // space, then two spaces and "x" are kept.
        if (++spaces == size) {
            out.AppendChar('\t');
            spaces = 0;
        }
    }
    return out.ToString();
}

} // namespace Compatibility
