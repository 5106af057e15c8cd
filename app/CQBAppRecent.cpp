// The recent-documents list of the application: the list itself (its file,
// its rules and its registry copy) is CRecentDocuments; here it meets the
// program's folders, windows and message boxes, and the recent entries are
// opened.
#include "app/CQBApp.h"

#include "app/AppNames.h"
#include "app/CDocument.h"
#include "app/forms/TForm1.h"
#include "app/forms/TWelcomeForm.h"
#include "app/logic/CRecentDocuments.h"
#include "app/logic/IRecentDocumentsSite.h"
#include "base/CAtomicFile.h"
#include "framework/Application.h"

class CQBApp::CRecentSite : public IRecentDocumentsSite {
public:
    explicit CRecentSite(CQBApp& app) : app(app) {}

    tlib::TString RecentDocumentsFolder(bool create) override {
        tlib::TString folder;
        if (app.GetLocalDataDirectory(folder, create))
            return tlib::TString();
        return folder;
    }

    void RecentDocumentsChanged() override { app.UpdateRecentDocumentMenus(); }

    void RecentDocumentsWriteFailed(const std::string& message) override {
        CQBApp::ShowBox(message, MB_ICONWARNING);
    }

private:
    CQBApp& app;
};

void CQBApp::LoadRecentDocuments() {
    if (!RecentSite)
        RecentSite = new CRecentSite(*this);
    if (!RecentDocuments) {
        RecentDocuments = new CRecentDocuments(
            *RecentSite, *RegistryOptions, qb::Names().RecentFile,
            [](const tlib::TString& path, const std::vector<uint8_t>& bytes) {
                Codex::WriteFileAtomically(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
            });
    }
    RecentDocuments->Load();
}

void CQBApp::FreeRecentDocuments() {
    delete RecentDocuments;
    RecentDocuments = nullptr;
    delete RecentSite;
    RecentSite = nullptr;
}

void CQBApp::AddRecentDocument(const tlib::TString& path) {
    RecentDocuments->Add(path);
}

void CQBApp::ClearRecentDocuments() {
    RecentDocuments->Clear();
}

const tlib::TArray<CRecentDocument>& CQBApp::GetRecentDocuments() const {
    return RecentDocuments->Items();
}

void CQBApp::UpdateRecentDocumentMenus() {
    if (WelcomeForm)
        WelcomeForm->RefreshRecentList();
    for (int32_t i = 0; i < Documents._GetCount(); ++i) {
        if (Documents[i]->Form)
            Documents[i]->Form->UpdateRecentMenu();
    }
}

void CQBApp::OpenRecentDocument(int32_t index, bool closeWelcome) {
    const tlib::TArray<CRecentDocument>& items = RecentDocuments->Items();
    if (index < 0 || index >= items._GetCount())
        return;
    OpenRecentPath(items[index].Path, closeWelcome);
}

void CQBApp::OpenRecentPath(const tlib::TString& path, bool closeWelcome) {
    // A copy: the list may change while a box is up.
    const tlib::TString recentPath = path;
    if (NeedsElevation(recentPath) && RelaunchElevated(recentPath))
        return; // the welcome window stays, as after the open dialog
    bool cancelled = false;
    if (OpenDocument(recentPath, cancelled, 0, 0, 0, 0)) {
        RecentDocuments->Remove(recentPath);
        return;
    }
    if (!cancelled && closeWelcome && WelcomeForm)
        WelcomeForm->Close();
}
