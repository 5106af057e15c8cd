// CPluginCallGuard: what is in use by a plug-in call on the user-interface
// thread's stack. A nested message loop (a box shown by a plug-in or by the
// host during its call) can let the user click again; a further call into a
// plug-in that already has a call on the stack, or any plug-in call on a
// document that such a call is using, is refused before anything runs. The
// plug-in is not disabled by a refusal.
//
// A save is asked before it begins (RefusesSave): its own handler calls may
// not be refused half-way through, so a save that would need a plug-in with
// a call on the stack, or a document in use, does not start at all.
//
// One guard per call, on the stack (RAII). User-interface thread only.
#pragma once

#include <map>

class CDocument;
class CPluginHandler;
class CPluginInstance;

class CPluginCallGuard {
public:
    // Raises "CPluginCallGuard::Enter() - Plug-in call in progress" or
    // "CPluginCallGuard::Enter() - Document in use by a plug-in".
    CPluginCallGuard(const void* plugin, CDocument* document);
    ~CPluginCallGuard();
    CPluginCallGuard(const CPluginCallGuard&) = delete;
    CPluginCallGuard& operator=(const CPluginCallGuard&) = delete;

    // The key of a loaded plug-in: the menus name it by its IMenuPlugin.
    static const void* KeyOf(CPluginInstance* plugin);

    static bool IsPluginInCall(const void* plugin);
    static bool IsDocumentInUse(CDocument* document);
    // Why a call would be refused now; null when it may run.
    static const char* Refusal(const void* plugin, CDocument* document);
    // Whether a save of `document` must be refused before it begins: a
    // plug-in call is using the document, or a plug-in that the save would
    // call for save handlers has a call on the stack.
    static bool RefusesSave(const CPluginHandler& handler, CDocument* document);
    // Called whenever a guard ends (work held for a document may go on).
    static void SetReleaseListener(void (*listener)(void* context), void* context);

private:
    const void* plugin;
    CDocument* document;
    static std::map<const void*, int>& Plugins();
    static std::map<CDocument*, int>& Documents();
    static void (*listener)(void* context);
    static void* listenerContext;
};
