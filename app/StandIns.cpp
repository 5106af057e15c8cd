// Stand-ins for the parts other sides deliver (see StandIns.h), kept in this
// one file so each side deletes its own when the real code arrives:
// - files in and out: loading reads the bytes as code page 1252 (CR LF and
//   lone CR become LF, a final LF is added), saving writes code page 1252
//   with the checked newline through a temporary file put in place;
// - the save bracket of the application (BeginSave ... GetSaveHandler);
// - the plug-in host: a null handler, a hidden manager form, a Plug-ins menu
//   holding only "Manage Plug-ins".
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

// --- Files in and out -------------------------------------------------------

bool TForm1::LoadFile(bool) {
    // Reads the whole file into memory, turns each newline into LF, and sets the charset, newline
    // and trailing-newline menu items to match. SaveFile reads those items back.
    const tlib::TString path = Document->Path;
    // Sharing both read and write lets the file be opened while another program still holds it
    // open for writing.
    HANDLE file = CreateFileW(path.GetData(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw TFileLoadException("TForm1::LoadFile() - File not found",
                                 TFileLoadException::NotFound);
    std::string bytes;
    LARGE_INTEGER size;
    // A file must be under 256 << 20 = 268435456 bytes (256 MiB). If the size query fails, the
    // read is skipped and this is reported as TooLarge too.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart < (256 << 20);
    if (read) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file needs no ReadFile call. Otherwise a short read counts as a failure.
        read = bytes.empty() ||
               (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                got == bytes.size());
    }
    CloseHandle(file);
    if (!read)
        throw TFileLoadException("TForm1::LoadFile() - File too large",
                                 TFileLoadException::TooLarge);
    std::wstring raw = qb::ToWide(qb::AnsiToTString(bytes));
    std::wstring text;
    text.reserve(raw.size() + 1);
    // Newline code, set by the first newline found: 1 is LF, 2 is CR LF, 3 is a lone CR, and 0
    // means none was found. SaveFile uses the same codes. For example, "a\r\nb\nc" gives 2 and the
    // text "a\nb\nc".
    int newline = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == L'\r') {
            // A CR followed by LF is one newline. Skipping the LF keeps it from being counted a
            // second time.
            const bool pair = i + 1 < raw.size() && raw[i + 1] == L'\n';
            if (!newline)
                newline = pair ? 2 : 3;
            if (pair)
                ++i;
            text += L'\n';
        } else {
            if (raw[i] == L'\n' && !newline)
                newline = 1;
            text += raw[i];
        }
    }
    // This is checked before the LF is added, so the menu item shows whether the file itself ended
    // with a newline. The buffer always ends with LF.
    const bool trailing = !text.empty() && text.back() == L'\n';
    if (!text.empty() && !trailing)
        text += L'\n';
    Inkwell->SetBuffer(text.c_str(), static_cast<int>(text.size()));
    Inkwell->ResetChanged();
    ANSICharsetItem->SetChecked(true);
    (newline == 2   ? WindowsNewlinesItem
     : newline == 3 ? MacNewlinesItem
                    : UnixNewlinesItem)
        ->SetChecked(true);
    TrailingNewlineItem->SetChecked(trailing);
    return false;
}

// Only load failures are caught, and any kind other than NotFound is reported as "Invalid file
// format". The title and caption are refreshed whether or not the reload worked.
void TForm1::ReloadFile(bool mayAsk) {
    try {
        LoadFile(mayAsk);
    } catch (TFileLoadException& e) {
        CQBApp::ShowBox(std::string("Failed to reload file: ") +
                            (e.Kind() == TFileLoadException::NotFound ? "File not found"
                                                                      : "Invalid file format") +
                            ".",
                        MB_ICONWARNING);
    }
    UpdateTitle();
    UpdateCaption();
}

void TForm1::ReloadFileItemClick(fw::TObject*) {
    Document->Reload(true);
}

tlib::TString TForm1::GetStoredFileName(const tlib::TString& path) {
    return path;
}

tlib::TString TForm1::GetTimeDateStamp() {
    // The buffers start empty, so a failed format call adds an empty part instead of garbage.
    wchar_t time[128] = L"", date[128] = L"";
    // A null time means the current local time, formatted for the user's locale; the result is
    // time, a space, then the short date.
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
    return qb::ToTString(std::wstring(time) + L" " + date);
}

void TForm1::TimeDateItemClick(fw::TObject*) {
    Inkwell->Write(GetTimeDateStamp(), false);
}

