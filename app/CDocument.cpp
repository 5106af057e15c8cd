#include "app/CDocument.h"

#include "app/AppStrings.h"
#include "app/PathTools.h"
#include "app/logic/PathText.h"
#include "app/CQBApp.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/CModalScope.h"
#include "app/forms/TForm1.h"
#include "base/CAtomicFile.h"
#include "base/IFileApi.h"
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
    RecordOwnFile();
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

CDocument::SPathChange CDocument::PathChangeTo(const tlib::TString& given) const {
    if (given.IsEmpty())
        throw fw::Exception("Invalid file path");
    SPathChange change;
    change.path = qb::CanonicalPath(qb::CurrentDirectory(), given);
    // A spelling that is not on disk, on a folder that tells letter case
    // apart, names no file; where this document's own file is the one that
    // answers to it, it is a spelling of that file, which keeps its own.
    if (!Constructing) {
        const tlib::TString own = CFileIdentity::RenamedSpelling(change.path, OwnFile, true);
        if (!own.IsEmpty())
            change.path = own;
    }
    change.file = CFileIdentity::Of(change.path);
    // Another letter case of this document's own name (on a case-sensitive
    // folder a name that differs only in case can be another file).
    if (UpperCasePath(change.path) == UpperCasePath(Path) &&
        (Constructing || CFileIdentity::SameFileAt(change.path, change.file, Path, Identity))) {
        change.kind = SPathChange::Respell;
        return change;
    }
    // This document's own file under another spelling of its name: it stays
    // under the name it is watched and listed by. A second name of the file
    // (a hard link) is a name of its own, taken as chosen.
    if (!Constructing && change.file.SameFile(Identity) &&
        UpperCasePath(Codex::CAtomicFile::FileOf(change.path)) ==
            UpperCasePath(Codex::CAtomicFile::FileOf(Path))) {
        change.kind = SPathChange::Keep;
        return change;
    }
    CDocument* holder = App->DocumentOfFile(change.path, change.file);
    change.kind = holder && holder != this ? SPathChange::Refused : SPathChange::Move;
    return change;
}

void CDocument::ApplyPathChange(const SPathChange& change) {
    switch (change.kind) {
    case SPathChange::Respell:
        Path = change.path;
        return;
    case SPathChange::Move:
        if (Constructing) {
            Path = change.path;
            return;
        }
        MoveTo(change.path, change.file);
        return;
    default:
        return;
    }
}

bool CDocument::SetPath(const tlib::TString& given) {
    const SPathChange change = PathChangeTo(given);
    if (change.kind == SPathChange::Refused)
        return true;
    ApplyPathChange(change);
    return false;
}

void CDocument::MoveTo(const tlib::TString& path, const CFileIdentity& file) {
    Unwatch();
    App->LeavePath(Path);
    Path = path;
    Identity = file;
    LookAlikeReported = false;
    Watch();
}

bool CDocument::ClaimSaveAsPath(const tlib::TString& given) {
    SPathChange change = PathChangeTo(given);
    if (change.kind == SPathChange::Refused)
        return true;
    SaveAs = change;
    return false;
}

void CDocument::ReleaseSaveAsPath() {
    SaveAs = SPathChange();
}

void CDocument::TakeSaveAsPath() {
    // The identity read when the name was chosen may be gone (a new file
    // was made): the end of the save reads it again.
    ApplyPathChange(SaveAs);
}

bool CDocument::Holds(const tlib::TString& canonicalPath, const CFileIdentity& file) const {
    if (HasPath() && CFileIdentity::SameFileAt(canonicalPath, file, Path, Identity))
        return true;
    return SaveAs.kind != SPathChange::None &&
           CFileIdentity::SameFileAt(canonicalPath, file, SaveAs.path, SaveAs.file);
}

bool CDocument::Reload(bool mayAsk) {
    LoadToCheck = false;
    Form->ReloadFile(mayAsk);
    RecordIdentity();
    RecordOwnFile();
    // The watch runs already; the check covers a document that is not
    // watched, and a reload cut short whose file shows the old stamp.
    CheckFileAfterLoad();
    return App->GetPluginHandler()->DocumentReload(this);
}

