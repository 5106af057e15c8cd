// CPluginInterfaceBase: what interfaces 0.2 and 0.3 share around every call
// into one of the plug-in's exports.
//
// The call runs inside the call wrapper. Then every clean-up step runs,
// whatever failed: first the architecture's own (AfterCall: the 0.2 text
// cache and strings, the 0.3 temporary files), then the modify-block check:
// a block that was closed before the call and is open after it is closed
// and fails the call, unless a background operation owns it. Only after all
// of that is an error of the clean-up raised.
#pragma once

#include "plugin-host/IPluginInterface.h"

#include <functional>
#include <string>

class IPluginDocumentAccess;

class CPluginInterfaceBase : public IPluginInterface {
public:
    // The text of the last failure of a call (for diagnostics and tests).
    const std::string& GetLastErrorText() const { return lastError; }
    bool HasFaulted() const override { return faulted; }
    bool WasInterrupted() const override { return interrupted; }

protected:
    explicit CPluginInterfaceBase(IPluginDocumentAccess& access) : access(access) {}

    // Runs one export call; true when the plug-in failed. A clean-up error
    // is raised after every step has run.
    bool CallExport(CDocument* document, const std::function<void()>& call);

    // The architecture's clean-up after each call: the text of an error to
    // raise once every step has run, or "".
    virtual std::string AfterCall() = 0;
    // The document's open block belongs to something other than the call
    // (a background operation) and is left alone.
    virtual bool IsBlockOwnedElsewhere(CDocument*) const { return false; }
    // Reports the failure of a call to the architecture's handler.
    virtual void NoteFailure(const std::string& text) = 0;

    IPluginDocumentAccess& access;
    // The plug-in's library, once Initialise has it.
    HMODULE module = nullptr;
    std::string lastError;
    bool faulted = false;
    bool interrupted = false;
};
