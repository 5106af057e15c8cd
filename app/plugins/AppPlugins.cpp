/*
 * Builds, routes messages to and tears down the plug-in host that CQBApp owns. CreatePluginHost
 * makes the environment and the document access first, because the factory keeps a reference to
 * the access and the handler keeps references to the environment and the factory. DeletePluginHost
 * deletes them in the reverse order and nulls each pointer. Both entry points below check those
 * pointers, so calls made before creation or after deletion never reach a deleted object.
 */
#include "app/plugins/AppPlugins.h"

#include "app/CQBApp.h"
#include "app/plugins/CPluginDocumentAccess.h"
#include "app/plugins/CPluginHostEnvironment.h"
#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/interfaces/CPluginInterfaceFactory.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"

// The message window hands these to the plug-in host by number.
static_assert(WM_PLUGIN_INVOKE == WM_PLUGIN_INVOKE_MESSAGE, "plug-in message numbers differ");
static_assert(WM_PLUGIN_THREAD_DONE == WM_PLUGIN_THREAD_DONE_MESSAGE,
              "plug-in message numbers differ");
static_assert(WM_PLUGIN_FAULT == WM_PLUGIN_FAULT_MESSAGE, "plug-in message numbers differ");

// Starts null here; the window is created through the framework, as the test fixture does with the
// handler and environment taken from App.
TPluginManagerForm* PluginManagerForm = nullptr;

void CQBApp::CreatePluginHost() {
    PluginEnvironment = new CPluginHostEnvironment();
    PluginAccess = new CPluginDocumentAccess();
    PluginFactory = new CPluginInterfaceFactory(*PluginAccess);
    // Built last: its constructor is handed the environment and the factory, so both must already
    // exist.
    PluginHandler = new CPluginHandler(*PluginEnvironment, *PluginFactory);
}

void CQBApp::DeletePluginHost() {
    // The handler unloads the plug-ins, which still use the factory.
    delete PluginHandler;
    PluginHandler = nullptr;
    delete PluginFactory;
    PluginFactory = nullptr;
    delete PluginAccess;
    PluginAccess = nullptr;
    delete PluginEnvironment;
    PluginEnvironment = nullptr;
}

void CQBApp::PluginMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A message that arrives while no host exists is dropped.
    if (PluginFactory)
        PluginFactory->HandleMessage(message, wParam, lParam);
}

// Without a handler there are no loaded plug-ins to ask, so the only check left is whether the
// document is used by a running plug-in call.
bool CQBApp::IsSaveRefusedByPlugins(CDocument* document) const {
    if (!PluginHandler)
        return CPluginCallGuard::IsDocumentInUse(document);
    return CPluginCallGuard::RefusesSave(*PluginHandler, document);
}
