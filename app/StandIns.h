// Minimal stand-ins for the parts of the program that other sides deliver:
// the plug-in host (a null plug-in handler, a hidden plug-in manager form). They exist
// so the editor runs and is tested before those parts arrive; each side
// replaces its stand-ins with the real classes and deletes them here.
#pragma once

#include "base/TString.h"
#include "framework/Form.h"

#include <cstdint>
#include <string>
#include <vector>

class CDocument;
class CPluginInstance;
namespace fw {
class TLabel;
class TButton;
} // namespace fw

// The plug-in handler without plug-ins: nothing to start, nothing to tell.
class CPluginHandler {
public:
    // true when the plug-in database is damaged and cannot be repaired.
    bool Initialise() { return false; }
    void DocumentCreate(CDocument*) {}
    // true when a plug-in failed (it is then disabled).
    bool DocumentDelete(CDocument*) { return false; }
    bool DocumentReload(CDocument*) { return false; }
    void BeginBatch() {}
    void EndBatch() {}
    void DisablePlugin(CPluginInstance*, bool) {}
};

// The plug-in manager window, hidden and empty.
class TPluginManagerForm : public fw::TForm {
public:
    explicit TPluginManagerForm(fw::TComponent* owner);
    void FillPluginList() {}
};
extern TPluginManagerForm* PluginManagerForm;

