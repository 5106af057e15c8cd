// The roads of a file into the program: the command line of a start or a
// hand-off, the open dialog, dropped files and (in CQBAppRecent.cpp) the
// recent list. Which file opens here and which goes to the administrator
// build is decided by OpenRouting over the COpenSite below.
#include "app/CQBApp.h"

#include "app/CAdvOpenDialog.h"

#include "app/AppNames.h"
#include "app/AppStrings.h"
#include "app/CDocument.h"
#include "app/DocumentTexts.h"
#include "app/ElevationCheck.h"
#include "app/HandoffAnswer.h"
#include "app/OpenRouting.h"
#include "app/PathTools.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TForm1.h"
#include "app/forms/TWelcomeForm.h"
#include "app/logic/PathText.h"
#include "app/textfile/LoadExceptions.h"
#include "base/IFileApi.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <shellapi.h>

#include <vector>

class CQBApp::COpenSite : public qb::IOpenSite {
public:
    explicit COpenSite(CQBApp& app) : app(app) {}

    bool NeedsElevation(const tlib::TString& path) override { return app.NeedsElevation(path); }
    bool RelaunchElevated(const tlib::TArray<tlib::TString>& paths) override {
        return app.RelaunchElevated(paths);
    }
    bool OpenDocument(const tlib::TString& path, bool& cancelled) override {
        return app.OpenDocument(path, cancelled, 0, 0, 0, 0);
    }
    tlib::TArray<tlib::TString> FindFiles(const tlib::TString& path) override {
        return qb::FindMatchingFiles(path, "CQBApp::ParseCommandLine");
    }
    tlib::TString MakeAbsolute(const tlib::TString& directory, const tlib::TString& path) override {
        return qb::MakeAbsolutePath(directory, path);
    }
    void Warn(const std::string& text) override {
        qb::CHandoffAnswer::NoteFailure(std::wstring(), text);
        CQBApp::ShowBox(text, MB_ICONWARNING);
    }
    void ShowCurrentException() override { fw::Application().HandleException(); }

private:
    CQBApp& app;
};

int CQBApp::ParseCommandLine(const tlib::TString& directory, const tlib::TString& commandLine) {
    tlib::TArray<tlib::TString> arguments;
    if (qb::SplitCommandLine(commandLine, arguments)) {
        const std::string text = "Invalid command line: " + qb::WideToAnsiString(commandLine);
        qb::CHandoffAnswer::NoteFailure(std::wstring(), text);
        ShowBox(text, MB_ICONWARNING);
        return qb::NothingOpened;
    }
    if (arguments._GetCount() < 2)
        return qb::NothingOpened;
    COpenSite site(*this);
    // The administrator build opens every path it is given (the editor hands
    // it several at once); the editor opens its first argument.
    return qb::OpenCommandLine(site, directory, arguments, qb::Names().Admin);
}

namespace {
// Takes a file out of the list of files being opened however the creation
// of its document ends.
template <class TList> struct SOpeningGuard {
    TList& list;
    tlib::TString path;
    ~SOpeningGuard() {
        for (auto i = list.begin(); i != list.end(); ++i) {
            if (i->Path == path) {
                list.erase(i);
                return;
            }
        }
    }
};

void BringToFront(fw::TForm* form) {
    form->Show();
    HWND window = form->Handle();
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}
} // namespace

