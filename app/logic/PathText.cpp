#include "PathText.h"

#include "base/WinApi.h"

tlib::TString UpperCasePath(const tlib::TString& path) {
    if (path.IsEmpty())
        return path;
    wchar_t* units = nullptr;
    tlib::TString upper = tlib::TString::Uninitialised(path.length, &units);
    for (uint32_t i = 0; i < path.length; ++i)
        units[i] = path.GetData()[i];
    CharUpperBuffW(units, path.length);
    return upper;
}

tlib::TString FileNamePart(const tlib::TString& path) {
    const wchar_t* units = path.GetData();
    uint32_t start = path.length;
    while (start > 0 && units[start - 1] != L'\\' && units[start - 1] != L':')
        --start;
    // Units, not code points: a path may hold any units.
    return start == 0 ? path : tlib::TString(path.length - start, units + start);
}
