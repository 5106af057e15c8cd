// The system's Save As dialog. Filter is "description|patterns|..." as in
// "Text files (*.txt)|*.txt|All files (*.*)|*.*"; FilterIndex counts from 1.
// The dialog is app-modal (the program's other windows are disabled while it
// is up). Tests replace the dialog with SetExecuteHandler.
#pragma once

#include "Component.h"

#include <functional>
#include <string>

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

class FW_API TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner);

    const std::wstring& FileName() const { return fileName; }
    void SetFileName(const std::wstring& value) { fileName = value; }
    const std::string& Filter() const { return filter; }
    void SetFilter(const std::string& value) { filter = value; }
    int FilterIndex() const { return filterIndex; }
    void SetFilterIndex(int value) { filterIndex = value; }
    const std::string& DefaultExt() const { return defaultExt; }
    void SetDefaultExt(const std::string& value) { defaultExt = value; }
    const std::string& Title() const { return title; }
    void SetTitle(const std::string& value) { title = value; }
    const std::wstring& InitialDir() const { return initialDir; }
    void SetInitialDir(const std::wstring& value) { initialDir = value; }
    unsigned Options() const { return options; }
    void SetOptions(unsigned value) { options = value; }

    // True when the user chose a file (FileName holds it).
    bool Execute();

    static void SetExecuteHandler(TSaveExecuteHandler handler);

private:
    std::wstring fileName;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
    std::string title;
    std::wstring initialDir;
    unsigned options = ofHideReadOnly | ofEnableSizing;
};

// The filter in the dialog's form: pairs separated and ended by NULs.
FW_API std::wstring DialogFilter(const std::string& filter);

} // namespace fw
