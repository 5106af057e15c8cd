// CDocument: one open document: its identifier, its document window, the
// path of its file (empty for a new document) and its registration with the
// file-change listener.
//
// Life: the constructor creates the window hidden and, for a file, lets it
// load; a failed or cancelled load frees the window again and leaves by the
// loader's exception. The window frees itself when it is closed and then asks
// CQBApp to delete this record, which ends the file's watch.
//
// Own saves: the document records its file's stamp (size and last-write
// time) after each completed save; a change notice for a file that still has
// that stamp is the echo of our own write and is dropped, however late it
// arrives. A failed save may have written into the file too (a copy in
// place that ran out of room puts the old bytes back, but with a new write
// time): when the file still had the recorded stamp as the save began, the
// stamp after the failure is recorded as well, so that its notice is no
// change by another program; a file that another program had changed
// before the save keeps the old stamp and is still reported.
//
// Loads: the stamp is the one the load took from its open handle before it
// read anything. The watch of a new document starts only after its load, so
// once it runs (CheckFileAfterLoad) the file on disk is compared with that
// stamp: a file replaced, rewritten or cut short by another program while it
// loaded is reported as changed like any later change, and the file-changed
// dialog offers to reload it. A load that read fewer bytes than the file's
// size said always counts as changed, whatever the stamps say.
//
// Identity: the document keeps its path in canonical form (long, plain, see
// CanonicalPath) and the identity of its file (CFileIdentity), so that every
// spelling of the file finds this document. The identity is read again
// whenever the file may have become another one: after the load, a reload,
// each completed save (an atomic save renames a new file over the old) and
// each change another program made.
//
// Watch: the file is watched where it lives: a path through a symbolic link
// is watched as the file the link points to (in its own folder), which is
// the file a save writes.
//
// Letter case (a folder that tells it apart, Linux under Wine): the file is
// the one at the exact spelling of every part of Path. Where a part (the
// name or a folder) exists only in another letter case, the system still
// opens what answers to it, which is the document's own file only when its
// identity is the one recorded at the last load or save (OwnFile): the
// file was renamed, and the document follows it to its spelling on disk
// (caption, recent list, watch). Any other file that answers is not the
// document's: the file counts as deleted. That is decided when the watch
// reports a change, when the window comes to the front (a folder renamed
// tells the watch nothing) and before a save. A save that found nothing
// under any spelling creates the file, and should the system put it in a
// folder of another letter case, the path becomes that spelling. Where
// both spellings name one file (Windows) none of this applies.
//
// Saving: while the document is saved its window refuses to close, and a
// file-change action chosen meanwhile waits until the save has ended.
//
// Save As: the document keeps its path, name and watch until the file under
// the new name has been written; only then does it take that name
// (TakeSaveAsPath). Meanwhile it holds the new name as well as its own
// (ClaimSaveAsPath), so that no other document opens either file while the
// Save As asks its questions or writes. A Save As that writes nothing
// (declined, refused, failed) therefore leaves the document as it was, and
// its file is watched all along except while the save itself runs.
#pragma once

#include "app/CFileIdentity.h"
#include "app/filewatch/CFileStamp.h"
#include "base/TString.h"

#include <cstdint>

class TForm1;

