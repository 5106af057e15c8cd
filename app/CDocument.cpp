#include "app/CDocument.h"

#include "app/AppStrings.h"
#include "app/PathTools.h"
#include "app/logic/PathText.h"
#include "app/CQBApp.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/CModalScope.h"
#include "app/forms/TForm1.h"
#include "base/CAtomicFile.h"
#include "framework/Application.h"
#include "framework/Exception.h"

CDocument::CDocument(uint32_t id) : Id(id) {
    Form = new TForm1(&fw::Application(), this, 0, 0, 0, 0);
}

CDocument::CDocument(uint32_t id, const tlib::TString& path, uint8_t charset, uint8_t newline,
                     uint8_t trailingNewline, uint8_t invalidCharacters)
    : Id(id), Path(path) {
    if (path.IsEmpty())
        throw fw::Exception("Invalid file path");
    Form =
        new TForm1(&fw::Application(), this, charset, newline, trailingNewline, invalidCharacters);
    // The window calls SetPath while it loads (the stored file name); the
    // document is not among the application's documents yet and not watched.
    Constructing = true;
    try {
        Form->LoadInitialFile();
    } catch (...) {
        Constructing = false;
        TForm1* form = Form;
        Form = nullptr;
        form->Document = nullptr;
        form->Free();
        throw;
    }
    Constructing = false;
    RecordIdentity();
    Watch();
}

CDocument::~CDocument() {
    try {
        Unwatch();
    } catch (...) {
        // Nothing may leave a destructor; the listener forgets the file with
        // the listener itself at the latest.
    }
}

void CDocument::Watch() {
    Watched = false;
    Listening = false;
    if (Path.IsEmpty() || !App->IsLocalPath(Path))
        return;
    // Through a symbolic link: the file it points to, in its own folder.
    WatchPath = Codex::CAtomicFile::FileOf(Path);
    if (!App->IsLocalPath(WatchPath))
        return;
    // A file that cannot be watched stays open unwatched.
    if (App->AddWatch(WatchPath, this)) {
        Watched = true;
        Listening = true;
    }
}

void CDocument::Unwatch() {
    // A suspended registration is removed too.
    if (Watched)
        App->RemoveWatch(WatchPath, this);
    Watched = false;
    Listening = false;
}

bool CDocument::SetPath(const tlib::TString& given) {
    if (given.IsEmpty())
        throw fw::Exception("Invalid file path");
    const tlib::TString path = qb::CanonicalPath(qb::CurrentDirectory(), given);
    const CFileIdentity file = CFileIdentity::Of(path);
    // Another letter case of this document's own name (on a case-sensitive
    // folder a name that differs only in case can be another file).
    if (UpperCasePath(path) == UpperCasePath(Path) &&
        (Constructing || CFileIdentity::SameFileAt(path, file, Path, Identity))) {
        Path = path;
        return false;
    }
    // This document's own file under another spelling of its name: it stays
    // under the name it is watched and listed by. A second name of the file
    // (a hard link) is a name of its own, taken as chosen.
    if (!Constructing && file.SameFile(Identity) &&
        UpperCasePath(Codex::CAtomicFile::FileOf(path)) ==
            UpperCasePath(Codex::CAtomicFile::FileOf(Path)))
        return false;
    CDocument* holder = App->DocumentOfFile(path, file);
    if (holder && holder != this)
        return true;
    if (Constructing) {
        Path = path;
        return false;
    }
    Unwatch();
    App->LeavePath(Path);
    Path = path;
    Identity = file;
    Watch();
    return false;
}

void CDocument::RestorePath(const tlib::TString& previous) {
    if (!previous.IsEmpty() && !SetPath(previous))
        return;
    if (Path.IsEmpty())
        return;
    Unwatch();
    App->LeavePath(Path);
    Path = tlib::TString();
    Stamp = CFileStamp();
    Identity = CFileIdentity();
}

bool CDocument::Reload(bool mayAsk) {
    LoadToCheck = false;
    Form->ReloadFile(mayAsk);
    RecordIdentity();
    // The watch runs already; the check covers a document that is not
    // watched, and a reload cut short whose file shows the old stamp.
    CheckFileAfterLoad();
    return App->GetPluginHandler()->DocumentReload(this);
}

void CDocument::BeginSave() {
    Saving = true;
    if (Watched && Listening) {
        App->SuspendWatch(WatchPath, this);
        Listening = false;
    }
}

void CDocument::EndSave(bool failed) {
    Saving = false;
    if (Watched && !Listening) {
        Listening = true;
        App->ResumeWatch(WatchPath, this);
    }
    if (!failed) {
        RecordFileStamp();
        RecordIdentity();
    }
    // A file-change action chosen while the save ran (one that also waits
    // for the window's modal loop is applied when that loop has ended).
    if (ApplyPendingFileChangeAction())
        App->NotifyPluginsChanged();
}

bool CDocument::IsBusy() const {
    return Saving || CModalScope::IsActive(Form);
}

bool CDocument::ApplyPendingFileChangeAction() {
    if (PendingAction < 0 || IsBusy())
        return false;
    const int action = PendingAction;
    PendingAction = -1;
    return ApplyFileChangeAction(action);
}

void CDocument::RecordFileStamp() {
    Stamp = CFileStamp::Read(Path.GetData());
    LoadCutShort = false;
}

void CDocument::FileLoaded(const CFileStamp& stamp, bool cutShort) {
    Stamp = stamp;
    LoadCutShort = cutShort;
    LoadToCheck = true;
}

bool CDocument::DiffersFromFile() const {
    return LoadCutShort || Stamp != CFileStamp::Read(Path.GetData());
}

void CDocument::CheckFileAfterLoad() {
    if (!LoadToCheck)
        return;
    LoadToCheck = false;
    if (HasPath() && DiffersFromFile())
        App->FileChanged(this);
}

void CDocument::RecordIdentity() {
    Identity = CFileIdentity::Of(Path);
}

void CDocument::FileChanged(const tlib::TString& upperPath) {
    if (upperPath != UpperCasePath(WatchPath))
        throw fw::Exception("Invalid file change");
    // Another program may have put a new file in the old one's place.
    RecordIdentity();
    // Still the stamp of our own last load or save: the echo of our write.
    if (!DiffersFromFile())
        return;
    App->FileChanged(this);
}

bool CDocument::ApplyFileChangeAction(int action) {
    if (IsBusy()) {
        PendingAction = action;
        return false;
    }
    switch (action) {
    case fcaReload:
        // A plug-in still works on the text: the reload waits for it.
        if (Form->DeferReloadForPlugin())
            return false;
        return Reload(false);
    case fcaDetach:
        App->LeavePath(Path);
        Unwatch();
        Path = tlib::TString();
        Stamp = CFileStamp();
        Identity = CFileIdentity();
        LoadCutShort = false;
        Form->DetachFromFile();
        return false;
    case fcaClose:
        Form->CloseWithoutSaving();
        return false;
    case fcaIgnore:
        Form->MarkChanged();
        return false;
    default:
        return false;
    }
}
