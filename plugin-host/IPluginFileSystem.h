// The file operations of the plug-in host that tests must be able to fail:
// listing the Plug-ins folder and writing a database file. CPluginFileSystem
// is the real one.
#pragma once

#include "base/TString.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct SFolderEntry {
    tlib::TString name;
    bool directory;
};

class IPluginFileSystem {
public:
    virtual ~IPluginFileSystem() = default;
    // The entries of `folder` (without a trailing backslash). Returns 0, or
    // the Win32 error of the enumeration (ERROR_FILE_NOT_FOUND or
    // ERROR_PATH_NOT_FOUND for a missing folder).
    virtual DWORD ListFolder(const tlib::TString& folder, std::vector<SFolderEntry>& entries) = 0;
    // Replaces `path` by `bytes` atomically: a reader sees the old file or
    // the new one, and a failure keeps the old file. False on failure.
    virtual bool WriteFileAtomically(const tlib::TString& path,
                                     const std::vector<uint8_t>& bytes) = 0;
};

class CPluginFileSystem : public IPluginFileSystem {
public:
    DWORD ListFolder(const tlib::TString& folder, std::vector<SFolderEntry>& entries) override;
    bool WriteFileAtomically(const tlib::TString& path, const std::vector<uint8_t>& bytes) override;
};
