// Loading a document's file into its window: the steps of the document
// window's LoadFile, with the window behind a small interface so that they
// are tested without windows.
//
// The window changes only when the load succeeds: the new text, then the
// encoding, newline and final-newline items (set after the editor took the
// text, so that a failed or cancelled load never leaves the old text under
// a new format), then the changed mark when characters were removed or
// replaced, then the ".LOG" stamp. Only the letter case of the path (the
// stored name, first step) may change before a failure.
//
// A folder, a pipe or a device is refused before it is opened (see
// PathKind.h). A load that went through tells the window the stamp of the
// file as it was opened and whether the file ended before its size said, so
// the document can tell at once whether its text still is its file's.
#pragma once

#include "app/textfile/InvalidCharacters.h"
#include "app/textfile/TextLoader.h"
#include "base/TString.h"

#include <memory>

class ILoadWindow {
public:
    virtual ~ILoadWindow() = default;
    virtual tlib::TString GetPath() = 0;
    // Gives the document the file's stored name (CDocument::SetPath).
    virtual void SetStoredPath(const tlib::TString& path) = 0;
    // The four load options; the user's answer to the invalid-character
    // question is stored back.
    virtual SLoadOptions& LoadOptions() = 0;
    virtual SFormatDefaults GetFormatDefaults() = 0;
    virtual bool IsDotLogEnabled() = 0;
    virtual ICharClassifier& GetClassifier() = 0;
    virtual IInvalidCharactersQuestion* GetQuestion() = 0;
    // Opens the file (CWin32FileInput, or a test's).
    virtual std::unique_ptr<ITextFileInput> Open(const tlib::TString& path) = 0;

    // The editor control.
    virtual void AdoptText(wchar_t* units, int count, int capacity) = 0;
    virtual bool GetChanged() = 0;
    virtual void SetChanged() = 0;
    virtual int GetNumLines() = 0;
    virtual void InsertLine(int line, const tlib::TString& text) = 0;
    virtual void SetCursorLocation(int x, int y) = 0;
    virtual tlib::TString GetTimeDateStamp() = 0;
    // Checks the encoding, newline and final-newline items.
    virtual void SetFormatItems(uint8_t encoding, uint8_t newline, bool finalNewline) = 0;
    // The text came from the file with this stamp, taken when it was opened;
    // cutShort: the file ended before its size said (another program cut it
    // while it was read), so the text is not the whole file.
    virtual void FileLoaded(const CFileStamp& stamp, bool cutShort) = 0;
};

// Returns true when the user cancelled. Throws TFileLoadException (kind 0
// when the file cannot be found, its stored name included; kind 3 for a
// folder, a pipe or a device).
bool LoadDocumentFile(ILoadWindow& window, bool mayAsk);

// The path with its file name as the file system stores it (case, long
// form). Throws fw::Exception "FindFirstFileW() failed" (also where only a
// look-alike answers on a folder that tells letter case apart: that is not
// the file of this name), "FindNextFile() failed" (wildcards) or
// "FindClose() failed".
tlib::TString GetStoredFileName(const tlib::TString& path);

// The local time and short date, as the Time/Date command inserts them.
tlib::TString GetTimeDateStamp();
