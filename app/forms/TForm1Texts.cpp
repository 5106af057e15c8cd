// What the document window shows about its document: the name in the
// caption with the "*" of unsaved changes, the cursor position in the status
// bar, the undo items, the F5 short-cut, the Open Recent submenu and the
// formats a new document starts with.
#include "app/forms/TForm1.h"

#include "app/AppNames.h"
#include "app/AppStrings.h"
#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/DocumentNameQuery.h"
#include "app/DocumentTexts.h"
#include "app/forms/CModalScope.h"
#include "app/logic/CRecentDocument.h"
#include "app/logic/CRegistryOptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/MenuItem.h"
#include "framework/StatusBar.h"

void TForm1::UpdateTitle() {
    SetDocumentName(qb::DocumentNameOf(Document ? Document->Path : tlib::TString()));
    ReloadFileItem->SetEnabled(Document && Document->HasPath());
}

void TForm1::SetDocumentName(const std::string& name) {
    DocumentName = name;
    UpdateCaption();
}

void TForm1::UpdateCaption() {
    SetText(
        qb::DocumentCaption(DocumentName, Inkwell->GetTextChanged(), qb::Names().CaptionSuffix));
}

// The answer goes only to a window of another process: one of this
// process's own (the application window takes WM_COPYDATA as a hand-off)
// never gets the name as a record. The asker may be gone or hung: the
// answer waits at most DocumentNameAnswerMs and runs nothing meanwhile.
void TForm1::AnswerDocumentName(fw::TMessage& message) {
    message.Result = 0;
    HWND asker = reinterpret_cast<HWND>(message.WParam);
    DWORD askerProcess = 0;
    if (!IsWindow(asker) || !GetWindowThreadProcessId(asker, &askerProcess) ||
        askerProcess == GetCurrentProcessId())
        return;
    std::wstring name = qb::DocumentWrittenNameOf(Document ? Document->Path : tlib::TString());
    if (name.size() > qb::MaxDocumentNameUnits)
        return;
    COPYDATASTRUCT data = {};
    data.dwData = static_cast<ULONG_PTR>(message.LParam);
    data.cbData = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    data.lpData = &name[0];
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()),
                            reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            qb::DocumentNameAnswerMs, &ignored))
        message.Result = 1;
}

void TForm1::InkwellCursorMove(fw::TObject*, int line, int character, int column) {
    StatusBar->SetPanelText(0, qb::CursorStatusText(line, character, column));
}

void TForm1::InkwellChangedChange(fw::TObject*, bool, bool) {
    UpdateCaption();
}

void TForm1::InkwellUndoStateChange(fw::TObject*, bool canUndo, bool canRedo) {
    UndoItem->SetEnabled(canUndo);
    RedoItem->SetEnabled(canRedo);
    ClearUndoBuffersItem->SetEnabled(canUndo || canRedo);
}

void TForm1::ApplyF5Shortcut() {
    ReloadFileItem->SetShortCut(0);
    TimeDateItem->SetShortCut(0);
    switch (App->GetRegistryOptions()->ReadF5Function()) {
    case 1:
        ReloadFileItem->SetShortCut(VK_F5);
        break;
    case 2:
        TimeDateItem->SetShortCut(VK_F5);
        break;
    default:
        break;
    }
}

void TForm1::UpdateRecentMenu() {
    OpenRecentMenu->Clear();
    const tlib::TArray<CRecentDocument>& recent = App->GetRecentDocuments();
    for (int32_t i = 0; i < recent._GetCount(); ++i) {
        fw::TMenuItem* item = new fw::TMenuItem(OpenRecentMenu);
        item->SetCaption(qb::RecentItemCaption(i, qb::WideToAnsiString(recent[i].Name)));
        item->SetHint(qb::WideToAnsiString(recent[i].Path));
        item->SetTag(i);
        item->OnClick = CModalScope::Command(this, &TForm1::RecentItemClick);
        OpenRecentMenu->Add(item);
    }
    OpenRecentMenu->SetEnabled(recent._GetCount() > 0);
    if (recent._GetCount() == 0) {
        fw::TMenuItem* empty = new fw::TMenuItem(OpenRecentMenu);
        empty->SetCaption("Empty");
        OpenRecentMenu->Add(empty);
    }
}

void TForm1::RecentItemClick(fw::TObject* sender) {
    App->OpenRecentDocument(static_cast<fw::TMenuItem*>(sender)->Tag(), false);
}

void TForm1::ApplyNewDocumentFormats() {
    CRegistryOptions* options = App->GetRegistryOptions();
    fw::TMenuItem* encodings[] = {ANSICharsetItem, UTF_16CharsetItem, UTF_16_BECharsetItem,
                                  UTF_8CharsetItem};
    fw::TMenuItem* newlines[] = {UnixNewlinesItem, WindowsNewlinesItem, MacNewlinesItem};
    encodings[options->ReadDefaultCharEncoding()]->SetChecked(true);
    newlines[options->ReadDefaultNewline()]->SetChecked(true);
    TrailingNewlineItem->SetChecked(options->ReadDefaultTrailingNewline());
}
