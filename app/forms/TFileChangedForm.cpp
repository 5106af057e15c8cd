/*
 * Builds and drives the non-modal file-changed dialog: a caption label, a scroll box holding six
 * header labels and one panel per listed row, and OK and Help buttons. Every change to the list
 * (AddFile, RemoveFile, OK, F5) goes to the model first. SyncRows then matches panels to the
 * model's rows by key, reusing, creating or freeing them, and lays them all out again. The form
 * also serves as the model's site and answers its questions through the application. The columns
 * are worked out again from the scroll box's client width each time the form or the scroll box is
 * resized.
 */
#include "app/forms/TFileChangedForm.h"

#include "app/AppNames.h"
#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/forms/TForm1.h"
#include "app/forms/TMultiSaveConfirmForm.h"
#include "app/logic/PathText.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/Panel.h"
#include "framework/RadioButton.h"
#include "framework/Screen.h"
#include "framework/ScrollBox.h"
#include "framework/Strings.h"

#include <algorithm>
#include <memory>

namespace {

// Design values at 96 dpi.
constexpr int kMargin = 8;
// FilesArea starts this far down, and Label7 fills the band above it.
constexpr int kLabelTop = 48;    // FilesArea's top, under the caption label
constexpr int kFirstRowTop = 32; // content position of row 0
constexpr int kRowHeight = 24;
// This is the width of each of the four choice columns, Reload to Ignore.
constexpr int kChoiceColumn = 46; // the header columns are this far apart
// This is the width of the Change column, which sits just left of the choices.
constexpr int kChangeColumn = 72;
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 25;
constexpr int kRadioSize = 14;

// The texts are in column order; entries 2 to 5 head the choice columns, which ColumnLeft numbers
// the same way.
const char* const kHeaderTexts[6] = {"File", "Change", "Reload", "Detach", "Close", "Ignore"};

// The length comes from the TString itself, not from a terminator.
std::string Ansi(const tlib::TString& text) {
    return fw::WideToAnsi(std::wstring(text.GetData(), text.length));
}

} // namespace

// Every existence check hands this to IsExistingFile.
TAttributeTest TFileChangedForm::AttributeTest = nullptr;

// The model receives this form as its site before the form's controls exist.
TFileChangedForm::TFileChangedForm(fw::TComponent* owner) : fw::TForm(owner), model(*this) {
    SetVisible(false);
    SetText("Quillbox");
    SetBorderStyle(fw::bsSizeable);
    // The window has no close box; the close query turns down every other close as well.
    SetBorderIcons(0);
    SetKeyPreview(true);
    SetPosition(fw::poMainFormCenter);
    SetBounds(0, 0, fw::ScaleX(513), fw::ScaleY(387));

    Label7 = new fw::TLabel(this);
    Label7->SetParent(this);
    Label7->SetAutoSize(false);
    Label7->SetWordWrap(true);
    Label7->SetText("The following files have been modified outside of Quillbox. Please select "
                    "what you would like do to with the corresponding documents:");

    FilesArea = new fw::TScrollBox(this);
    FilesArea->SetParent(this);
    FilesArea->SetColor(fw::clWindow);
    // Its scroll bar comes and goes with the rows: the columns follow the
    // width it leaves.
    FilesArea->OnResize = [this](fw::TObject*) { LayoutFilesArea(); };
    // Headers 2 to 5 lose autosize so that their text can be centred across a full choice column;
    // File and Change keep their natural width.
    for (int i = 0; i < 6; ++i) {
        Headers[i] = new fw::TLabel(this);
        Headers[i]->SetParent(FilesArea);
        Headers[i]->SetText(kHeaderTexts[i]);
        if (i >= 2) {
            Headers[i]->SetAutoSize(false);
            Headers[i]->SetAlignment(fw::taCenter);
        }
    }

    OkBtn = new fw::TButton(this);
    OkBtn->SetParent(this);
    OkBtn->SetText("OK");
    OkBtn->OnClick = fw::Bind(this, &TFileChangedForm::OkBtnClick);
    HelpBtn = new fw::TButton(this);
    HelpBtn->SetParent(this);
    HelpBtn->SetText("Help");
    HelpBtn->OnClick = fw::Bind(this, &TFileChangedForm::HelpBtnClick);

    OnKeyDown = fw::Bind(this, &TFileChangedForm::FormKeyDown);
    OnResize = fw::Bind(this, &TFileChangedForm::FormResize);
    OnCloseQuery = fw::Bind(this, &TFileChangedForm::FormCloseQuery);
    OnClose = fw::Bind(this, &TFileChangedForm::FormClose);
    // This lays out the controls once at the starting size, while there are no rows yet.
    FormResize(this);
}

