/*
 * Carries out a document load in order: refuse a path that is not a file, replace the path with
 * the name the file system stores, open the file through the window and run CTextLoader. The text
 * and its format reach the window only after loading succeeded. GetStoredFileName asks
 * FindFirstFileW and demands exactly one match; GetTimeDateStamp builds the text inserted into a
 * .LOG file.
 */
#include "app/textfile/DocumentLoad.h"

#include "app/textfile/LoadExceptions.h"
#include "base/CAtomicFile.h"
#include "base/IFileApi.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <new>

tlib::TString GetStoredFileName(const tlib::TString& path) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.GetData(), &found);
    if (find == INVALID_HANDLE_VALUE)
        throw fw::Exception("FindFirstFileW() failed");
    WIN32_FIND_DATAW second;
    bool more = FindNextFileW(find, &second) != 0;
    // This is read before FindClose can change it. Only a FindNextFileW that failed with
    // ERROR_NO_MORE_FILES shows that the path matched a single entry, so a wildcard that matches
    // several is refused.
    DWORD error = GetLastError();
    if (more || error != ERROR_NO_MORE_FILES) {
        FindClose(find);
        throw fw::Exception("FindNextFile() failed");
    }
    if (!FindClose(find))
        throw fw::Exception("FindClose() failed");
    // What answers is a file whose name differs only in letter case: the
    // file of this name is not there.
    if (!Codex::IFileApi::Current().LookAlikeOf(path.GetData()).empty())
        throw fw::Exception("FindFirstFileW() failed");
    // cFileName holds the bare name, so the folder is taken from the given path.
    tlib::TString name(static_cast<uint32_t>(wcslen(found.cFileName)), found.cFileName);
    return Codex::CAtomicFile::FolderOf(path) + name;
}

tlib::TString GetTimeDateStamp() {
    int timeSize = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, nullptr, 0);
    if (timeSize <= 0)
        throw fw::Exception("TForm1::TimeDateItemClick() - GetTimeFormat() failed (0)");
    int dateSize =
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0);
    if (dateSize <= 0)
        throw fw::Exception("TForm1::TimeDateItemClick() - GetDateFormat() failed (0)");
    // time, a space, date; each size counts its NUL.
    std::unique_ptr<wchar_t[]> text(new wchar_t[timeSize + dateSize]);
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text.get(), timeSize) <= 0)
        throw fw::Exception("TForm1::TimeDateItemClick() - GetTimeFormat() failed (1)");
    int timeLength = static_cast<int>(wcslen(text.get()));
    // The time's NUL becomes the separator. With sizes 6 and 11 the buffer holds 17 units: the
    // time at 0 to 4, the space at 5, and the date written from 6 into exactly the 11 units left.
    text[timeLength] = L' ';
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr,
                       text.get() + timeLength + 1, dateSize) <= 0)
        throw fw::Exception("TForm1::TimeDateItemClick() - GetDateFormat() failed (1)");
    return tlib::TString(static_cast<uint32_t>(wcslen(text.get())), text.get());
}

bool LoadDocumentFile(ILoadWindow& window, bool mayAsk) {
    tlib::TString path = window.GetPath();
    RefuseNotAFile(path, PathKindOf(path));
    try {
        // Any failure of the lookup, a wildcard or a look-alike included, is reported as a missing
        // file.
        path = GetStoredFileName(path);
    } catch (const fw::Exception&) {
        throw TFileLoadException("TForm1::LoadFile() - File not found",
                                 TFileLoadException::NotFound);
    }
    window.SetStoredPath(path);
    // The path is read back, so the rest of the load opens whatever the window now holds.
    path = window.GetPath();

    std::unique_ptr<ITextFileInput> input = window.Open(path);
    CTextLoader loader(window.GetClassifier(), window.GetQuestion(), window.GetFormatDefaults());
    // The answer to the question is stored only when the load goes through.
    SLoadOptions options = window.LoadOptions();
    CLoadedText text;
    SLoadResult result = loader.Load(*input, options, mayAsk, text);
    // The stamp is taken before the input is destroyed on the next line.
    const CFileStamp stamp = input->GetStamp();
    input.reset();
    if (result.cancelled)
        return true;
    // An empty text hands over no buffer and no capacity; otherwise Release passes ownership of
    // the buffer to the window.
    int count = static_cast<int>(text.GetCount());
    int capacity = static_cast<int>(text.GetCapacity());
    try {
        // The editor's line index is built here: a text that fits may still
        // find no room for it.
        window.AdoptText(count ? text.Release() : nullptr, count, count ? capacity : 0);
    } catch (const std::bad_alloc&) {
        throw TFileLoadException("TForm1::LoadFile() - File too large",
                                 TFileLoadException::TooLarge);
    }
    window.LoadOptions().invalidCharacters = options.invalidCharacters;
    window.SetFormatItems(result.encoding, result.newline, result.finalNewline);
    window.FileLoaded(stamp, result.cutShort);
    if (result.changed && !window.GetChanged())
        window.SetChanged();
    if (result.dotLog && window.IsDotLogEnabled() && window.GetNumLines() > 0) {
        window.InsertLine(window.GetNumLines(), window.GetTimeDateStamp());
        window.SetCursorLocation(0, window.GetNumLines());
    }
    return false;
}
