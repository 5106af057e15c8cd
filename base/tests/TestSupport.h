// Helpers shared by the base library's tests.
#pragma once

#include "base/TException.h"
#include "base/TString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tlib {
// Lets GoogleTest print strings in failure messages.
void PrintTo(const TString& s, std::ostream* os);
} // namespace tlib

namespace basetest {

tlib::TString S(const wchar_t* text);
tlib::TString Units(std::initializer_list<uint16_t> units);
std::wstring W(const tlib::TString& s);
std::string Narrow(const std::wstring& text);
// The value of a string's reference counter, read through its first field.
uint32_t RefCountOf(const tlib::TString& s);

// A private folder under the temporary path, removed with the files it holds
// when the object goes.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::wstring& Path() const { return folder; }
    std::wstring PathOf(const wchar_t* name) const { return folder + L"\\" + name; }
    // The names of the files in the folder, sorted.
    std::vector<std::wstring> Files() const;

private:
    std::wstring folder;
};

tlib::TString T(const std::wstring& s);
bool Exists(const std::wstring& path);
// The whole content of a file, or "<cannot open>".
std::string ReadBytes(const std::wstring& path);
// Creates or truncates path and writes content; false on failure.
bool WriteBytes(const std::wstring& path, const std::string& content);

// Passes when fn throws tlib::TException with exactly the given text.
template <typename Fn>::testing::AssertionResult ThrowsText(Fn&& fn, const wchar_t* expected) {
    try {
        fn();
    } catch (const tlib::TException& e) {
        if (std::wstring(e.GetMessage()) == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "threw \"" << Narrow(e.GetMessage())
                                             << "\", expected \"" << Narrow(expected) << "\"";
    } catch (...) {
        return ::testing::AssertionFailure() << "threw something else than TException";
    }
    return ::testing::AssertionFailure() << "did not throw \"" << Narrow(expected) << "\"";
}

} // namespace basetest

#define EXPECT_THROW_TEXT(statement, text)                                                         \
    EXPECT_TRUE(::basetest::ThrowsText([&]() { (void)(statement); }, text))
