// The system's Save As dialog (file name, filter and the rest: see
// TFileDialog). The dialog is app-modal (the program's other windows are disabled while it
// is up). Tests replace the dialog with SetExecuteHandler.
#pragma once

#include "FileDialog.h"

#include <functional>

namespace fw {

enum TSaveOption : unsigned {
    ofOverwritePrompt = 1,
    ofHideReadOnly = 2,
    ofPathMustExist = 4,
    ofFileMustExist = 8,
    ofEnableSizing = 16,
    ofNoChangeDir = 32,
};

class TSaveDialog;
using TSaveExecuteHandler = std::function<bool(TSaveDialog& dialog)>;

class FW_API TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(TComponent* owner);

    unsigned Options() const { return options; }
    void SetOptions(unsigned value) { options = value; }

    // True when the user chose a file (FileName holds it).
    bool Execute();

    static void SetExecuteHandler(TSaveExecuteHandler handler);

private:
    unsigned options = ofHideReadOnly | ofEnableSizing;
};

} // namespace fw