class CDocument {
public:
    // An empty document with a window showing the default formats.
    explicit CDocument(uint32_t id);
    // A document for the file at path, loaded with the four load options.
    CDocument(uint32_t id, const tlib::TString& path, uint8_t charset, uint8_t newline,
              uint8_t trailingNewline, uint8_t invalidCharacters);
    ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    bool HasPath() const { return !Path.IsEmpty(); }
    // true when refused (another document holds the file path names). The
    // path is kept in canonical form; a path naming this document's own file
    // under another spelling of its name changes nothing but the letter
    // case, while another name of the file (a hard link) becomes the path.
    // On a folder that tells letter case apart, a spelling not on disk that
    // the document's own file answers to is that file's spelling on disk.
    bool SetPath(const tlib::TString& path);
    // Save As to path: true when refused (another document holds the file
    // path names; nothing changed then). Otherwise the document holds that
    // file too until ReleaseSaveAsPath, and a save writes it
    // (GetSaveAsPath).
    bool ClaimSaveAsPath(const tlib::TString& path);
    void ReleaseSaveAsPath();
    // The file the Save As in progress writes; empty when none runs.
    const tlib::TString& GetSaveAsPath() const { return SaveAs.path; }
    // Once the Save As has written its file: the document takes its name as
    // SetPath would have (a new letter case of its own name, the same name
    // for another spelling of its own file, otherwise the new path) and is
    // watched there.
    void TakeSaveAsPath();
    // Whether this document holds the file at canonicalPath (whose identity
    // is file): its own, or the one a Save As in progress writes.
    bool Holds(const tlib::TString& canonicalPath, const CFileIdentity& file) const;
    // true when a plug-in changed or failed.
    bool Reload(bool mayAsk);
    void BeginSave();
    // failed false: the file is complete and in place.
    void EndSave(bool failed);
    bool IsSaving() const { return Saving; }
    // Being saved, or its window waiting in a modal loop of its own
    // (CModalScope): a file-change action chosen now waits until the
    // document is free again.
    bool IsBusy() const;
    // The listener's callback (upper-case path).
    void FileChanged(const tlib::TString& upperPath);
    // true when a plug-in changed or failed.
    bool ApplyFileChangeAction(int action);
    // Keeps action until the document is no longer busy.
    void DeferFileChangeAction(int action) { PendingAction = action; }
    bool HasPendingFileChangeAction() const { return PendingAction >= 0; }
    // Applies the action that waited, once the document is no longer busy;
    // true when a plug-in changed or failed.
    bool ApplyPendingFileChangeAction();
    // Reads the file's stamp now (after a save): the file holds our text.
    void RecordFileStamp();
    // The identity of the file at Path as last read; invalid without a file.
    const CFileIdentity& GetIdentity() const { return Identity; }
    // A load of the file went through (see the top of this file).
    void FileLoaded(const CFileStamp& stamp, bool cutShort);
    // After a load, once the watch runs: reports the file as changed when
    // it no longer is what the load read, or the load was cut short.
    void CheckFileAfterLoad();
    // Where Path's exact spelling is gone and the document's own file
    // answers to it under another spelling: takes that spelling as the
    // path; true when it did. Not while a listener callback runs.
    bool FollowRenamedFile();
    // What became of the file where Path's exact spelling is gone (see the
    // top of this file): followed, or reported deleted; notice: the watch
    // reported a change (always reported), otherwise reported once until
    // the spelling or the path changes. Not while a listener callback runs.
    void CheckOwnFile(bool notice);

    uint32_t Id;
    TForm1* Form = nullptr;
    tlib::TString Path;
    bool Watched = false;
    bool Listening = false;

private:
    // How the document's path changes to a given path (SetPath).
    struct SPathChange {
        enum EKind {
            None,    // no change in view
            Refused, // another document holds the file
            Keep,    // this document's own file under another spelling
            Respell, // the same path in another letter case, the same file
            Move     // another file, or none yet
        } kind = None;
        tlib::TString path; // canonical
        CFileIdentity file; // of path, as it was read
    };
    SPathChange PathChangeTo(const tlib::TString& given) const;
    void ApplyPathChange(const SPathChange& change);
    // The document's file is now the one at path: the watch and the map of
    // open documents follow.
    void MoveTo(const tlib::TString& path, const CFileIdentity& file);

    void Watch();
    void Unwatch();
    void RecordIdentity();
    // The file is the one the text came from or went to (a load or save).
    void RecordOwnFile();
    // The document's file is now at path, a spelling on disk of Path's
    // (another letter case): the path, its watch, the window's name and the
    // recent list follow. False when another document holds that file.
    bool TakeSpelling(const tlib::TString& path);
    // Reads the identity again and reports the file changed when it no
    // longer is what the text was loaded from or saved to.
    void ReportIfChanged();
    // The file on disk is not the one the text was last loaded from or
    // saved to.
    bool DiffersFromFile() const;

    bool Constructing = false;
    bool Saving = false;
    // Set by BeginSave: the path the save writes, and whether its file still
    // had the recorded stamp then.
    tlib::TString SavedPath;
    bool SaveFoundOwnFile = false;
    int PendingAction = -1;
    CFileStamp Stamp;
    CFileIdentity Identity;
    // The identity of the file at the last load or completed save.
    CFileIdentity OwnFile;
    // Another file answers to Path (its own spelling gone) and the user has
    // been told so since the path last changed.
    bool LookAlikeReported = false;
    bool LoadCutShort = false;
    // The path the watch is registered under (see the top of this file).
    tlib::TString WatchPath;
    // Set by FileLoaded: a load went through since CheckFileAfterLoad last ran.
    bool LoadToCheck = false;
    // The Save As in progress (kind None when none runs).
    SPathChange SaveAs;
};
