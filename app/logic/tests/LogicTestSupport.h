// Helpers shared by the logic tests.
#pragma once

#include "base/TString.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tlib {
void PrintTo(const TString& s, std::ostream* os);
} // namespace tlib

namespace logictest {

tlib::TString S(const std::wstring& text);
std::wstring W(const tlib::TString& s);
std::string Narrow(const std::wstring& text);

// A fresh folder under the test run's temporary folder, removed with its
// files when the object goes.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::wstring& Path() const { return path; }
    std::wstring File(const std::wstring& name) const { return path + L"\\" + name; }
    // Names of the files in the folder, sorted.
    std::wstring Listing() const;

private:
    std::wstring path;
};

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

} // namespace logictest
