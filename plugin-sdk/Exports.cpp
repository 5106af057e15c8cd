/*
 * The kit's exports: each runs its work inside Protected, which reports the kit's two exception
 * types to the host, and reaches the single CPlugin manager that PluginInitialise creates and
 * PluginClose destroys.
 */
#include "plugin-sdk/Exports.h"

#include "plugin-sdk/CPlugin.h"
#include "plugin-sdk/CQException.h"
#include "plugin-sdk/HostTable.h"

#include "base/TException.h"

#include <cwchar>
#include <type_traits>

// These checks make the build fail when an export's type no longer matches the host's
// function-pointer type for it.
static_assert(std::is_same<decltype(&PluginInitialise), PFN_PluginInitialise_0_3>::value, "");
static_assert(std::is_same<decltype(&PluginClose), PFN_PluginClose>::value, "");
static_assert(std::is_same<decltype(&PluginEvent), PFN_PluginEvent>::value, "");
static_assert(std::is_same<decltype(&PluginDocumentCreate), PFN_PluginDocumentCreate_0_3>::value,
              "");
static_assert(std::is_same<decltype(&PluginDocumentDelete), PFN_PluginDocumentDelete>::value, "");
static_assert(std::is_same<decltype(&PluginDocumentEvent), PFN_PluginDocumentEvent>::value, "");

namespace QPlugin {

namespace {

// Set by PluginInitialise and cleared by PluginClose; the document exports reach it only through
// Manager.
CPlugin* manager = nullptr;

// Throwing here, inside Protected, lets a call that comes before initialisation or after closing
// reach the host as a plug-in error.
CPlugin& Manager() {
    if (!manager)
        throw tlib::TException(L"QPlugin::GetPluginManager() - Plug-in not initialised");
    return *manager;
}

// Hands message to the host, which raises its own error and never returns.
// Should it return, the call still fails.
[[noreturn]] void ReportToHost(const tlib::TString& message, bool onWorker) {
    SPluginString text = ToPluginString(message);
    if (onWorker)
        Host().Invoke(pfPluginError, &text);
    else
        Host().PluginError(&text);
    throw tlib::TException(L"%ls", message.GetData());
}

// Only CQException and tlib::TException are turned into reports; every other exception leaves the
// export unchanged.
template <typename Work> void Protected(bool onWorker, Work&& work) {
    try {
        work();
    } catch (const CQException& e) {
        ReportToHost(e.GetMessage(), onWorker);
    } catch (const tlib::TException& e) {
        // The message is copied into a TString whose length comes from wcslen, so it ends at the
        // first null.
        const wchar_t* text = e.GetMessage();
        ReportToHost(tlib::TString(static_cast<uint32_t>(std::wcslen(text)), text), onWorker);
    }
}

} // namespace

CPlugin* GetPluginManager() {
    return manager;
}

} // namespace QPlugin

using namespace QPlugin;

void __stdcall PluginInitialise(const CPluginFunctions_0_3* functions, SObjectHandle plugin) {
    // The table is set before Protected runs so that a failing constructor can still be reported
    // through PluginError.
    SetHost(functions);
    Protected(false, [&] {
        // The old manager is deleted and the pointer cleared before the new one is built, so a
        // throwing constructor leaves manager null instead of pointing at freed memory.
        delete manager;
        manager = nullptr;
        manager = new CPlugin(plugin);
    });
}

void __stdcall PluginClose() {
    Protected(false, [] {
        // The pointer is cleared before the delete, so a call that arrives while the manager is
        // being destroyed finds no manager.
        CPlugin* closing = manager;
        manager = nullptr;
        delete closing;
    });
}

// Application-level events are accepted and ignored.
void __stdcall PluginEvent(uint32_t) {}

void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    Protected(false, [&] { Manager().DocumentCreate(key, document); });
}

void __stdcall PluginDocumentDelete(uint32_t key) {
    Protected(false, [&] { Manager().DocumentDelete(key); });
}

void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data) {
    // A background operation runs on the host's worker thread, so its errors must reach
    // PluginError through Invoke.
    bool onWorker = event == deBackgroundOperation;
    Protected(onWorker, [&] { Manager().DocumentEvent(key, event, data); });
}
