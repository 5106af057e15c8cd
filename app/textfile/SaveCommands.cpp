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

// Ends the document's hold of a chosen path on every way out.
class CPathClaim {
public:
    explicit CPathClaim(ISaveCommandWindow& window) : window(window) {}
    ~CPathClaim() {
        try {
            window.ReleasePath();
        } catch (...) {
        }
    }
    CPathClaim(const CPathClaim&) = delete;
    CPathClaim& operator=(const CPathClaim&) = delete;

private:
    ISaveCommandWindow& window;
};

} // namespace

bool SaveAsCommand(ISaveCommandWindow& window) {
    tlib::TString path = window.GetPath();
    for (;;) {
        if (!window.ChoosePath(path))
            return false;
        if (window.ClaimPath(path)) {
            window.Warn("A document with this path is already open. Please select another path.");
            continue;
        }
        CPathClaim claim(window);
        if (!window.SaveFileAs())
            return false;
        window.AddRecentDocument(window.GetPath());
        return true;
    }
}
