#include "plugin-host/interfaces/CPluginInterface_0_0.h"
#include "plugin-host/guard/CheckedCall.h"

#include "plugin-host/InvalidReason.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/ExportBinding.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"
#include "plugin-host/interfaces/PluginFunctions_0_0.h"

#include "editor-control/view/JInkwell.h"

#include <memory>

bool CPluginInterface_0_0::Initialise(HMODULE library, uint32_t* reason) {
    module = library;
    if (!BindExport(module, QB_EXPORT_ACTIVATE, nullptr, activate)) {
        *reason = REASON_FUNCTION_MISSING;
        return true;
    }
    return false;
}

const char* CPluginInterface_0_0::RefusalText() {
    return "This plug-in can only work on text in the Windows-1252 character set, and this "
           "document contains other characters or NUL characters. The plug-in was not run; the "
           "document is unchanged.";
}

bool CPluginInterface_0_0::CarriedBy1252(JInkwell* editor) {
    const wchar_t* text = editor->GetText();
    int size = editor->GetTextSize();
    // One answer per unit value, worked out on first sight.
    static signed char carried[65536];
    for (int i = 0; i < size; i++) {
        wchar_t c = text[i];
        signed char& known = carried[c];
        if (known == 0) {
            char byte = 0;
            BOOL usedDefault = FALSE;
            wchar_t back = 0;
            bool ok = c != 0 && !(c >= 0xD800 && c <= 0xDFFF) &&
                      WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &c, 1, &byte, 1, nullptr,
                                          &usedDefault) == 1 &&
                      !usedDefault && MultiByteToWideChar(1252, 0, &byte, 1, &back, 1) == 1 &&
                      back == c;
            known = ok ? 1 : -1;
        }
        if (known < 0)
            return false;
    }
    return true;
}

bool CPluginInterface_0_0::MenuCommand(CDocument* document) {
    JInkwell* editor = access.GetEditor(document);
    if (!CarriedBy1252(editor)) {
        access.ShowWarning(RefusalText());
        return false;
    }
    SActivateState_0_0 state;
    state.editor = editor;
    bool failed;
    std::string error;
    {
        CActivateScope_0_0 scope(state);
        // A fresh copy per call: the plug-in must not keep it.
        std::unique_ptr<CInkEdit_0_0> record(new CInkEdit_0_0(PluginFunctionTable_0_0()));
        CPluginCall wrapper(module);
        failed = wrapper.Run([&] { CheckedCall::Cdecl(activate, record.get()); });
        if (failed)
            error = wrapper.ErrorText();
        faulted = wrapper.Faulted();
        interrupted = wrapper.Interrupted();
    }
    bool blockOpen = editor->IsModifyBlock();
    if (blockOpen)
        editor->EndModify();
    // A fault is the plug-in's failure: it is disabled like one that left a
    // block open, and never run again.
    if (faulted)
        return true;
    // Ended by another plug-in's fault, which the user is told of.
    if (interrupted)
        return false;
    if (failed) {
        // An error out of Activate is shown; the plug-in stays enabled.
        access.ShowError(error);
        return false;
    }
    return blockOpen;
}
