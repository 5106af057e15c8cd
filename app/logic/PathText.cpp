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

namespace {

// "\\?\" or "\\.\": the length of the prefix (4), else 0.
uint32_t NamespacePrefix(const tlib::TString& path) {
    const wchar_t* p = path.GetData();
    if (path.length >= 4 && p[0] == L'\\' && p[1] == L'\\' && (p[2] == L'?' || p[2] == L'.') &&
        p[3] == L'\\')
        return 4;
    return 0;
}

bool IsAsciiLetter(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z');
}

// After the prefix: "X:" followed by "\" or nothing.
bool IsDriveAt(const tlib::TString& path, uint32_t at) {
    const wchar_t* p = path.GetData();
    return path.length >= at + 2 && IsAsciiLetter(p[at]) && p[at + 1] == L':' &&
           (path.length == at + 2 || p[at + 2] == L'\\');
}

// After the prefix: "UNC\" (any letter case).
bool IsUncAt(const tlib::TString& path, uint32_t at) {
    const wchar_t* p = path.GetData();
    return path.length >= at + 4 && (p[at] == L'U' || p[at] == L'u') &&
           (p[at + 1] == L'N' || p[at + 1] == L'n') && (p[at + 2] == L'C' || p[at + 2] == L'c') &&
           p[at + 3] == L'\\';
}

} // namespace

tlib::TString PlainPathForm(const tlib::TString& path) {
    const uint32_t prefix = NamespacePrefix(path);
    if (prefix == 0)
        return path;
    const wchar_t* p = path.GetData();
    if (IsDriveAt(path, prefix))
        return tlib::TString(path.length - prefix, p + prefix);
    if (IsUncAt(path, prefix)) {
        // "\\?\UNC\server" becomes "\\server": keep the "\" before "server"
        // and put one more in front of it.
        const uint32_t rest = prefix + 3;
        return tlib::TString(1, L"\\") + tlib::TString(path.length - rest, p + rest);
    }
    return path;
}

bool IsDeviceNamespacePath(const tlib::TString& path) {
    const uint32_t prefix = NamespacePrefix(path);
    return prefix != 0 && !IsDriveAt(path, prefix) && !IsUncAt(path, prefix);
}
