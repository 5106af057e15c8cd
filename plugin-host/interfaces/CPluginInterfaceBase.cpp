/*
 * Records the wrapper's error text, fault and interruption on the interface, then closes a modify
 * block the call left open and reports any failure.
 */
#include "plugin-host/interfaces/CPluginInterfaceBase.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

bool CPluginInterfaceBase::CallExport(CDocument* document, const std::function<void()>& call) {
    JInkwell* editor = document ? access.GetEditor(document) : nullptr;
    // Sampled before the call: a block already open then is not the call's and is left open
    // afterwards.
    bool blockBefore = editor && editor->IsModifyBlock();
    bool failed;
    lastError.clear();
    {
        CPluginCall wrapper(module);
        failed = wrapper.Run(call);
        if (failed)
            lastError = wrapper.ErrorText();
        if (wrapper.Faulted())
            faulted = true;
        interrupted = wrapper.Interrupted();
    }
    // A clean-up error is held until after the block check and NoteFailure, so neither is skipped.
    std::string cleanUpError = AfterCall();
    if (editor && !blockBefore && editor->IsModifyBlock() && !IsBlockOwnedElsewhere(document)) {
        editor->EndModify();
        failed = true;
        if (lastError.empty())
            lastError = "Modify block left open";
    }
    if (failed)
        NoteFailure(lastError);
    if (!cleanUpError.empty())
        throw fw::Exception(cleanUpError);
    return failed;
}