TFileChangedForm::~TFileChangedForm() {
    // The application is told here as well as in FormClose, so it also forgets a form that is
    // destroyed without having been closed.
    if (App)
        App->FileChangedFormDestroyed(this);
}

// --- The model's questions ----------------------------------------------------

bool TFileChangedForm::FileExists(const tlib::TString& path) {
    return IsExistingFile(path, AttributeTest);
}

SDocumentState TFileChangedForm::DocumentState(const tlib::TString& key) {
    SDocumentState state;
    // When no document matches the key, the state is returned as default-constructed.
    CDocument* document = App ? App->DocumentOfKey(key) : nullptr;
    if (!document)
        return state;
    state.present = true;
    // The document counts as unsaved only when it has a window whose editor reports changed text.
    state.unsaved = document->Form && document->Form->Inkwell->GetTextChanged();
    state.busy = document->IsBusy();
    return state;
}

bool TFileChangedForm::ConfirmLoss(const tlib::TArray<tlib::TString>& paths) {
    // A new confirmation per question, freed when answered.
    std::unique_ptr<TMultiSaveConfirmForm> confirm(new TMultiSaveConfirmForm(this));
    confirm->ClearFiles();
    for (int32_t i = 0; i < paths._GetCount(); ++i)
        confirm->AddFile(paths[i]);
    // The answer counts as yes only when the user confirms with OK.
    return confirm->ShowModal() == fw::mrOk;
}

bool TFileChangedForm::ApplyActions(const TFileChangeActions& actions) {
    return App->ApplyFileChangeActions(actions);
}

// --- Rows ---------------------------------------------------------------------

void TFileChangedForm::AddFile(const tlib::TString& path, bool unsaved) {
    model.AddFile(path, unsaved);
    SyncRows();
}

bool TFileChangedForm::RemoveFile(const tlib::TString& path) {
    // Both NotListed and Removed return false. Only LastRow closes the dialog and returns true,
    // which tells the caller to drop its pointer.
    switch (model.RemoveFile(path)) {
    case CFileChangedModel::ERemoveResult::NotListed:
        return false;
    case CFileChangedModel::ERemoveResult::Removed:
        SyncRows();
        return false;
    case CFileChangedModel::ERemoveResult::LastRow:
        // No sync is needed here, because the form is closing and frees itself.
        CloseDialog();
        return true;
    }
    return false;
}

// Every control is owned by this form and parented to the row's panel, so each row's choices sit
// inside their own panel.
TFileChangedForm::SRowView TFileChangedForm::CreateRow(const SFileChangeRow& row) {
    SRowView view;
    view.Key = row.key;
    view.Panel = new fw::TPanel(this);
    view.Panel->SetBevelOuter(fw::bvNone);
    view.Panel->SetParentColor(true);
    view.Panel->SetParent(FilesArea);
    view.NameLabel = new fw::TLabel(this);
    view.NameLabel->SetParent(view.Panel);
    view.NameLabel->SetAutoSize(false);
    view.NameLabel->SetShowAccelChar(false);
    // The hint shows the full path, while the label shows only the row's caption.
    view.NameLabel->SetHint(Ansi(row.path));
    view.ChangeLabel = new fw::TLabel(this);
    view.ChangeLabel->SetParent(view.Panel);
    view.ChangeLabel->SetAutoSize(false);
    for (int c = 0; c < 4; ++c) {
        fw::TRadioButton* choice = new fw::TRadioButton(this);
        choice->SetParent(view.Panel);
        view.Choices[c] = choice;
    }
    // The handlers go on after the first check, which is no user's choice.
    ShowRow(view, row);
    for (fw::TRadioButton* choice : view.Choices)
        choice->OnClick = fw::Bind(this, &TFileChangedForm::ChoiceClick);
    return view;
}