void CDocument::BeginSave() {
    Saving = true;
    // Whether the file still is the one last loaded or saved: then whatever
    // this save does to it, also when it fails, is our own doing.
    SavedPath = Path;
    SaveFoundOwnFile = HasPath() && Stamp == CFileStamp::Read(Path.GetData());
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
        // Nothing answered to the path before the save: the system may have
        // put the file in a folder of another letter case.
        const std::wstring onDisk = Codex::IFileApi::Current().LookAlikeOf(Path.GetData());
        if (!onDisk.empty())
            TakeSpelling(qb::ToTString(onDisk));
        RecordFileStamp();
        RecordIdentity();
        RecordOwnFile();
    } else if (SaveFoundOwnFile && Path == SavedPath) {
        // A failed save may have written into the file before it put the
        // old bytes back (a full disk) or left part of the text in it: the
        // new write time is ours, and so is its change notice. A load cut
        // short still counts as a change.
        Stamp = CFileStamp::Read(Path.GetData());
    }
    SaveFoundOwnFile = false;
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

void CDocument::RecordOwnFile() {
    OwnFile = Identity;
    LookAlikeReported = false;
}

void CDocument::ReportIfChanged() {
    // Another program may have put a new file in the old one's place.
    RecordIdentity();
    // Still the stamp of our own last load or save: the echo of our write.
    if (DiffersFromFile())
        App->FileChanged(this);
}

void CDocument::FileChanged(const tlib::TString& upperPath) {
    if (upperPath != UpperCasePath(WatchPath))
        throw fw::Exception("Invalid file change");
    // Another program may have put a new file in the old one's place.
    RecordIdentity();
    // No file at the path as spelled while another spelling answers:
    // whether that is this document's file renamed is decided after the
    // listener's dispatch, since following it moves the watch. (Asked only
    // without an identity: each look at the spelling costs a lookup per
    // part of the path.)
    if (!Identity.IsValid() && !Codex::IFileApi::Current().LookAlikeOf(Path.GetData()).empty()) {
        App->PostMessage(WM_CHECK_DOCUMENT_FILE, Id, 1);
        return;
    }
    // Still the stamp of our own last load or save: the echo of our write.
    if (DiffersFromFile())
        App->FileChanged(this);
}

bool CDocument::TakeSpelling(const tlib::TString& path) {
    const CFileIdentity file = CFileIdentity::Of(path);
    CDocument* holder = App->DocumentOfFile(path, file);
    if (holder && holder != this)
        return false;
    MoveTo(path, file);
    if (Form) {
        Form->UpdateTitle();
        Form->UpdateCaption();
    }
    App->AddRecentDocument(Path);
    return true;
}

bool CDocument::FollowRenamedFile() {
    if (!HasPath())
        return false;
    const tlib::TString renamed = CFileIdentity::RenamedSpelling(Path, OwnFile);
    return !renamed.IsEmpty() && TakeSpelling(renamed);
}

void CDocument::CheckOwnFile(bool notice) {
    // A save checks before it writes; its end reads the file again.
    if (!HasPath() || Saving)
        return;
    Codex::IFileApi& files = Codex::IFileApi::Current();
    // Asked first: where both spellings are one name (Windows) the answer
    // costs nothing, and no part of the path is looked up.
    if (!files.TellsCaseApart(Path.GetData()) || files.LookAlikeOf(Path.GetData()).empty()) {
        // The spelling is back, or was never gone.
        LookAlikeReported = false;
        if (notice)
            ReportIfChanged();
        return;
    }
    if (FollowRenamedFile()) {
        // Renamed and changed: a change like any other.
        if (DiffersFromFile())
            App->FileChanged(this);
        return;
    }
    // Another file answers: this document's file is gone.
    RecordIdentity();
    if (notice || !LookAlikeReported) {
        LookAlikeReported = true;
        App->FileChanged(this);
    }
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
        OwnFile = CFileIdentity();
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
