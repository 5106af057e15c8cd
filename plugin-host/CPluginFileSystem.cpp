/*
 * Lists folders and writes whole files for the plug-in host through the platform's file calls.
 */
#include "plugin-host/IPluginFileSystem.h"

#include "base/CAtomicFile.h"
#include "base/TException.h"

#include <string>

// Appends entries in the order the system returns them. Returns 0 on success, or a system error
// code.
DWORD CPluginFileSystem::ListFolder(const tlib::TString& folder,
                                    std::vector<SFolderEntry>& entries) {
    std::wstring pattern(folder.GetData(), folder.length);
    pattern += L"\\*";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = 0;
    do {
        SFolderEntry entry;
        entry.name = tlib::TString(static_cast<uint32_t>(wcslen(data.cFileName)), data.cFileName);
        entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(entry);
    } while (FindNextFileW(find, &data));
    error = GetLastError();
    FindClose(find);
    // Only ERROR_NO_MORE_FILES marks the end of a full listing. Otherwise entries is emptied,
    // including what it held before the call.
    if (error == ERROR_NO_MORE_FILES)
        return 0;
    // A listing that broke off is not a complete one.
    entries.clear();
    // Codes that would read as success or as an absent folder become ERROR_READ_FAULT, since the
    // folder was opened.
    if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return ERROR_READ_FAULT;
    return error;
}

bool CPluginFileSystem::WriteFileAtomically(const tlib::TString& path,
                                            const std::vector<uint8_t>& bytes) {
    // Reports a failed write as false; only tlib::TException is caught.
    try {
        Codex::WriteFileAtomically(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return true;
    } catch (tlib::TException&) {
        return false;
    }
}
