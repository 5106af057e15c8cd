// Codex::CAtomicFile: writes a file so that it is either wholly replaced or
// left exactly as it was.
//
// The target is the file the given name opens when the object is made,
// under the name the system knows it by (FileOf): a symbolic link is
// followed to the file it points to, through every link of a chain, so the
// file is written where it lives and the link stays a link. What the name
// opened then (volume, file index) is kept: every step that puts the new
// content in place first checks that the name still opens that file (or
// still nothing), and stops otherwise, so a save never lands on another
// file (IsNameTaken). On a file system that tells letter case apart (Linux
// under Wine), "A.txt" opens "a.txt" once "A.txt" itself has gone: such a
// name counts as one that opens nothing (IFileApi::LookAlikeOf), its target
// is the name as given, and Commit puts the new file there only by a rename
// that replaces nothing. Wine refuses that rename beside the look-alike (and
// every way to create the exact name), so Commit stops then and leaves the
// look-alikes as they are (GetLookAlikes: every one that answers to the
// name, since the exact name cannot be made beside any of them).
//
// The new content goes into a temporary file with a short unique name
// ("~qb" + 8 hex digits + ".tmp") in the target's folder, created with
// CREATE_NEW (another name is tried when one exists), without sharing and
// with the normal attribute. Commit then flushes it to disk, closes it
// (checking the result) and puts it in place:
//   - ReplaceFileW when the target exists, which keeps the original's
//     attributes, security and creation time; the hidden and system
//     attributes are set again when the replacement dropped them;
//   - MoveFileExW (replace existing, write through) when there is no
//     original, or the volume cannot replace (ERROR_INVALID_FUNCTION,
//     ERROR_NOT_SUPPORTED);
//   - MoveFileExW onto the exact name when the folder holds other names
//     that differ from it only in letter case: Wine's ReplaceFileW removes
//     the original first and then fails, and the move that would finish
//     the job finds the other file; a rename onto the exact name opens the
//     exact spelling first. The hidden and system attributes are set again.
// A read-only target, a folder, and a target that another program holds
// open without delete sharing are refused before the replacement.
//
// Any failure, from the first write to the replacement, deletes the
// temporary file while the original is still in place, so the original
// stays byte for byte as it was. The one exception: when ReplaceFileW
// reports that the original may already have been moved away
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT, ..._2), the move that finishes the job
// is tried, and if that fails too (or the name now opens another file) the
// temporary file is kept, since it may be the only copy left on disk
// (IsTemporaryKept, GetTemporaryPath).
//
// Where the replacement is impossible or unwanted but writing into the
// target works, the placement may allow the finished temporary file to be
// copied into the target in place: ReplaceOrCopy does this for a target
// that another program holds open without delete sharing, and for a file
// with more than one name (hard links), which a replacement would split
// into a new file under this name and the old one under the others; Copy
// always does it, for a temporary file made in another folder because the
// target's folder refuses new files. The copy opens the target without
// truncation and works in two steps:
//   1. what lies beyond the target's old end (when the new content is
//      longer) is written there and flushed: these bytes touch none of the
//      old ones, and once they are stored the room for the whole content is
//      known to be there. When this step fails (a full disk, a write or
//      flush error), the target is cut back to its old length and holds
//      exactly its old bytes; the temporary file is deleted;
//   2. then the part that overlaps the old content, from the first byte;
//      the end is set (when the new content is shorter) and the target
//      flushed. From its first write on the target may hold part of the new
//      content, so a failure from there on (and a cut-back that failed in
//      step 1) keeps the temporary file, the one whole copy
//      (IsTemporaryKept).
// Every failure before the copy leaves the target untouched. A write that
// the system takes only in part, reporting success (Wine on a full disk),
// is a failure with ERROR_DISK_FULL. A crash during the copy leaves the
// old content mixed with the new (after step 1 only: the old content with
// the new one's end after it), and the finished temporary file beside the
// target.
//
// An object destroyed without a successful Commit removes its temporary
// file, apart from such a kept one. Failures throw tlib::TException; the
// Win32 error of the call that failed is in GetFailureError, also for a
// failed write of the sink (ERROR_DISK_FULL for a short one).
#pragma once

