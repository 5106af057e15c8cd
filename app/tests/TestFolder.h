// A fresh folder under the temporary folder for one test, removed with its
// files (not subfolders' contents beyond one level) afterwards.
#pragma once

#include "base/WinApi.h"

#include <string>

class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    // The folder, ending with a backslash.
    const std::wstring& Path() const { return path; }
    // Writes bytes to a file in the folder; returns its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;
    static std::string Read(const std::wstring& file);

private:
    std::wstring path;
};
