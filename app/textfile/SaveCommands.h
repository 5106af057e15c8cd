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
    // CDocument::SetPath: true when another open document has that path
    // (nothing changed then).
    virtual bool SetPath(const tlib::TString& path) = 0;
    // Gives the document back the path it had before a Save As that did not
    // save (empty: no path).
    virtual void RestorePath(const tlib::TString& previous) = 0;
    // The window's name and caption after a new path.
    virtual void PathChanged() = 0;
    virtual void AddRecentDocument(const tlib::TString& path) = 0;
};

// File > Save. Throws fw::Exception "GetFileAttributes() failed" when the
// file's attributes cannot be read for a reason other than its absence or
// its being a pipe or a device (which the save itself refuses). A name that
// only a look-alike answers to (its own file gone) counts as absent: the
// other file's read-only attribute asks nothing.
bool SaveCommand(ISaveCommandWindow& window, Codex::IFileApi* api = nullptr);
// File > Save As. One that does not save (the user declined, the save
// failed or threw) leaves the document with the path and caption it had, so
// the window never bears the name of a file that was not written.
bool SaveAsCommand(ISaveCommandWindow& window);