void TFileChangedForm::ShowRow(SRowView& view, const SFileChangeRow& row) {
    // The previous flag is restored on exit, so a call nested inside another call does not clear
    // it early.
    const bool wasShowing = showing;
    showing = true;
    view.NameLabel->SetText(Ansi(row.Caption()));
    view.ChangeLabel->SetText(row.ChangeText());
    // Checked first: a Reload that goes disabled hands its focus on.
    view.Choices[row.choice]->SetChecked(true);
    fw::TRadioButton* reload = view.Choices[fcaReload];
    // For example, if Reload has the focus and the row no longer allows it, the focus moves to the
    // newly checked choice before Reload is disabled.
    if (!row.ReloadEnabled() && reload->Enabled() && reload->Focused())
        view.Choices[row.choice]->SetFocus();
    reload->SetEnabled(row.ReloadEnabled());
    showing = wasShowing;
}

void TFileChangedForm::SyncRows() {
    const std::vector<SFileChangeRow>& rows = model.Rows();
    std::vector<SRowView> ordered;
    ordered.reserve(rows.size());
    for (const SFileChangeRow& row : rows) {
        // The search is linear for each row and matches keys exactly; a row with a new key gets a
        // new panel.
        auto it = std::find_if(views.begin(), views.end(),
                               [&](const SRowView& v) { return v.Key == row.key; });
        if (it == views.end()) {
            ordered.push_back(CreateRow(row));
        } else {
            ShowRow(*it, row);
            ordered.push_back(*it);
            // The old entry is cleared so that the loop below does not free a panel that now lives
            // in ordered.
            it->Panel = nullptr; // moved
        }
    }
    for (SRowView& gone : views) {
        if (!gone.Panel)
            continue;
        // The focus is not left on a window that goes.
        HWND focus = GetFocus();
        if (focus && gone.Panel->HandleAllocated() && IsChild(gone.Panel->Handle(), focus))
            OkBtn->SetFocus();
        gone.Panel->Free();
    }
    // views now follows the model's order, so each view's index equals its model row, and PlaceRow
    // writes that index into the tags.
    views = std::move(ordered);
    LayoutRows();
}

// ColumnLeft gives a column's left edge relative to the row panel. For example, at 96 dpi with a
// client width of 497: panelWidth is 481 and choices is 297. Change then starts at 225, Reload at
// 297, and Ignore at 435, ending at 481.
int TFileChangedForm::ColumnLeft(int column) const {
    // Columns 1 (Change) to 5 (Ignore), placed from the panel's right edge.
    const int panelWidth = FilesArea->ClientWidth() - 2 * fw::ScaleX(kMargin);
    const int choices = panelWidth - 4 * fw::ScaleX(kChoiceColumn);
    if (column == 1)
        return choices - fw::ScaleX(kChangeColumn);
    return choices + (column - 2) * fw::ScaleX(kChoiceColumn);
}

void TFileChangedForm::PlaceRow(SRowView& view, int index) {
    const int margin = fw::ScaleX(kMargin);
    const int width = FilesArea->ClientWidth() - 2 * margin;
    // The scroll position is subtracted because child bounds are given in view coordinates. For
    // example, row 2 at 96 dpi with no scrolling has top = 32 + 48 = 80.
    const int top = fw::ScaleY(kFirstRowTop + kRowHeight * index) - FilesArea->VertScrollPosition();
    const int height = fw::ScaleY(kRowHeight);
    view.Panel->SetBounds(margin, top, width, height);
    const int textTop = fw::ScaleY(5);
    const int textHeight = fw::ScaleY(15);
    // The name label stops 4 pixels short of the Change column, and its width never goes below 0.
    view.NameLabel->SetBounds(0, textTop, std::max(ColumnLeft(1) - fw::ScaleX(4), 0), textHeight);
    view.ChangeLabel->SetBounds(ColumnLeft(1), textTop, fw::ScaleX(kChangeColumn), textHeight);
    const int radio = fw::ScaleX(kRadioSize);
    for (int c = 0; c < 4; ++c) {
        // Each radio button is centred in its column: (46 − 14) / 2 = 16 pixels in at 96 dpi.
        view.Choices[c]->SetBounds(ColumnLeft(c + 2) + (fw::ScaleX(kChoiceColumn) - radio) / 2,
                                   (height - fw::ScaleY(kRadioSize)) / 2, radio,
                                   fw::ScaleY(kRadioSize));
        // The tag holds the row's current index for ChoiceClick and is written again on every
        // layout.
        view.Choices[c]->SetTag(index);
    }
}

