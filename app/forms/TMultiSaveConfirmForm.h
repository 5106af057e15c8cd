// TMultiSaveConfirmForm: asks before the file-changed dialog's choices throw
// away unsaved text; lists the documents concerned (file name, directory).
// OK goes on, Cancel (the button, Esc, Alt+F4) keeps everything.
#pragma once

#include "base/TString.h"
#include "framework/Form.h"

namespace fw {
class TButton;
class TLabel;
class TListView;
} // namespace fw

class TMultiSaveConfirmForm : public fw::TForm {
public:
    explicit TMultiSaveConfirmForm(fw::TComponent* owner);

    void ClearFiles();
    // The file name as the item, the directory with its separator after it.
    void AddFile(const tlib::TString& path);

    fw::TLabel* Label1 = nullptr;
    fw::TListView* FileLst = nullptr;
    fw::TButton* OkBtn = nullptr;
    fw::TButton* CancelBtn = nullptr;

    void FormResize(fw::TObject* sender);
};
