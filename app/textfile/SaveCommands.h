// The document window's Save and Save As, with the window behind a small
// interface so that they are tested without windows. Both return whether
// the document was saved: false when the user declined and when the save
// failed (the failure has been shown), so a close question that asked to
// save keeps the window open.
#pragma once

#include "base/IFileApi.h"
#include "base/TString.h"

#include <string>

class ISaveCommandWindow {
public:
    virtual ~ISaveCommandWindow() = default;
    virtual bool HasPath() = 0;
    virtual tlib::TString GetPath() = 0;
    // Writes the file (TForm1::SaveFile); true when it was written.
    virtual bool SaveFile() = 0;
    // The read-only question: true for Yes.
    virtual bool AskSaveElsewhere(const std::string& text) = 0;
    // A warning box captioned "Quillbox".
    virtual void Warn(const std::string& text) = 0;
    // The save dialog, starting at the current path; false when cancelled.
    virtual bool ChoosePath(tlib::TString& path) = 0;
    // Save As: the document holds path too from now on, its own path and
    // name unchanged (CDocument::ClaimSaveAsPath); true when another open
    // document has that path (nothing changed then).
    virtual bool ClaimPath(const tlib::TString& path) = 0;
    // Ends the hold of ClaimPath, whatever became of the save.
    virtual void ReleasePath() = 0;
    // Writes the claimed path (TForm1::SaveFileAs); true when it was
    // written, and only then the document, the window's name and caption
    // and the file watch have gone over to it.
    virtual bool SaveFileAs() = 0;
    virtual void AddRecentDocument(const tlib::TString& path) = 0;
};

// File > Save. Throws fw::Exception "GetFileAttributes() failed" when the
// file's attributes cannot be read for a reason other than its absence or
// its being a pipe or a device (which the save itself refuses). A name that
// only a look-alike answers to (its own file gone) counts as absent: the
// other file's read-only attribute asks nothing.
bool SaveCommand(ISaveCommandWindow& window, Codex::IFileApi* api = nullptr);
// File > Save As. The document takes the chosen name only once the file
// under it has been written: one that writes nothing (the dialog or a
// question declined, the save refused, failed or thrown) leaves the
// document's path, name, caption, watch and the recent documents as they
// were, also while its questions and failure box are up.
bool SaveAsCommand(ISaveCommandWindow& window);
