// What the file-changed dialog's rows need from the program: the file
// system, the open documents and the one place that applies the choices.
#pragma once

#include "FileChangeAction.h"

#include "base/TArray.h"
#include "base/TString.h"

struct SDocumentState {
    bool present = false; // an open document has this key
    bool unsaved = false; // its text has changes not saved yet
    bool busy = false;    // being saved, or its window in a modal loop
};

class IFileChangedSite {
public:
    virtual ~IFileChangedSite() = default;
    // Whether the file exists now (see IsExistingFile).
    virtual bool FileExists(const tlib::TString& path) = 0;
    // The document of a key (the upper-cased path), as it is now.
    virtual SDocumentState DocumentState(const tlib::TString& key) = 0;
    // Asks before unsaved text is thrown away: true to go on. paths are the
    // documents' paths as the rows show them.
    virtual bool ConfirmLoss(const tlib::TArray<tlib::TString>& paths) = 0;
    // Applies the actions; true when a reload changed a plug-in or a plug-in
    // failed. May run message boxes, inside which the rows can change.
    virtual bool ApplyActions(const TFileChangeActions& actions) = 0;
};
