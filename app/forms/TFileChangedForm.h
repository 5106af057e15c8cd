// TFileChangedForm: the one non-modal dialog that lists the open documents
// whose files were changed outside the program, each row with its choice of
// Reload, Detach, Close or Ignore.
//
// The rows, their choices and what OK does live in CFileChangedModel; this
// form is its window. The form answers the model's questions (the file
// system, the documents through the application, the confirmation form) and
// keeps one panel of controls per model row, matched by key, rebuilt in the
// model's order after every change (SyncRows).
//
// Closing: only the program closes the dialog, through CloseDialog (OK's
// posted message, the last listed document closed). Alt+F4, SC_CLOSE and any
// other WM_CLOSE are refused by the close query without a word; logging off
// is answered yes without closing. A close frees the form (deferred, so an
// OK handler still running is safe), and its destruction makes the
// application forget it.
//
// Layout: sizes are 96-dpi design values, scaled. Rows sit in the scroll
// box at content position 32 + 24 * i; the header and row columns are
// placed from the right edge, the name column takes what is left.
#pragma once

#include "app/logic/CFileChangedModel.h"
#include "framework/Form.h"

#include <string>
#include <vector>

namespace fw {
class TButton;
class TLabel;
class TPanel;
class TRadioButton;
class TScrollBox;
} // namespace fw

class TFileChangedForm : public fw::TForm, private IFileChangedSite {
public:
    explicit TFileChangedForm(fw::TComponent* owner);
    ~TFileChangedForm() override;

    // A document's file changed; unsaved is its state now.
    void AddFile(const tlib::TString& path, bool unsaved);
    // A listed document closed or changed its path. True when that was the
    // last row: the dialog has closed itself and the caller forgets it.
    bool RemoveFile(const tlib::TString& path);
    // Shows the dialog (focus on the first row's choice) or brings it up.
    void ShowOrFocus();
    // The program's own close; the form frees itself.
    void CloseDialog();

    const CFileChangedModel& Model() const { return model; }
    int RowCount() const { return static_cast<int>(model.Rows().size()); }

    // One row's controls, in display order.
    struct SRowView {
        tlib::TString Key;
        fw::TPanel* Panel = nullptr;
        fw::TLabel* NameLabel = nullptr;
        fw::TLabel* ChangeLabel = nullptr;
        fw::TRadioButton* Choices[4] = {}; // by EFileChangeAction
    };
    const SRowView& RowView(int index) const { return views.at(static_cast<size_t>(index)); }

    fw::TLabel* Label7 = nullptr;
    fw::TScrollBox* FilesArea = nullptr;
    fw::TLabel* Headers[6] = {}; // File, Change, Reload, Detach, Close, Ignore
    fw::TButton* OkBtn = nullptr;
    fw::TButton* HelpBtn = nullptr;

    void OkBtnClick(fw::TObject* sender);
    void HelpBtnClick(fw::TObject* sender);
    void FormKeyDown(fw::TObject* sender, WORD& key, fw::TShiftState shift);
    void FormResize(fw::TObject* sender);
    void ChoiceClick(fw::TObject* sender);

    // How files are tested (tests make the attribute test fail).
    static TAttributeTest AttributeTest;

    void Dispatch(fw::TMessage& message) override;

private:
    // IFileChangedSite
    bool FileExists(const tlib::TString& path) override;
    SDocumentState DocumentState(const tlib::TString& key) override;
    bool ConfirmLoss(const tlib::TArray<tlib::TString>& paths) override;
    bool ApplyActions(const TFileChangeActions& actions) override;

    void FormCloseQuery(fw::TObject* sender, bool& canClose);
    void FormClose(fw::TObject* sender, fw::TCloseAction& action);
    SRowView CreateRow(const SFileChangeRow& row);
    // Brings the panels in line with the model: rows gone are freed, new
    // ones made, every row shown as the model has it, all laid out again.
    void SyncRows();
    void ShowRow(SRowView& view, const SFileChangeRow& row);
    void LayoutRows();
    // The headers and the rows, in FilesArea's present width.
    void LayoutFilesArea();
    void PlaceRow(SRowView& view, int index);
    int ColumnLeft(int column) const;
    fw::TRadioButton* CheckedChoice(int row) const;

    CFileChangedModel model;
    std::vector<SRowView> views;
    bool showing = false;      // checks made by SyncRows are not clicks
    bool programClose = false; // CloseDialog is running
    bool closed = false;       // the dialog has closed (it frees itself)
};
