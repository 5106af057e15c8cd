// The application's documents: creating them (new or from a file), closing
// them, finding the document of a file so that one file is open in one
// document only, and the road of a reported file change to the file-changed
// dialog.
#include "app/CQBApp.h"

#include "app/AppNames.h"
#include "app/CDocument.h"
#include "app/PathTools.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TFileChangedForm.h"
#include "app/forms/TForm1.h"
#include "app/forms/TWelcomeForm.h"
#include "app/logic/PathText.h"
#include "app/textfile/LoadExceptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <shlwapi.h>

CDocument* CQBApp::NewDocument() {
    if (!Initialised)
        Initialise();
    const uint32_t id = NextDocumentId++;
    CDocument* document = new CDocument(id);
    Documents.Add(document);
    PluginHandler->DocumentCreate(document);
    return document;
}

void CQBApp::ShowNewDocument() {
    if (CDocument* document = NewDocument()) {
        document->Form->Show();
        SetForegroundWindow(document->Form->Handle());
    }
}

CDocument* CQBApp::CreateDocument(const tlib::TString& path, uint8_t charset, uint8_t newline,
                                  uint8_t trailingNewline, uint8_t invalidCharacters) {
    if (!Initialised)
        Initialise();
    // The identifier is taken before the load: a document created inside a
    // modal loop of this load (a hand-off while a question is up) gets
    // another one. A cancelled load leaves a gap; only uniqueness matters.
    const uint32_t id = NextDocumentId++;
    CDocument* document = nullptr;
    try {
        document = new CDocument(id, path, charset, newline, trailingNewline, invalidCharacters);
    } catch (CLoadCancelledException&) {
        return nullptr;
    }
    Documents.Add(document);
    PluginHandler->DocumentCreate(document);
    // The watch runs now: a change made while the file loaded is reported.
    document->CheckFileAfterLoad();
    return document;
}

void CQBApp::CloseDocument(CDocument* document, bool dropFromDialog) {
    if (dropFromDialog && FileChangedForm && document->HasPath()) {
        if (FileChangedForm->RemoveFile(document->Path))
            FileChangedForm = nullptr;
    }
    if (PluginHandler->DocumentDelete(document))
        ShowBox("A plug-in has caused an error and will be disabled.", MB_ICONWARNING);
    Documents.RemoveItem(document);
    if (SavingDocument == document)
        SavingDocument = nullptr;
    delete document;
    if (Documents._GetCount() == 0 && WelcomeForm && !WelcomeForm->Visible()) {
        CloseFileChangedForm();
        WelcomeForm->Close();
    }
}

bool CQBApp::IsPathFree(const tlib::TString& path) {
    return FindDocument(path) == nullptr;
}

void CQBApp::LeavePath(const tlib::TString& oldPath) {
    if (!oldPath.IsEmpty() && FileChangedForm && FileChangedForm->RemoveFile(oldPath))
        FileChangedForm = nullptr;
}

CDocument* CQBApp::FindDocument(const tlib::TString& path) {
    const tlib::TString canonical = qb::CanonicalPath(qb::CurrentDirectory(), path);
    return DocumentOfFile(canonical, CFileIdentity::Of(canonical));
}

CDocument* CQBApp::DocumentOfFile(const tlib::TString& canonicalPath, const CFileIdentity& file) {
    for (int32_t i = 0; i < Documents._GetCount(); ++i) {
        CDocument* document = Documents[i];
        if (document->Holds(canonicalPath, file))
            return document;
    }
    return nullptr;
}

CDocument* CQBApp::DocumentOfKey(const tlib::TString& key) {
    for (int32_t i = 0; i < Documents._GetCount(); ++i) {
        if (Documents[i]->HasPath() && UpperCasePath(Documents[i]->Path) == key)
            return Documents[i];
    }
    return nullptr;
}

bool CQBApp::IsLocalPath(const tlib::TString& path) {
    // "\\?\X:\..." is a local path, which the system's test calls a network one.
    return !PathIsNetworkPathW(PlainPathForm(path).GetData());
}

void CQBApp::FileChanged(CDocument* document) {
    if (!FileChangedForm) {
        FileChangedForm = new TFileChangedForm(&fw::Application());
        HWND foreground = GetForegroundWindow();
        bool ours =
            WelcomeForm && WelcomeForm->HandleAllocated() && foreground == WelcomeForm->Handle();
        for (int32_t i = 0; !ours && i < Documents._GetCount(); ++i) {
            TForm1* form = Documents[i]->Form;
            ours = form && form->HandleAllocated() && foreground == form->Handle();
        }
        if (ours)
            PostMessage(WM_SHOW_FILE_CHANGED_FORM, 0, 0);
    }
    FileChangedForm->AddFile(document->Path, document->Form->Inkwell->GetTextChanged());
}

void CQBApp::CheckDocumentFile(uint32_t id, bool notice) {
    // The document may have closed since the message was posted.
    for (int32_t i = 0; i < Documents._GetCount(); ++i) {
        if (Documents[i]->Id == id) {
            Documents[i]->CheckOwnFile(notice);
            return;
        }
    }
}

void CQBApp::ShowFileChangedForm() {
    if (FileChangedForm)
        FileChangedForm->ShowOrFocus();
}
