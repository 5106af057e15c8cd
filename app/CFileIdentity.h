// CFileIdentity: which file a path names, as the file system tells it once
// the file is open: the volume's serial number and the file's index. Every
// spelling of one file (letter case, "..", "/", an 8.3 name, a folder reached
// through a link, another drive letter for the same folder) gives the same
// identity, so that one file is open in one document only.
//
// Under Wine the serial number follows the drive letter (0 where the file
// system gives none, as tmpfs) and the index is the Unix inode number, so two
// files on two Unix file systems mounted under one drive (two tmpfs folders
// under Z:) can share both. Serial and index alone therefore prove nothing
// where the serial is 0 or a file has several names (hard links, whose final
// paths differ by name): there the folder the file system is mounted at
// (which Wine tells for each Unix file system), the size and the creation
// and last-write times, read from the same handle, must agree as well. The
// times alone are not enough: Linux stamps files with a clock of a few
// milliseconds, so two files written at once share them. A file with a
// single name must agree in its final path (every link and drive letter
// resolved by the system) too.
//
// An identity is taken from the file as it is now: a file replaced by a new
// one (an atomic save writes a new file and renames it over the old) has a
// new index, so whoever keeps an identity reads it again after such a
// change.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <string>

class CFileIdentity {
public:
    // The invalid identity: no file. It is the same file as nothing.
    CFileIdentity() = default;

    // The identity of the file at path now; invalid when there is no file
    // there that can be examined (missing, a folder, a device or pipe, a
    // path in the device namespace), also where only a name that differs
    // from path's in letter case answers on a folder that tells case apart
    // (that file is another one; see IFileApi::LookAlikeOf).
    static CFileIdentity Of(const tlib::TString& path);

    bool IsValid() const { return valid; }
    bool SameFile(const CFileIdentity& other) const;

    // Whether path (of identity file) and otherPath (of identity other, as
    // last read) name one file. The same spelling always does. Otherwise,
    // where both have an identity, the identity decides, whatever the names
    // look like (A.txt and a.txt are two files on a case-sensitive folder);
    // other's identity is read again before two look-alike names are taken
    // for two files, since its file may have changed since it was read.
    // Without both identities the paths compare without regard to case,
    // except in a folder that tells letter case apart, where every part
    // after the drive or share counts as spelled ("P\a.txt" and "p\a.txt"
    // are two names, as are "A.txt" and "a.txt").
    static bool SameFileAt(const tlib::TString& path, const CFileIdentity& file,
                           const tlib::TString& otherPath, const CFileIdentity& other);

    // The file own under another spelling: where a part of path (a folder
    // or the name) exists only in another letter case on a folder that
    // tells case apart, the spelling on disk that answers to path and is
    // the file own (it was renamed); empty when path is spelled as on disk,
    // own is invalid, the folder matches names without regard to case
    // (Windows), or no file that answers is own. With onlyAnswer, own must
    // also be the only file that answers: a name typed in another case that
    // another file answers to as well names neither for certain.
    static tlib::TString RenamedSpelling(const tlib::TString& path, const CFileIdentity& own,
                                         bool onlyAnswer = false);

private:
    bool valid = false;
    uint32_t volumeSerial = 0;
    uint64_t fileIndex = 0;
    uint32_t links = 0;
    // Compared only where serial and index alone prove nothing.
    uint64_t size = 0;
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
    // Upper-cased; empty when the system could not tell them.
    std::wstring finalPath;
    std::wstring volumePath;
};
