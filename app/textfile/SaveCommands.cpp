#include "app/textfile/SaveCommands.h"

#include "app/textfile/PathKind.h"
#include "framework/Exception.h"

bool SaveCommand(ISaveCommandWindow& window, Codex::IFileApi* api) {
    if (!window.HasPath())
        return SaveAsCommand(window);
    SetLastError(0);
    DWORD attributes = Codex::IFileApi::Resolve(api).GetAttributes(window.GetPath().GetData());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // A pipe or a device has no attributes to read: the save refuses it
        // in words that name it.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
            !IsNotAFile(PathKindOf(window.GetPath())))
            throw fw::Exception("GetFileAttributes() failed");
        return window.SaveFile();
    }
    // The attributes of a file that only answers to the name (its own is
    // gone) are not this file's: the save finds out what it can do.
    if (!Codex::IFileApi::Resolve(api).LookAlikeOf(window.GetPath().GetData()).empty())
        return window.SaveFile();
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        if (window.AskSaveElsewhere("This file is read-only and cannot be saved.\r\nWould you "
                                    "like to save the document in a new file?"))
            return SaveAsCommand(window);
        return false;
    }
    return window.SaveFile();
}

namespace {

void ReturnToPath(ISaveCommandWindow& window, const tlib::TString& previous) {
    window.RestorePath(previous);
    window.PathChanged();
}

} // namespace

bool SaveAsCommand(ISaveCommandWindow& window) {
    const tlib::TString previous = window.GetPath();
    tlib::TString path = previous;
    for (;;) {
        if (!window.ChoosePath(path))
            return false;
        if (window.SetPath(path)) {
            window.Warn("A document with this path is already open. Please select another path.");
            continue;
        }
        // The save writes to the document's path, and the questions it asks
        // name the file by it.
        window.PathChanged();
        bool saved = false;
        try {
            saved = window.SaveFile();
        } catch (...) {
            ReturnToPath(window, previous);
            throw;
        }
        if (!saved) {
            ReturnToPath(window, previous);
            return false;
        }
        window.AddRecentDocument(window.GetPath());
        return true;
    }
}