bool CQBApp::OpenDocument(const tlib::TString& path, bool& cancelled, uint8_t charset,
                          uint8_t newline, uint8_t trailingNewline, uint8_t invalidCharacters) {
    cancelled = false;
    // Every spelling of a file reaches one document: the path in its
    // canonical form, and the file's identity for what the form cannot tell
    // (links, other drive letters for one folder, look-alike names of two
    // files).
    tlib::TString canonical = qb::CanonicalPath(qb::CurrentDirectory(), path);
    // A name whose exact spelling is not on disk, on a folder that tells
    // letter case apart, opens the one file that answers to it, under that
    // file's own spelling: the document's file is the one at its path's
    // exact spelling from then on. Several that answer: none is the one.
    const std::vector<std::wstring> answers =
        Codex::IFileApi::Current().LookAlikesOf(qb::ToWide(canonical).c_str());
    if (answers.size() > 1) {
        const std::string text = qb::SeveralFilesText(canonical, answers);
        qb::CHandoffAnswer::NoteFailure(qb::ToWide(canonical), text);
        ShowBox(text, MB_ICONWARNING);
        return true;
    }
    if (answers.size() == 1)
        canonical = qb::ToTString(answers.front());
    const CFileIdentity file = CFileIdentity::Of(canonical);
    if (IsBeingOpened(canonical, file))
        return false;
    CDocument* document = DocumentOfFile(canonical, file);
    if (!document) {
        OpeningFiles.push_back({canonical, file});
        SOpeningGuard<std::vector<SOpeningFile>> guard{OpeningFiles, canonical};
        try {
            document =
                CreateDocument(canonical, charset, newline, trailingNewline, invalidCharacters);
        } catch (TFileLoadException& e) {
            const std::string text =
                std::string("Failed to open file: ") + qb::LoadFailureText(e) + ".";
            // A second start that handed the file over learns it now, not
            // once the box is answered.
            qb::CHandoffAnswer::NoteFailure(qb::ToWide(canonical), text);
            ShowBox(text, MB_ICONWARNING);
            return true;
        }
        if (!document) {
            cancelled = true;
            return false;
        }
    }
    AddRecentDocument(document->Path);
    BringToFront(document->Form);
    return false;
}

bool CQBApp::IsBeingOpened(const tlib::TString& canonicalPath, const CFileIdentity& file) const {
    for (const SOpeningFile& opening : OpeningFiles) {
        if (CFileIdentity::SameFileAt(canonicalPath, file, opening.Path, opening.File))
            return true;
    }
    return false;
}

void CQBApp::OpenDocumentDialog(bool hideWelcome) {
    CAdvOpenDialog dialog(WelcomeForm ? WelcomeForm->Handle() : nullptr);
    if (!dialog.Execute())
        return;
    const tlib::TString path = dialog.GetPath();
    if (NeedsElevation(path) && RelaunchElevated(path))
        return;
    bool cancelled = false;
    const bool failed = OpenDocument(path, cancelled, dialog.Charset(), dialog.Newline(),
                                     dialog.TrailingNewline(), dialog.InvalidCharacters());
    // Only an opened document takes the welcome window's place: after a
    // failure the program would otherwise show no window at all.
    if (!failed && !cancelled && hideWelcome && WelcomeForm)
        WelcomeForm->Hide();
}

void CQBApp::DropFiles(HDROP drop) {
    tlib::TArray<tlib::TString> files;
    {
        // The drop is released on every path, before anything is opened.
        struct SDropGuard {
            HDROP drop;
            ~SDropGuard() { DragFinish(drop); }
        } guard{drop};
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        std::vector<wchar_t> name;
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            name.assign(length + 1, L'\0');
            DragQueryFileW(drop, i, name.data(), length + 1);
            files.Add(tlib::TString(length, name.data()));
        }
    }
    COpenSite site(*this);
    qb::OpenFiles(site, files);
}

bool CQBApp::NeedsElevation(const tlib::TString& path) {
    if (qb::Names().Admin)
        return false;
    qb::CSecurityCalls calls;
    return qb::NeedsElevationCheck(qb::ToWide(path), calls);
}

bool CQBApp::RelaunchElevated(const tlib::TString& path) {
    tlib::TArray<tlib::TString> paths;
    paths.Add(path);
    return RelaunchElevated(paths);
}

bool CQBApp::RelaunchElevated(const tlib::TArray<tlib::TString>& paths) {
    if (qb::Names().Admin)
        throw fw::Exception("Method not valid in Admin mode");
    std::wstring exe = fw::Application().ExeName();
    std::wstring program = exe.substr(0, exe.find_last_of(L"\\:") + 1) + L"QuillboxAdmin.exe";
    std::wstring parameters;
    for (int32_t i = 0; i < paths._GetCount(); ++i) {
        if (i > 0)
            parameters += L' ';
        parameters += L'"' + qb::ToWide(paths[i]) + L'"';
    }
    INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    if (result == SE_ERR_ACCESSDENIED)
        return false;
    if (result <= 32) {
        ShowBox("Could not start Quillbox as an Administrator. Please reinstall Quillbox.",
                MB_ICONERROR);
        return false;
    }
    return true;
}