#include "base/CFileSink.h"
#include "base/IFileApi.h"
#include "base/IFileSink.h"
#include "base/TString.h"

#include <cstdint>
#include <vector>

namespace Codex {

class CAtomicFile {
public:
    enum class EPlacement { Replace, ReplaceOrCopy, Copy };

    // Creates the temporary file in the target's folder, or in
    // temporaryFolder when that is given (with its final separator); throws
    // "CAtomicFile::CAtomicFile() - Unable to create file" when no name can
    // be created there.
    explicit CAtomicFile(const tlib::TString& target, IFileApi* api = nullptr,
                         EPlacement placement = EPlacement::Replace,
                         const tlib::TString& temporaryFolder = tlib::TString());
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    ~CAtomicFile();

    // Where the content goes; the sink is flushed and closed by Commit, never
    // by the writer.
    IFileSink& GetSink();
    // Puts the written file in place of the target.
    void Commit();

    // The file written: the given name resolved by FileOf.
    const tlib::TString& GetTarget() const { return target; }
    const tlib::TString& GetTemporaryPath() const { return temporary; }
    bool IsTemporaryKept() const { return kept; }
    DWORD GetFailureError() const {
        return failureError ? failureError : sink ? sink->GetError() : 0;
    }
    // Commit stopped because the name opens another file than the one it
    // opened when this object was made; that file was not touched.
    bool IsNameTaken() const { return nameTaken; }
    // Commit stopped because the name's own file is gone and only names
    // that differ from it in letter case answer to it: the paths of those
    // files, which were not touched (the one the system opens for the name
    // first), or none.
    const std::vector<tlib::TString>& GetLookAlikes() const { return lookAlikes; }
    // The first of them (what the system opens for the name), or empty.
    tlib::TString GetLookAlike() const {
        return lookAlikes.empty() ? tlib::TString() : lookAlikes.front();
    }

    // The folder part of path, with its final separator ("" for a bare name).
    static tlib::TString FolderOf(const tlib::TString& path);
    // The name of the file that path opens now, as the system knows it (its
    // final path: every symbolic link followed, each name spelled as
    // stored), in plain form ("X:\...", "\\server\share\...") unless
    // that would name another file (a name ending in a dot or a space keeps
    // the "\\?\" form). path itself when nothing opens there (also when only
    // a look-alike answers to it), the system cannot tell, or the name it
    // tells opens another file (Wine's final path of "t.txt." is "t.txt").
    static tlib::TString FileOf(const tlib::TString& path, IFileApi* api = nullptr);

private:
    enum class EState { Writing, Committed, Failed };

    IFileApi& api;
    EPlacement placement;
    tlib::TString target;
    tlib::TString temporary;
    CFileSink* sink;
    EState state;
    bool kept;
    DWORD failureError;
    bool nameTaken;
    std::vector<tlib::TString> lookAlikes;
    // What the name opened when the object was made.
    bool hasOriginal;
    SFileKey original;

    // FileOf for the file path opens, whose key is given.
    static tlib::TString FileNamed(const tlib::TString& path, const SFileKey& key, IFileApi& api);
    // Closes the sink quietly and deletes the temporary file.
    void Discard();
    // Records error, discards the temporary file and throws text.
    [[noreturn]] void Fail(const wchar_t* text, DWORD error);
    // Puts the temporary file under the target's exact name where a
    // look-alike answers to it (other), without touching that file; fails
    // where the name cannot be made.
    void PlaceBesideLookAlike(const std::wstring& other);
    // Fails unless the name opens the original file now, or nothing.
    // Returns whether it opens something, with its key in now.
    bool CheckName(SFileKey& now);
    // Copies the finished temporary file into the target in two steps (see
    // above) and deletes it.
    void CopyIntoTarget();
    // Sets the hidden and system attributes of the original again when the
    // replacement lost them.
    void RestoreAttributes(DWORD original);
};

// Replaces the file at path with the given bytes through a CAtomicFile: for
// small data files. Throws tlib::TException on failure, leaving the old file
// as it was and no temporary file.
void WriteFileAtomically(const tlib::TString& path, const void* data, uint32_t bytes,
                         IFileApi* api = nullptr);

} // namespace Codex
