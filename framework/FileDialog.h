// What the open and save dialogs share: the file chosen (or proposed), the
// filter, the default extension, the caption and the folder the dialog
// opens in, and the filling of the system's dialog record from them.
//
// Filter is "description|patterns|..." as in
// "Text files (*.txt)|*.txt|All files (*.*)|*.*"; FilterIndex counts from 1.
#pragma once

#include "Component.h"

#include <string>
#include <vector>

struct tagOFNW;

namespace fw {

class FW_API TFileDialog : public TComponent {
public:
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

protected:
    explicit TFileDialog(TComponent* owner);

    // The texts the system reads during the call; they must outlive it.
    struct TDialogTexts {
        std::wstring filter;
        std::wstring defaultExt;
        std::wstring title;
        std::vector<wchar_t> fileName;
    };
    // Fills record (zeroed first) for a dialog owned by owner, the proposed
    // file name included when withFileName is true.
    void FillRecord(tagOFNW& record, TDialogTexts& texts, void* owner, bool withFileName) const;
    // Takes the user's choice out of a record that FillRecord filled.
    void TakeChoice(const tagOFNW& record, const TDialogTexts& texts);

private:
    std::wstring fileName;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
    std::string title;
    std::wstring initialDir;
};

// The filter in the dialog's form: pairs separated and ended by NULs.
FW_API std::wstring DialogFilter(const std::string& filter);

} // namespace fw
