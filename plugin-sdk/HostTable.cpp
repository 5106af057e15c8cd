#include "plugin-sdk/HostTable.h"

#include "base/TException.h"

namespace QPlugin {

namespace {
const CPluginFunctions_0_3* table = nullptr;
const wchar_t emptyText[1] = {0};
} // namespace

const CPluginFunctions_0_3& Host() {
    if (!table)
        throw tlib::TException(L"QPlugin::Host() - Plug-in not initialised");
    return *table;
}

void SetHost(const CPluginFunctions_0_3* functions) {
    table = functions;
}

bool HasHost() {
    return table != nullptr;
}

SPluginString ToPluginString(const tlib::TString& s) {
    SPluginString result;
    result.length = s.length;
    result.data = s.length ? s.GetData() : emptyText;
    return result;
}

tlib::TString FromPluginString(const SPluginString& s) {
    if (s.length == 0 || !s.data)
        return tlib::TString();
    return tlib::TString(s.length, s.data);
}

tlib::TString TakeHostString(SPluginString s) {
    tlib::TString copy;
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