void TFileChangedForm::LayoutRows() {
    for (size_t i = 0; i < views.size(); ++i)
        PlaceRow(views[i], static_cast<int>(i));
}

fw::TRadioButton* TFileChangedForm::CheckedChoice(int row) const {
    // at() throws when the row index is out of range; the method returns null when none of the
    // row's choices is checked.
    for (fw::TRadioButton* choice : views.at(static_cast<size_t>(row)).Choices)
        if (choice->Checked())
            return choice;
    return nullptr;
}

void TFileChangedForm::ChoiceClick(fw::TObject* sender) {
    // Checks made by ShowRow also fire OnClick, and this flag filters them out.
    if (showing)
        return;
    fw::TRadioButton* choice = static_cast<fw::TRadioButton*>(sender);
    const int row = choice->Tag();
    if (row < 0 || static_cast<size_t>(row) >= views.size())
        return;
    // A choice's index in Choices is the action it stands for.
    for (int c = 0; c < 4; ++c)
        if (views[static_cast<size_t>(row)].Choices[c] == choice)
            model.Choose(row, static_cast<EFileChangeAction>(c));
}

// --- Showing and closing --------------------------------------------------------

void TFileChangedForm::ShowOrFocus() {
    // A closed form is waiting to be freed and is not shown again.
    if (closed)
        return;
    if (!Visible()) {
        // The first choice has the focus: a stray Enter or Space applies
        // nothing.
        if (!views.empty())
            SetActiveControl(CheckedChoice(0));
        Show();
    }
    // The window comes to the front whether it was just shown or was already visible.
    SetForegroundWindow(Handle());
}

void TFileChangedForm::CloseDialog() {
    if (closed)
        return;
    programClose = true;
    // The flag is reset even when Close throws, so that later closes by the user are still
    // refused.
    try {
        Close();
    } catch (...) {
        programClose = false;
        throw;
    }
    programClose = false;
}

void TFileChangedForm::FormCloseQuery(fw::TObject*, bool& canClose) {
    // Every close that CloseDialog did not start is refused.
    canClose = programClose;
}

void TFileChangedForm::FormClose(fw::TObject*, fw::TCloseAction& action) {
    // caFree frees the form once the close is handled. closed makes ShowOrFocus and CloseDialog do
    // nothing from then on.
    action = fw::caFree;
    closed = true;
    if (App)
        App->FileChangedFormDestroyed(this);
}

void TFileChangedForm::Dispatch(fw::TMessage& message) {
    if (message.Msg == WM_QUERYENDSESSION) {
        // Logging off: the documents ask for themselves.
        message.Result = TRUE;
        return;
    }
    fw::TForm::Dispatch(message);
}

// --- Buttons and keys ---------------------------------------------------------

