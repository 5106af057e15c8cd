// TWelcomeForm: the program's main window, shown when the editor starts
// without a document: buttons for a new and an opened document and the list
// of recent documents. While documents are open it hides instead of closing;
// closing it with no document open ends the program. It owns the open dialog
// and parents the format-options dialog.
#pragma once

#include "framework/Form.h"

namespace fw {
class TSpeedButton;
class TLabel;
class TListBox;
class TButton;
} // namespace fw

class TWelcomeForm : public fw::TForm {
public:
    explicit TWelcomeForm(fw::TComponent* owner);
    ~TWelcomeForm() override;

    // The recent list changed: refilled now when visible, else when next shown.
    void RefreshRecentList();
    void NewDocument();
    void OpenDocument();
    void OpenSelected();

    fw::TSpeedButton* NewBtn = nullptr;
    fw::TSpeedButton* OpenBtn = nullptr;
    fw::TLabel* Label1 = nullptr;
    fw::TLabel* Label2 = nullptr;
    fw::TLabel* Label3 = nullptr;
    fw::TListBox* DocumentList = nullptr;
    fw::TLabel* Label4 = nullptr;
    fw::TButton* QuitBtn = nullptr;
    bool RecentListDirty = true;

    void FormCloseQuery(fw::TObject* sender, bool& canClose);
    void FormShow(fw::TObject* sender);
    void FormActivate(fw::TObject* sender);
    void FormKeyPress(fw::TObject* sender, wchar_t& key);
    void NewBtnClick(fw::TObject* sender);
    void OpenBtnClick(fw::TObject* sender);
    void QuitBtnClick(fw::TObject* sender);
    void DocumentListDblClick(fw::TObject* sender);
    void DocumentListKeyPress(fw::TObject* sender, wchar_t& key);

    void Dispatch(fw::TMessage& message) override;

protected:
    void CreateParams(fw::TCreateParams& params) override;

private:
    void FillRecentList();
};

// The welcome window (the framework's main form), null before start-up
// creates it.
extern TWelcomeForm* WelcomeForm;
