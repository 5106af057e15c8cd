// The document window's commands that act on the editor or the window: the
// Edit items, the encoding and newline items, Options, Help, and the window
// side of the file-changed actions.
#include "app/forms/TForm1.h"

#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/AppStrings.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/MenuItem.h"

#include <shellapi.h>

#include <string>

namespace {

// Nothing changes a document while it is saved: the editor is blocked, and
// the commands that reach its text or its format past the block do nothing.
bool IsSaving(const CDocument* document) {
    return document && document->IsSaving();
}

} // namespace

void TForm1::UndoItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->Undo();
}

void TForm1::RedoItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->Redo();
}

void TForm1::CutItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->Cut();
}

void TForm1::CopyItemClick(fw::TObject*) {
    Inkwell->CopySelection();
}

void TForm1::PasteItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->Paste(false);
}

void TForm1::DeleteItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->RemoveSelectedText();
}

void TForm1::SelectAllItemClick(fw::TObject*) {
    Inkwell->SelectAll();
}

void TForm1::SearchItemClick(fw::TObject*) {
    Inkwell->ToggleSearchMode();
}

void TForm1::GotoLineItemClick(fw::TObject*) {
    Inkwell->ToggleGotoLineMode();
}

void TForm1::ClearUndoBuffersItemClick(fw::TObject*) {
    if (IsSaving(Document))
        return;
    Inkwell->ClearUndoBuffers();
}

// A format item that is already checked changes nothing; another one is
// checked (its radio group follows) and the document counts as changed.
void TForm1::CheckFormatItem(fw::TMenuItem* item) {
    if (item->Checked() || IsSaving(Document))
        return;
    item->SetChecked(true);
    Inkwell->SetChanged();
}

void TForm1::ANSICharsetItemClick(fw::TObject*) {
    CheckFormatItem(ANSICharsetItem);
}

void TForm1::UTF_16CharsetItemClick(fw::TObject*) {
    CheckFormatItem(UTF_16CharsetItem);
}

void TForm1::UTF_16_BECharsetItemClick(fw::TObject*) {
    CheckFormatItem(UTF_16_BECharsetItem);
}

void TForm1::UTF_8CharsetItemClick(fw::TObject*) {
    CheckFormatItem(UTF_8CharsetItem);
}

void TForm1::UnixNewlinesItemClick(fw::TObject*) {
    CheckFormatItem(UnixNewlinesItem);
}

void TForm1::WindowsNewlinesItemClick(fw::TObject*) {
    CheckFormatItem(WindowsNewlinesItem);
}

void TForm1::MacNewlinesItemClick(fw::TObject*) {
    CheckFormatItem(MacNewlinesItem);
}

// The item checks and unchecks itself on the click; here only the change.
void TForm1::TrailingNewlineItemClick(fw::TObject*) {
    if (IsSaving(Document)) {
        TrailingNewlineItem->SetChecked(!TrailingNewlineItem->Checked());
        return;
    }
    Inkwell->SetChanged();
}

void TForm1::OptionsItemClick(fw::TObject*) {
    App->ShowOptions();
}

namespace {
// Starts the HTML Help viewer; tests replace it.
HINSTANCE DefaultHelpStarter(const std::wstring& parameters, const std::wstring& directory) {
    // The viewer starts even when the help file is missing and then shows
    // nothing at all: without the file the caller says that help is missing.
    static const std::wstring prefix = L"mk:@MSITStore:";
    const size_t end = parameters.find(L"::", prefix.size());
    if (parameters.compare(0, prefix.size(), prefix) == 0 && end != std::wstring::npos) {
        const std::wstring file = parameters.substr(prefix.size(), end - prefix.size());
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
            return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(ERROR_FILE_NOT_FOUND));
    }
    return ShellExecuteW(nullptr, L"open", L"hh.exe", parameters.c_str(), directory.c_str(),
                         SW_SHOWDEFAULT);
}
} // namespace

THelpStarter HelpStarter = DefaultHelpStarter;

void TForm1::HelpContentsItemClick(fw::TObject*) {
    std::wstring exe = fw::Application().ExeName();
    std::wstring directory = exe.substr(0, exe.find_last_of(L"\\/:") + 1);
    std::wstring parameters = L"mk:@MSITStore:" + directory + L"Quillbox.chm::/Files/Contents.html";
    HINSTANCE result = HelpStarter(parameters, directory);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        fw::Application().MessageBox("Unable to display help.", "Quillbox", MB_ICONEXCLAMATION);
}

void TForm1::DetachFromFile() {
    if (Inkwell->GetTextLength() == 0)
        Inkwell->ResetChanged();
    else
        Inkwell->SetChanged();
    UpdateTitle();
}

void TForm1::CloseWithoutSaving() {
    SkipSavePrompt = true;
    RemoveFromFileChangedForm = false;
    Close();
}

void TForm1::MarkChanged() {
    Inkwell->SetChanged();
}
