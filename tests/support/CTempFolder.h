// A private folder under the temporary path for one test, removed with
// everything in it (subfolders and read-only files too) when the object goes.
// A folder made with MustSucceed fails the test when something in it cannot
// be removed then: a handle the code under test left open.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class CTempFolder {
public:
    enum class ERemoval { Quiet, MustSucceed };

    explicit CTempFolder(ERemoval removal = ERemoval::Quiet);
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder();

    // The folder, without a trailing backslash.
    const std::wstring& Path() const { return folder; }
    // The full path of name in the folder; with no name, the folder with a
    // trailing backslash.
    std::wstring PathOf(const std::wstring& name = std::wstring()) const {
        return folder + L"\\" + name;
    }
    // The names of the files and folders in the folder, sorted.
    std::vector<std::wstring> Files() const;
    // Writes bytes to a file of the folder (a test failure when that fails)
    // and returns its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;

private:
    std::wstring folder;
    ERemoval removal;
    bool made = false;
};

} // namespace testsupport
