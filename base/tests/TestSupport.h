// Helpers shared by the base library's tests.
#pragma once

#include "base/TException.h"
#include "base/TString.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace basetest {

// The shared test support under the names these tests use.
using testsupport::FileExists;
using testsupport::Narrow;
using testsupport::ReadBytes;
using testsupport::T;
using testsupport::W;
using testsupport::WriteBytes;

// The folder of the file tests: everything in it must be removable when the
// test ends, so a handle the code under test left open fails the test.
class TempFolder : public testsupport::CTempFolder {
public:
    TempFolder() : CTempFolder(ERemoval::MustSucceed) {}
};

tlib::TString S(const wchar_t* text);
tlib::TString Units(std::initializer_list<uint16_t> units);
// The value of a string's reference counter, read through its first field.
uint32_t RefCountOf(const tlib::TString& s);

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
