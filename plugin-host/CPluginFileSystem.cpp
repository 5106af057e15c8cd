#include "plugin-host/IPluginFileSystem.h"

#include <string>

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
    if (error == ERROR_NO_MORE_FILES)
        return 0;
    // A listing that broke off is not a complete one.
    entries.clear();
    if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return ERROR_READ_FAULT;
    return error;
}

bool CPluginFileSystem::WriteFileAtomically(const tlib::TString& path,
                                            const std::vector<uint8_t>& bytes) {
    // A temporary file beside the target, flushed, then moved over it.
    std::wstring target(path.GetData(), path.length);
    std::wstring temporary = target + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        DWORD chunk =
            static_cast<DWORD>(bytes.size() - done > 0x100000 ? 0x100000 : bytes.size() - done);
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    ok = ok && MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}
