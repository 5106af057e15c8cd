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
// arrives.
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
// Saving: while the document is saved its window refuses to close, and a
// file-change action chosen meanwhile waits until the save has ended.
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
    bool SetPath(const tlib::TString& path);
    // After a Save As that did not save: back to the path the document had
    // (empty: none). Should another document have taken it meanwhile, this
    // one is left without a path rather than named after an unwritten file.
    void RestorePath(const tlib::TString& previous);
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

    uint32_t Id;
    TForm1* Form = nullptr;
    tlib::TString Path;
    bool Watched = false;
    bool Listening = false;

private:
    void Watch();
    void Unwatch();
    void RecordIdentity();
    // The file on disk is not the one the text was last loaded from or
    // saved to.
    bool DiffersFromFile() const;

    bool Constructing = false;
    bool Saving = false;
    int PendingAction = -1;
    CFileStamp Stamp;
    CFileIdentity Identity;
    bool LoadCutShort = false;
    // The path the watch is registered under (see the top of this file).
    tlib::TString WatchPath;
    // Set by FileLoaded: a load went through since CheckFileAfterLoad last ran.
    bool LoadToCheck = false;
};
