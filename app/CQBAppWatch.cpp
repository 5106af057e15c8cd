// The documents' file watch: the application's side of the file-change
// listener. The listener runs from the first document on; its changes reach
// the documents on this thread through WM_FILES_CHANGED.
//
// A file that cannot be watched (its folder refused, too many folders)
// stays open unwatched; the failure is shown once per folder, not once per
// document.
#include "app/CQBApp.h"

#include "app/AppStrings.h"
#include "app/CDocument.h"
#include "app/filewatch/CFileChangeListener.h"
#include "base/TException.h"
#include "framework/Application.h"

namespace {
CFileChangeListener::FileChangeCallback CallbackOf(CDocument* document) {
    return CFileChangeListener::FileChangeCallback(document, &CDocument::FileChanged);
}
} // namespace

void CQBApp::StartFileChangeListener() {
    if (!FileChangeListener)
        FileChangeListener = new CFileChangeListener();
    FileChangeListener->Start(MessageWindow, WM_FILES_CHANGED, WM_FILE_CHANGE_ERROR);
}

void CQBApp::StopFileChangeListener() {
    if (FileChangeListener)
        FileChangeListener->Stop();
}

void CQBApp::DeleteFileChangeListener() {
    delete FileChangeListener;
    FileChangeListener = nullptr;
}

void CQBApp::ShowWatchFailure(const tlib::TString& path) {
    const std::wstring folder = qb::ToWide(CFileChangeListener::DirectoryKey(path));
    if (ReportedWatchFailures.insert(folder).second)
        ShowBox("File change error", MB_ICONWARNING);
}

bool CQBApp::AddWatch(const tlib::TString& path, CDocument* document) {
    if (!FileChangeListener)
        return false;
    try {
        FileChangeListener->AddListener(path, CallbackOf(document));
        return true;
    } catch (tlib::TException&) {
        ShowWatchFailure(path);
        return false;
    }
}

void CQBApp::RemoveWatch(const tlib::TString& path, CDocument* document) {
    if (FileChangeListener)
        FileChangeListener->RemoveListener(path, CallbackOf(document));
}

void CQBApp::SuspendWatch(const tlib::TString& path, CDocument* document) {
    if (FileChangeListener)
        FileChangeListener->SuspendListener(path, CallbackOf(document));
}

void CQBApp::ResumeWatch(const tlib::TString& path, CDocument* document) {
    if (FileChangeListener)
        FileChangeListener->ResumeListener(path, CallbackOf(document));
}

void CQBApp::DispatchFileChanges() {
    if (FileChangeListener)
        FileChangeListener->DispatchChanges();
}