void TFileChangedForm::OkBtnClick(fw::TObject*) {
    bool pluginChanged = false;
    int rowsAtOk = 0;
    // Ok fills pluginChanged and rowsAtOk; a Cancelled result returns before anything else
    // happens.
    const CFileChangedModel::EOkResult result = model.Ok(pluginChanged, rowsAtOk);
    if (result == CFileChangedModel::EOkResult::Cancelled)
        return;
    if (pluginChanged)
        fw::Application().MessageBox(CFileChangedModel::PluginChangedMessage(rowsAtOk),
                                     qb::Names().BoxCaption, MB_ICONEXCLAMATION);
    // Closing the last document may have closed the dialog meanwhile.
    if (closed)
        return;
    // The Close result keeps the rows in step, then posts the close to the application, so that it
    // runs after this handler has returned.
    if (result == CFileChangedModel::EOkResult::Close) {
        SyncRows();
        App->PostMessage(WM_CLOSE_FILE_CHANGED_FORM, 0, 0);
        return;
    }
    SyncRows();
    // The dialog stays open, and the focus goes back to the first row's checked choice.
    if (!views.empty())
        if (fw::TRadioButton* choice = CheckedChoice(0))
            choice->SetFocus();
}

void TFileChangedForm::HelpBtnClick(fw::TObject*) {
    const std::wstring exe = fw::Application().ExeName();
    // The directory keeps its trailing separator. With no separator at all, npos + 1 wraps to 0
    // and the directory is empty.
    const std::wstring directory = exe.substr(0, exe.find_last_of(L"\\/:") + 1);
    const std::wstring parameters =
        L"mk:@MSITStore:" + directory + L"Quillbox.chm::/Files/Quillbox_FileChange.html";
    HINSTANCE result = HelpStarter(parameters, directory);
    // A result of 32 or less is treated as an error.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        fw::Application().MessageBox("Unable to display help.", "Quillbox", MB_ICONEXCLAMATION);
}

void TFileChangedForm::FormKeyDown(fw::TObject*, WORD& key, fw::TShiftState shift) {
    if (key == VK_F5) {
        // Only F5 without Shift, Ctrl or Alt refreshes the rows, but key is set to 0 for every F5.
        if ((shift & (fw::ssShift | fw::ssCtrl | fw::ssAlt)) == 0) {
            model.RefreshRows();
            SyncRows();
        }
        key = 0;
    }
}

void TFileChangedForm::FormResize(fw::TObject*) {
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const int margin = fw::ScaleX(kMargin);
    const int labelTop = fw::ScaleY(kLabelTop);
    const int buttonWidth = fw::ScaleX(kButtonWidth);
    const int buttonHeight = fw::ScaleY(kButtonHeight);
    // For example, at 96 dpi with a client height of 360: the buttons sit at 327, Label7 is 36
    // high, and FilesArea is 327 − 8 − 48 = 271 high.
    const int buttonTop = ch - fw::ScaleY(kMargin) - buttonHeight;
    Label7->SetBounds(margin, fw::ScaleY(kMargin), std::max(cw - 2 * margin, 0),
                      labelTop - 2 * fw::ScaleY(kMargin) + fw::ScaleY(4));
    // The wrapped text is laid out again at the new width.
    Label7->Invalidate();
    FilesArea->SetBounds(margin, labelTop, std::max(cw - 2 * margin, 0),
                         std::max(buttonTop - fw::ScaleY(kMargin) - labelTop, 0));
    HelpBtn->SetBounds(cw - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    // OK sits left of Help, one margin apart.
    OkBtn->SetBounds(cw - 2 * margin - 2 * buttonWidth, buttonTop, buttonWidth, buttonHeight);
    LayoutFilesArea();
}

void TFileChangedForm::LayoutFilesArea() {
    const int margin = fw::ScaleX(kMargin);
    // The headers move with the scroll position, so they scroll away with the rows.
    const int headerTop = fw::ScaleY(12) - FilesArea->VertScrollPosition();
    const int headerHeight = fw::ScaleY(15);
    Headers[0]->SetBounds(margin, headerTop, Headers[0]->Width(), headerHeight);
    // The margin is added because ColumnLeft measures from the row panel, and the panels start one
    // margin in.
    Headers[1]->SetBounds(margin + ColumnLeft(1), headerTop, Headers[1]->Width(), headerHeight);
    for (int i = 2; i < 6; ++i)
        Headers[i]->SetBounds(margin + ColumnLeft(i), headerTop, fw::ScaleX(kChoiceColumn),
                              headerHeight);
    LayoutRows();
}