// Writes the buffer with the checked newline style into "<path>.qbsave", flushes it, then moves it
// over the target. A failure leaves the target untouched and deletes the temporary file.
bool TForm1::SaveFile() {
    const int newline = WindowsNewlinesItem->Checked() ? 2 : MacNewlinesItem->Checked() ? 3 : 1;
    const bool finalNewline = TrailingNewlineItem->Checked();
    // BeginSave runs outside the try block, so if it throws, EndSave is never called.
    App->BeginSave(Document, 1, newline, finalNewline);
    const std::wstring target = qb::ToWide(Document->Path);
    const std::wstring temporary = target + L".qbsave";
    try {
        std::wstring text(Inkwell->GetText(), static_cast<size_t>(Inkwell->GetTextLength()));
        // The buffer always ends with LF (LoadFile adds one), so that LF is dropped when no final
        // newline is wanted.
        if (!finalNewline && !text.empty() && text.back() == L'\n')
            text.pop_back();
        std::wstring out;
        for (wchar_t c : text)
            out += c == L'\n' ? (newline == 2   ? L"\r\n"
                                 : newline == 3 ? L"\r"
                                                : L"\n")
                              : std::wstring(1, c);
        std::string bytes = qb::WideToAnsiString(qb::ToTString(out));
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw fw::Exception("Unable to create file");
        DWORD written = 0;
        bool ok = (bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                              &written, nullptr)) &&
                  written == bytes.size() && FlushFileBuffers(file);
        // The handle is always closed, even when the write already failed, and a failed close also
        // fails the save.
        ok = CloseHandle(file) && ok;
        if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(temporary.c_str());
            throw fw::Exception("Write failed");
        }
    } catch (...) {
        // Any exception at all ends the save bracket as failed before the box is shown, so the
        // application is never left marked as saving.
        App->EndSave(true);
        fw::Application().MessageBox("Failed to save document.", fw::Application().Title(),
                                     MB_ICONWARNING);
        return false;
    }
    App->EndSave(false);
    // The changed flag is reset only after a successful save.
    Inkwell->ResetChanged();
    return true;
}

bool TForm1::Save() {
    if (!Document->HasPath())
        return SaveAs();
    return SaveFile();
}

bool TForm1::SaveAs() {
    SaveDialog->SetFileName(qb::ToWide(Document->Path));
    for (;;) {
        if (!SaveDialog->Execute())
            return false;
        // SetPath returns true when another open document already has this path. The dialog is
        // then shown again until the user picks a free path or cancels.
        if (Document->SetPath(qb::ToTString(SaveDialog->FileName()))) {
            CQBApp::ShowBox("A document with this path is already open. Please select another "
                            "path.",
                            MB_ICONWARNING);
            continue;
        }
        UpdateTitle();
        const bool saved = SaveFile();
        // The path is added to the recent list whatever SaveFile returned.
        App->AddRecentDocument(Document->Path);
        return saved;
    }
}

void TForm1::SaveItemClick(fw::TObject*) {
    Save();
}

void TForm1::SaveAsItemClick(fw::TObject*) {
    SaveAs();
}

void TForm1::NewItemClick(fw::TObject*) {
    App->ShowNewDocument();
}

void TForm1::OpenItemClick(fw::TObject*) {
    App->OpenDocumentDialog(false);
}

void TForm1::QuitItemClick(fw::TObject*) {
    Close();
}

// Only one document can be saving at a time. SavingDocument records which one, until EndSave.
void CQBApp::BeginSave(CDocument* document, int, int, bool) {
    if (SavingDocument)
        throw fw::Exception("Document already saving");
    document->BeginSave();
    SavingDocument = document;
}

void CQBApp::EndSave(bool failed) {
    if (!SavingDocument)
        throw fw::Exception("Document not saving");
    CDocument* document = SavingDocument;
    // The field is cleared before the document is told, so the application no longer counts as
    // saving even if document->EndSave throws.
    SavingDocument = nullptr;
    document->EndSave(failed);
}

// Every call throws, so no save handler is ever registered.
void CQBApp::AddSaveHandler(ISaveHandler*) {
    throw fw::Exception("Document not saving");
}

void CQBApp::RemoveSaveHandler(ISaveHandler*) {
    throw fw::Exception("Invalid save handler");
}

// --- Plug-in host -----------------------------------------------------------

TPluginManagerForm* PluginManagerForm = nullptr;

// The form is created hidden; it is not shown from this file.
TPluginManagerForm::TPluginManagerForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Plug-in Manager");
}

void TForm1::UpdatePluginsMenu() {}

void CQBApp::PluginMessage(UINT, WPARAM, LPARAM) {}
