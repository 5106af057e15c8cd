/*
 * Tracks what plug-in calls have on the stack as two counts, one per plug-in key and one per
 * document, held in function-local static maps. The constructor refuses by throwing when either
 * key already has an entry, and otherwise counts both. The destructor lowers the counts, erases an
 * entry at zero, then runs the release listener.
 */
#include "plugin-host/guard/CPluginCallGuard.h"

#include "plugin-host/CPluginHandler.h"
#include "plugin-host/CPluginInstance.h"

#include "framework/Exception.h"

// A function-local static is built on first use, so a guard made during static initialization
// still finds the map.
std::map<const void*, int>& CPluginCallGuard::Plugins() {
    static std::map<const void*, int> plugins;
    return plugins;
}

std::map<CDocument*, int>& CPluginCallGuard::Documents() {
    static std::map<CDocument*, int> documents;
    return documents;
}

// The plug-in is checked first, so a call that is refused on both counts gets the plug-in message.
const char* CPluginCallGuard::Refusal(const void* plugin, CDocument* document) {
    if (plugin && IsPluginInCall(plugin))
        return "CPluginCallGuard::Enter() - Plug-in call in progress";
    if (document && IsDocumentInUse(document))
        return "CPluginCallGuard::Enter() - Document in use by a plug-in";
    return nullptr;
}

CPluginCallGuard::CPluginCallGuard(const void* plugin, CDocument* document)
    : plugin(plugin), document(document) {
    // Throwing before counting leaves the maps untouched, because no destructor runs for a guard
    // whose constructor threw.
    if (const char* refusal = Refusal(plugin, document))
        throw fw::Exception(refusal);
    if (plugin)
        Plugins()[plugin]++;
    if (document)
        Documents()[document]++;
}

void (*CPluginCallGuard::listener)(void* context) = nullptr;
void* CPluginCallGuard::listenerContext = nullptr;

void CPluginCallGuard::SetReleaseListener(void (*function)(void* context), void* context) {
    listener = function;
    listenerContext = context;
}

CPluginCallGuard::~CPluginCallGuard() {
    // Erasing at zero keeps count() > 0 meaning "in use".
    if (plugin && --Plugins()[plugin] == 0)
        Plugins().erase(plugin);
    if (document && --Documents()[document] == 0)
        Documents().erase(document);
    // The listener runs after the counts drop, so it already sees this guard's plug-in and
    // document as free.
    if (listener) {
        try {
            listener(listenerContext);
        } catch (...) {
            // A destructor: the held work is retried at the next release.
        }
    }
}

// This conversion can shift the address under multiple inheritance, so the key matches the pointer
// the menus hold.
const void* CPluginCallGuard::KeyOf(CPluginInstance* plugin) {
    return static_cast<IMenuPlugin*>(plugin);
}

bool CPluginCallGuard::IsPluginInCall(const void* plugin) {
    return Plugins().count(plugin) > 0;
}

bool CPluginCallGuard::IsDocumentInUse(CDocument* document) {
    return Documents().count(document) > 0;
}

bool CPluginCallGuard::RefusesSave(const CPluginHandler& handler, CDocument* document) {
    if (document && IsDocumentInUse(document))
        return true;
    tlib::TFastArray<CPluginInstance*> plugins = handler.GetSavePlugins();
    for (int i = 0; i < plugins._GetCount(); i++)
        if (IsPluginInCall(KeyOf(plugins[i])))
            return true;
    return false;
}
