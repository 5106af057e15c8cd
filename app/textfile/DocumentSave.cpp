/*
 * Saves a document through its plug-in pipeline into a temporary CAtomicFile that replaces the
 * target only on Commit, and turns each way of failing into the message shown to the user.
 * SaveDocumentFile refuses a path that is not a file before any save state exists, then opens a
 * CSaveScope, runs the save handlers into the file's sink, finishes the format filter and commits.
 * Any failure releases the file, ends the scope as failed and shows one message. After a commit
 * the save counts as done even when the ending steps throw.
 */
#include "app/textfile/DocumentSave.h"

#include "app/textfile/CSaveRefusal.h"
#include "app/textfile/CTextFormatFilter.h"
#include "app/textfile/PathKind.h"
#include "app/textfile/SavePump.h"
#include "base/CAtomicFile.h"
#include "base/TException.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>

namespace {

const char kFailed[] = "Failed to save document.";

// A file that could be written in place: it exists, and it is neither a
// folder nor read-only.
bool IsWritableFile(Codex::IFileApi& api, const tlib::TString& path) {
    DWORD attributes = api.GetAttributes(path.GetData());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// The temporary file for the save; null when none can be made.
std::unique_ptr<Codex::CAtomicFile> MakeFile(const SDocumentSave& save) {
    using Codex::CAtomicFile;
    Codex::IFileApi& api = Codex::IFileApi::Resolve(save.api);
    try {
        return std::unique_ptr<CAtomicFile>(
            new CAtomicFile(save.path, &api, CAtomicFile::EPlacement::ReplaceOrCopy));
    } catch (const tlib::TException&) {
    }
    // When the file cannot be placed as a replacement, an existing writable target is still saved
    // by copying over it, with the temporary staged in the fallback folder or in the user's
    // temporary folder.
    if (!IsWritableFile(api, save.path))
        return nullptr;
    tlib::TString folder =
        save.fallbackFolder.IsEmpty() ? UserTemporaryFolder() : save.fallbackFolder;
    try {
        return std::unique_ptr<CAtomicFile>(
            new CAtomicFile(save.path, &api, CAtomicFile::EPlacement::Copy, folder));
    } catch (const tlib::TException&) {
        return nullptr;
    }
}

// The system's text for a Win32 error ("Disk full."), without its line end;
// empty for none.
std::string SystemErrorText(DWORD error) {
    if (error == 0)
        return std::string();
    wchar_t text[512] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, 512, nullptr);
    // Strips the line end and trailing spaces that the system text carries; a text made only of
    // these falls back to the error number.
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' '))
        n--;
    if (n == 0)
        return "Error " + std::to_string(error) + ".";
    return fw::WideToAnsi(std::wstring(text, n));
}

std::string Quoted(const tlib::TString& path) {
    return "\"" + fw::WideToAnsi(path.GetData()) + "\"";
}

} // namespace

std::string LookAlikeRefusal(const tlib::TString& target, std::vector<tlib::TString> lookAlikes) {
    // In a fixed order: which one the system would have opened does not
    // matter to the reader, as none was touched.
    std::sort(lookAlikes.begin(), lookAlikes.end(),
              [](const tlib::TString& a, const tlib::TString& b) {
                  return wcscmp(a.GetData(), b.GetData()) < 0;
              });
    std::string text = "Failed to save document: " + Quoted(target) + " cannot be created beside ";
    // Names are joined as a list: three give "a", "b" and "c", with "and" before the last and
    // commas elsewhere.
    for (size_t i = 0; i < lookAlikes.size(); ++i) {
        if (i > 0)
            text += i + 1 == lookAlikes.size() ? " and " : ", ";
        text += Quoted(lookAlikes[i]);
    }
    if (lookAlikes.size() == 1)
        return text + ", whose name differs only in letter case; that file was left as it is.";
    return text + ", whose names differ only in letter case; those files were left as they are.";
}

tlib::TString UserTemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    // GetTempPathW returns the length without its NUL when the path fits and the size it needs
    // when it does not, so a result over MAX_PATH, like 0, gives an empty folder.
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH)
        return tlib::TString();
    return tlib::TString(n, folder);
}

bool SaveDocumentFile(const SDocumentSave& save) {
    // A second save while one is running is the caller's error, so it is thrown rather than shown.
    if (save.pipeline->IsSaving())
        throw fw::Exception("Document already saving");
    // Before the save state: no plug-in is asked, nothing is written.
    const EPathKind kind = PathKindOf(save.path);
    if (IsNotAFile(kind)) {
        save.box->ShowSaveFailure("Failed to save document: " + NotAFileText(save.path, kind) +
                                  ".");
        return false;
    }
    std::unique_ptr<CSaveScope> scope;
    try {
        scope.reset(new CSaveScope(save.pipeline->BeginSave(save.document, save.format)));
    } catch (const CSaveRefusal& refusal) {
        save.box->ShowSaveFailure(refusal.Message());
        return false;
    } catch (...) {
        save.box->ShowSaveFailure(kFailed);
        return false;
    }

    std::unique_ptr<Codex::CAtomicFile> file;
    // The generic message stands unless a later step finds a more precise one.
    std::string failure = kFailed;
    try {
        file = MakeFile(save);
        if (!file) {
            failure = "Failed to save document: Unable to create file.";
            throw fw::Exception(failure);
        }
        ISaveHandler* bad =
            SavePump::Run(save.pipeline->GetSaveHandlers(), save.text, &file->GetSink());
        // Run returns the handler that failed; it is taken out of the pipeline before the save
        // fails.
        if (bad) {
            save.pipeline->RemoveSaveHandler(bad);
            throw fw::Exception("Save handler failed");
        }
        // Throws when the text ended inside a surrogate pair, so such a text never reaches Commit.
        save.pipeline->GetTextFormatFilter()->Finish();
        file->Commit();
    } catch (...) {
        // Only one cause is named, in this order of precedence: a target name now taken, then
        // look-alike names, then the system's error appended to the generic message.
        if (file && file->IsNameTaken())
            failure = "Failed to save document: " + Quoted(file->GetTarget()) +
                      " now names another file, which was left as it is.";
        else if (file && !file->GetLookAlikes().empty())
            failure = LookAlikeRefusal(file->GetTarget(), file->GetLookAlikes());
        else if (file && file->GetFailureError() && failure == kFailed)
            // What the system said about the file (a full disk included).
            failure += "\r\n" + SystemErrorText(file->GetFailureError());
        if (file && file->IsTemporaryKept()) {
            failure += "\r\nThe saved text was kept in \"" +
                       fw::WideToAnsi(file->GetTemporaryPath().GetData()) + "\".";
        }
        // The temporary file goes before the watch resumes.
        file.reset();
        try {
            // An error while ending is dropped, so the failure message is still shown.
            scope->End(true);
        } catch (...) {
        }
        save.box->ShowSaveFailure(failure);
        return false;
    }
    file.reset();
    // The file is in place: the save succeeded, whatever ending it reports.
    try {
        if (save.written)
            save.written();
        scope->End(false);
    } catch (const fw::Exception& e) {
        save.box->ShowSaveFailure(e.Message());
    } catch (const tlib::TException& e) {
        save.box->ShowSaveFailure(fw::WideToAnsi(e.GetMessage()));
    } catch (...) {
    }
    return true;
}
