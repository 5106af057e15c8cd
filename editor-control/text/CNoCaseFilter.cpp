/*
 * Fills the filter's classes by asking CompareStringW, with the user locale and case ignored, how
 * single candidate units relate; the constructor leaves every unit at 0.
 */
#include "editor-control/text/CNoCaseFilter.h"

#include "base/WinApi.h"

#include <cstring>

namespace Inkwell {

namespace {

bool SystemEqual(const wchar_t* a, int na, const wchar_t* b, int nb) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, na, b, nb) == CSTR_EQUAL;
}

} // namespace

CNoCaseFilter::CNoCaseFilter() {
    std::memset(classes, 0, sizeof(classes));
}

CNoCaseFilter CNoCaseFilter::ForUserLocale() {
    CNoCaseFilter filter;
    static const wchar_t candidates[] =
        L"0123456789 abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    wchar_t members[sizeof(candidates) / sizeof(wchar_t)];
    int memberCount = 0;
    unsigned char nextClass = 1;
    for (const wchar_t* p = candidates; *p != 0; ++p) {
        const wchar_t c = *p;
        // A unit the comparison may skip says nothing about the string.
        if (SystemEqual(&c, 1, L"", 0)) {
            continue;
        }
        unsigned char cls = 0;
        // Each unit joins the class of the first earlier member the system equates it with, else
        // opens a new one: 'A' finds 'a', read earlier, and takes its class.
        for (int i = 0; i < memberCount && cls == 0; ++i) {
            if (SystemEqual(&c, 1, &members[i], 1)) {
                cls = filter.classes[members[i]];
            }
        }
        filter.classes[c] = cls != 0 ? cls : nextClass++;
        members[memberCount++] = c;
    }
    return filter;
}

} // namespace Inkwell
