/*
 * Holds the host's function table for the whole module and converts between TString and the host's
 * SPluginString, both as borrowed views and as owned copies.
 */
#include "plugin-sdk/HostTable.h"

#include "base/TException.h"

namespace QPlugin {

namespace {
const CPluginFunctions_0_3* table = nullptr;
const wchar_t emptyText[1] = {0};
} // namespace

const CPluginFunctions_0_3& Host() {
    // Before SetHost, or after it was given null, every wrapper call fails here with a TException.
    if (!table)
        throw tlib::TException(L"QPlugin::Host() - Plug-in not initialised");
    return *table;
}

void SetHost(const CPluginFunctions_0_3* functions) {
    table = functions;
}

SPluginString ToPluginString(const tlib::TString& s) {
    SPluginString result;
    result.length = s.length;
    // An empty TString yields the static emptyText, so the host never gets a null data pointer,
    // even for a zero length.
    result.data = s.length ? s.GetData() : emptyText;
    return result;
}

std::vector<SPluginString> ToPluginStrings(const tlib::TString* lines, int32_t n) {
    std::vector<SPluginString> views;
    // A negative n skips the reserve, and the loop below then adds nothing.
    if (n > 0)
        views.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++)
        views.push_back(ToPluginString(lines[i]));
    return views;
}

tlib::TString FromPluginString(const SPluginString& s) {
    // A null pointer or a zero length both give an empty TString, so event data with no text never
    // gets dereferenced.
    if (s.length == 0 || !s.data)
        return tlib::TString();
    return tlib::TString(s.length, s.data);
}

tlib::TString TakeHostString(SPluginString s) {
    tlib::TString copy;
    // The catch frees the host's buffer and rethrows; the normal path frees it after the copy, so
    // each path calls FreeString once.
    try {
        copy = FromPluginString(s);
    } catch (...) {
        Host().FreeString(s);
        throw;
    }
    Host().FreeString(s);
    return copy;
}

} // namespace QPlugin
