/*
 * Exercises the registry wrapper under a per-process key below a scratch test key. It covers
 * opening and creating keys, round-tripping values, and telling missing values apart from ones of
 * the wrong type. It also covers relative and rooted paths, deleting values, and failures reported
 * as exceptions carrying a reason. Each test builds its own TRegistry objects.
 */
#include "framework/Registry.h"

#include "base/WinApi.h"
#include "tests/support/CScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <string>

using namespace fw;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id makes the key distinct for each running test process.
        key = "Software\\QuillboxFrameworkTests\\" + std::to_string(GetCurrentProcessId());
    }
    // Runs read and returns the reason of the ERegistryException it throws. If nothing is thrown
    // it records a failure and returns Failed, so an expectation of Failed still shows the problem
    // through that recorded failure.
    ERegistryException::TReason ReasonOf(const std::function<void()>& read) {
        try {
            read();
        } catch (const ERegistryException& e) {
            return e.Reason();
        }
        ADD_FAILURE() << "no exception";
        return ERegistryException::Failed;
    }
    testsupport::CScratchRegistryKey scratch{L"Software\\QuillboxFrameworkTests"};
    std::string key;
};

} // namespace

TEST_F(RegistryTest, MissingKeyIsReportedByOpenKeyAndCreatedOnRequest) {
    TRegistry reg;
    // Without create, a missing key gives false and leaves no current key.
    EXPECT_FALSE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    EXPECT_TRUE(reg.OpenKey(key, true));
    reg.CloseKey();
    EXPECT_TRUE(reg.OpenKey(key, false));
}

TEST_F(RegistryTest, ReadsTellMissingValueFromWrongType) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    EXPECT_EQ(ReasonOf([&] { reg.ReadInteger("Absent"); }), ERegistryException::ValueMissing);
    EXPECT_EQ(ReasonOf([&] { reg.ReadString("Absent"); }), ERegistryException::ValueMissing);
    reg.WriteString("Text", "12");
    reg.WriteInteger("Number", 12);
    EXPECT_EQ(ReasonOf([&] { reg.ReadInteger("Text"); }), ERegistryException::WrongType);
    EXPECT_EQ(ReasonOf([&] { reg.ReadBool("Text"); }), ERegistryException::WrongType);
    EXPECT_EQ(ReasonOf([&] { reg.ReadString("Number"); }), ERegistryException::WrongType);
    // A binary value of DWORD size is still not an integer.
    DWORD raw = 1;
    // The value is written straight through the Win32 call as REG_BINARY, four bytes like a DWORD.
    // ReadInteger must therefore judge by the stored type, not by the size.
    RegSetValueExW(reg.CurrentKey(), L"Binary", 0, REG_BINARY, reinterpret_cast<BYTE*>(&raw),
                   sizeof(raw));
    EXPECT_EQ(ReasonOf([&] { reg.ReadInteger("Binary"); }), ERegistryException::WrongType);
}

TEST_F(RegistryTest, ValuesRoundTrip) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger("Int", -5);
        reg.WriteBool("Yes", true);
        reg.WriteBool("No", false);
        reg.WriteString("Text", "Caf\xE9 \x80 & co");
        reg.WriteString("Empty", "");
    }
    // The writer closed at the brace above; this reader is opened with KEY_READ only.
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadInteger("Int"), -5);
    EXPECT_TRUE(reg.ReadBool("Yes"));
    EXPECT_FALSE(reg.ReadBool("No"));
    EXPECT_EQ(reg.ReadString("Text"), "Caf\xE9 \x80 & co");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    // Stored through the wide API: other programs read the same text.
    wchar_t buffer[64] = {};
    DWORD size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExW(reg.CurrentKey(), L"Text", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buffer), L"Caf\u00E9 \u20AC & co");
}

TEST_F(RegistryTest, OpensRelativeToTheOpenKeyAndFromTheRootWithABackslash) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger("Here", 1);
    reg.CloseKey();
    // Each relative OpenKey descends from the key currently open, one level at a time.
    ASSERT_TRUE(reg.OpenKey("Software", false));
    ASSERT_TRUE(reg.OpenKey("QuillboxFrameworkTests", false));
    ASSERT_TRUE(reg.OpenKey(std::to_string(GetCurrentProcessId()), false));
    EXPECT_EQ(reg.ReadInteger("Here"), 1);
    // A leading backslash resolves the full path from the root, not below the process key that is
    // open.
    ASSERT_TRUE(reg.OpenKey("\\" + key, false));
    EXPECT_EQ(reg.ReadInteger("Here"), 1);
}

TEST_F(RegistryTest, DeleteValueAndWritesWithoutWriteAccess) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger("Gone", 3);
        EXPECT_TRUE(reg.ValueExists("Gone"));
        EXPECT_TRUE(reg.DeleteValue("Gone"));
        EXPECT_FALSE(reg.ValueExists("Gone"));
        // Deleting a value that is already gone reports false rather than throwing.
        EXPECT_FALSE(reg.DeleteValue("Gone"));
    }
    TRegistry reader(KEY_READ);
    ASSERT_TRUE(reader.OpenKey(key, false));
    // Writing through a read-only handle and reading with no key open both give the general Failed
    // reason.
    EXPECT_EQ(ReasonOf([&] { reader.WriteInteger("X", 1); }), ERegistryException::Failed);
    TRegistry closed;
    EXPECT_EQ(ReasonOf([&] { closed.ReadInteger("X"); }), ERegistryException::Failed);
}
