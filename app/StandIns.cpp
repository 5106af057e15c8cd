// Stand-ins for the parts other sides deliver (see StandIns.h), kept in this
// one file so each side deletes its own when the real code arrives:
// - the dialogs: a plain open dialog, Options only re-applies F5, a plain
//   file-changed form.
#include "app/StandIns.h"

#include "app/AppStrings.h"
#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/forms/TForm1.h"
#include "app/forms/TWelcomeForm.h"
#include "app/logic/PathText.h"
#include "app/textfile/LoadExceptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "framework/MenuItem.h"
#include "framework/SaveDialog.h"

#include <commdlg.h>

#include <string>
#include <vector>

// --- Dialogs ----------------------------------------------------------------

void CQBApp::ShowOptions() {
    for (int32_t i = 0; i < Documents._GetCount(); ++i)
        Documents[i]->Form->ApplyF5Shortcut();
}

bool CQBApp::ApplyFileChangeActions(const tlib::TStringMap<int>& actions) {
    PluginHandler->BeginBatch();
    bool changed = false;
    tlib::TArray<tlib::TString> keys = actions.GetKeys();
    for (int32_t i = 0; i < keys._GetCount(); ++i) {
        if (DocumentPaths.HasKey(keys[i]) &&
            DocumentPaths[keys[i]]->ApplyFileChangeAction(actions[keys[i]]))
            changed = true;
    }
    PluginHandler->EndBatch();
    if (changed)
        NotifyPluginsChanged();
    return changed;
}

bool CAdvOpenDialog::Execute() {
    wchar_t name[MAX_PATH] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner && owner->HandleAllocated() ? owner->Handle() : nullptr;
    ofn.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn))
        return false;
    path = qb::ToTString(name);
    return true;
}

TFileChangedForm::TFileChangedForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Quillbox");
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poScreenCenter);
    SetClientSize(360, 160);
    lines = new fw::TLabel(this);
    lines->SetParent(this);
    lines->SetAutoSize(false);
    lines->SetBounds(12, 12, 336, 100);
    okButton = new fw::TButton(this);
    okButton->SetParent(this);
    okButton->SetText("OK");
    okButton->SetDefault(true);
    okButton->SetBounds(272, 124, 75, 25);
    okButton->OnClick = fw::Bind(this, &TFileChangedForm::OkClick);
}

void TFileChangedForm::Rebuild() {
    std::string text;
    for (const SRow& row : rows) {
        const bool exists = GetFileAttributesW(row.Path.GetData()) != INVALID_FILE_ATTRIBUTES;
        text += qb::WideToAnsiString(FileNamePart(row.Path)) +
                (exists ? " - Modified" : " - Deleted") + "\r\n";
    }
    lines->SetText(text);
}

void TFileChangedForm::AddFile(const tlib::TString& path, bool unsaved) {
    for (SRow& row : rows) {
        if (UpperCasePath(row.Path) == UpperCasePath(path)) {
            row.Unsaved = unsaved;
            Rebuild();
            return;
        }
    }
    rows.push_back(SRow{path, unsaved});
    Rebuild();
}

bool TFileChangedForm::RemoveFile(const tlib::TString& path) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (UpperCasePath(rows[i].Path) == UpperCasePath(path)) {
            rows.erase(rows.begin() + static_cast<long>(i));
            break;
        }
    }
    if (!rows.empty()) {
        Rebuild();
        return false;
    }
    CloseDialog();
    return true;
}

void TFileChangedForm::ShowOrFocus() {
    if (!Visible())
        Show();
    SetForegroundWindow(Handle());
}

void TFileChangedForm::CloseDialog() {
    Release();
}

void TFileChangedForm::OkClick(fw::TObject*) {
    tlib::TStringMap<int> actions;
    for (const SRow& row : rows) {
        const bool exists = GetFileAttributesW(row.Path.GetData()) != INVALID_FILE_ATTRIBUTES;
        int action = row.Unsaved ? fcaDetach : exists ? fcaReload : fcaClose;
        actions.Set(UpperCasePath(row.Path), action);
    }
    rows.clear();
    Hide();
    App->PostMessage(WM_CLOSE_FILE_CHANGED_FORM, 0, 0);
    App->ApplyFileChangeActions(actions);
}
