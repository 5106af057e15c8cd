/*
 * Makes a folder for one test under the temporary path and removes it with RemoveTree when the
 * object goes. Each name joins the process id with a counter shared by every instance in the
 * process, so folders alive at the same time never share a name. The made flag ties the destructor
 * to the constructor: a folder this object did not create is never touched.
 */
#include "tests/support/CTempFolder.h"

#include "tests/support/TestFiles.h"

#include "base/WinApi.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

CTempFolder::CTempFolder(ERemoval removal) : removal(removal) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    EXPECT_TRUE(n > 0 && n <= MAX_PATH) << "GetTempPathW failed: " << GetLastError();
    // When GetTempPathW failed or the path did not fit, base stays empty and the folder name
    // starts with a backslash.
    std::wstring base(temp, n > 0 && n <= MAX_PATH ? n : 0);
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    // A folder left by an earlier run of the same process id is skipped, not
    // reused: the test starts empty.
    static unsigned serial = 0;
    // Up to 1000 names are tried; any error other than an existing name ends the search at once
    // and fails the test.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        folder = base + L"\\qb-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++serial);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            made = true;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    ADD_FAILURE() << "cannot make a temporary folder: " << GetLastError();
}

CTempFolder::~CTempFolder() {
    // Only what this object made is removed.
    if (!made)
        return;
    RemoveTree(folder);
    // RemoveTree reports nothing, so success is judged by whether the folder is still there
    // afterwards.
    if (removal == ERemoval::MustSucceed) {
        EXPECT_FALSE(FileExists(folder)) << "something in the temporary folder is still open";
    }
}

std::vector<std::wstring> CTempFolder::Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // The order FindFirstFileW returns is not relied on; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring CTempFolder::Write(const std::wstring& name, const std::string& bytes) const {
    std::wstring path = PathOf(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

} // namespace testsupport
