// CFileIdentity: which file a path names, as the file system tells it once
// the file is open: the volume's serial number and the file's index. Every
// spelling of one file (letter case, "..", "/", an 8.3 name, a folder reached
// through a link, another drive letter for the same folder) gives the same
// identity, so that one file is open in one document only.
//
// Under Wine the serial number follows the drive letter and the index is the
// Unix inode number, so two files on two Unix file systems mounted under one
// drive (two tmpfs folders under Z:) can share both. The file's final path
// (every link and drive letter resolved by the system) tells them apart: a
// file with a single name must agree in it too. A file with several names
// (hard links) is one file by serial and index alone.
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
    CFileIdentity(uint32_t volumeSerial, uint64_t fileIndex, uint32_t links,
                  const std::wstring& finalPath);

    // The identity of the file at path now; invalid when there is no file
    // there that can be examined (missing, a folder, a device or pipe, a
    // path in the device namespace).
    static CFileIdentity Of(const tlib::TString& path);

    bool IsValid() const { return valid; }
    bool SameFile(const CFileIdentity& other) const;

private:
    bool valid = false;
    uint32_t volumeSerial = 0;
    uint64_t fileIndex = 0;
    uint32_t links = 0;
    // Upper-cased; empty when the system could not tell it.
    std::wstring finalPath;
};
