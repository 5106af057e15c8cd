/*
 * Tests CRegistryOptions against the current user's registry. Its readers give defaults for
 * missing values and for values of the wrong type, its writers create the key and read back, some
 * readers map out-of-range numbers, and the key name can come from an environment variable. Each
 * fixture test works in a subkey named after the process id, under a root owned by
 * CScratchRegistryKey. Helper methods write values directly through the registry API, so tests can
 * plant values of any type that CRegistryOptions would never write.
 */
#include "app/logic/CRegistryOptions.h"

#include "base/WinApi.h"
#include "tests/support/CScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const wchar_t* const TestRoot = L"Software\\QuillboxLogicTests";

// Every test works under a key of its own, removed afterwards.
class RegistryOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from sharing values.
        subkey =
            L"Software\\QuillboxLogicTests\\" + std::to_wstring(GetCurrentProcessId()) + L"\\0.3";
    }

    // Narrows by copying each unit, which is enough for the ASCII key built in SetUp.
    std::string Key() const { return std::string(subkey.begin(), subkey.end()); }

    bool KeyExists(const wchar_t* path) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Creates the key if needed and stores bytes with any registry type; on failure ASSERT leaves
    // only this helper.
    void WriteRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void WriteDword(const wchar_t* name, DWORD value) {
        WriteRaw(name, REG_DWORD, &value, sizeof(value));
    }
    void WriteString(const wchar_t* name, const std::wstring& value) {
        // REG_SZ sizes are in bytes and include the terminating NUL, hence size + 1 units.
        WriteRaw(name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    // Queries without a buffer only to learn whether the value exists.
    bool ValueExists(const wchar_t* name) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        bool exists =
            RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return exists;
    }

    testsupport::CScratchRegistryKey scratch{TestRoot};
    std::wstring subkey;
};

// Every value of the program with the default that its reader gives when
// nothing usable is stored.
struct SDefaultRow {
    const char* name;
    // Returns int so boolean, integer and string readers fit one table; Recent0 is checked by its
    // length.
    std::function<int(const CRegistryOptions&)> read;
    int expected;
};

// F5Function, DefaultCharEncoding and DefaultNewline appear twice, once for the raw reader and
// once for the mapped one.
const SDefaultRow DefaultRows[] = {
    {"PluginRefreshOnStartup", [](auto& o) { return int(o.ReadPluginRefreshOnStartup()); }, 1},
    {"PluginsDiscoverNew", [](auto& o) { return int(o.ReadPluginsDiscoverNew()); }, 1},
    {"PluginsEnableNew", [](auto& o) { return int(o.ReadPluginsEnableNew()); }, 1},
    {"F5Function", [](auto& o) { return o.ReadRawF5Function(); }, 2},
    {"F5Function", [](auto& o) { return o.ReadF5Function(); }, 2},
    {"DotLogEnable", [](auto& o) { return int(o.ReadDotLogEnable()); }, 1},
    {"RecentDocumentsEnabled", [](auto& o) { return int(o.ReadRecentDocumentsEnabled()); }, 1},
    {"DefaultCharEncoding", [](auto& o) { return o.ReadRawDefaultCharEncoding(); }, 0},
    {"DefaultCharEncoding", [](auto& o) { return o.ReadDefaultCharEncoding(); }, 0},
    {"DefaultNewline", [](auto& o) { return o.ReadRawDefaultNewline(); }, 0},
    {"DefaultNewline", [](auto& o) { return o.ReadDefaultNewline(); }, 0},
    {"DefaultTrailingNewline", [](auto& o) { return int(o.ReadDefaultTrailingNewline()); }, 0},
    {"ConvertSpacesCustomAmount", [](auto& o) { return o.ReadConvertSpacesCustomAmount(); }, 6},
    {"ConvertTabsCustomAmount", [](auto& o) { return o.ReadConvertTabsCustomAmount(); }, 6},
    {"Recent0", [](auto& o) { return int(o.ReadRecent0().size()); }, 0},
};

} // namespace

TEST_F(RegistryOptionsTest, MissingKeyGivesEveryDefaultAndCreatesNothing) {
    CRegistryOptions options(Key());
    for (const SDefaultRow& row : DefaultRows)
        EXPECT_EQ(row.read(options), row.expected) << row.name;
    EXPECT_EQ(options.GetString("Anything", "fallback"), "fallback");
    EXPECT_EQ(options.GetInt("Anything", -5), -5);
    EXPECT_TRUE(options.GetBool("Anything", true));
    // Even deleting a value must not create the key, checked by the absent root below.
    options.DeleteValue("F5Function");
    EXPECT_FALSE(KeyExists(TestRoot));
}

TEST_F(RegistryOptionsTest, ValuesOfAnotherTypeGiveTheDefaults) {
    CRegistryOptions options(Key());
    std::wstring number = L"1";
    // A string where an integer is expected, for every integer and boolean.
    for (const SDefaultRow& row : DefaultRows) {
        std::string name = row.name;
        // Every integer and boolean value is planted as REG_SZ; Recent0 is the one string value
        // and gets a DWORD further down.
        if (name != "Recent0")
            WriteString(std::wstring(name.begin(), name.end()).c_str(), number);
    }
    // A binary value too short for a DWORD, and one of DWORD size.
    WORD shortBinary = 1;
    // These two overwrite the strings planted above; they hold 1, which differs from F5Function's
    // default 2 and DefaultNewline's default 0.
    WriteRaw(L"F5Function", REG_BINARY, &shortBinary, sizeof(shortBinary));
    DWORD longBinary = 1;
    WriteRaw(L"DefaultNewline", REG_BINARY, &longBinary, sizeof(longBinary));
    // A DWORD where a string is expected.
    WriteDword(L"Recent0", 7);
    for (const SDefaultRow& row : DefaultRows)
        EXPECT_EQ(row.read(options), row.expected) << row.name;
}

TEST_F(RegistryOptionsTest, WritesCreateTheKeyAndReadBack) {
    CRegistryOptions options(Key());
    options.SetInt("F5Function", 1);
    // The first write creates the key, which constructing CRegistryOptions did not.
    EXPECT_TRUE(KeyExists(subkey.c_str()));
    options.SetBool("DotLogEnable", false);
    options.SetString("Recent0", "C:\\caf\xe9.txt");
    options.SetInt("ConvertTabsCustomAmount", 0);
    EXPECT_EQ(options.ReadF5Function(), 1);
    EXPECT_FALSE(options.ReadDotLogEnable());
    EXPECT_EQ(options.ReadRecent0(), "C:\\caf\xe9.txt");
    // A stored 0 reads as 0, not as the default 6.
    EXPECT_EQ(options.ReadConvertTabsCustomAmount(), 0);
    // A boolean is "not 0".
    WriteDword(L"DefaultTrailingNewline", 7);
    // Written directly as 7, it still reads as true.
    EXPECT_TRUE(options.ReadDefaultTrailingNewline());
    options.DeleteValue("F5Function");
    EXPECT_FALSE(ValueExists(L"F5Function"));
    // Once the value is deleted, the reader gives the default 2 again.
    EXPECT_EQ(options.ReadF5Function(), 2);
}

TEST_F(RegistryOptionsTest, WritesNeedTheFirstLevelOfTheKey) {
    // Only the levels below the first are created.
    CRegistryOptions options("QuillboxNoSuchRoot\\Product\\0.3");
    // The write fails without throwing, no key appears, and the reader still gives the default.
    options.SetInt("F5Function", 1);
    EXPECT_FALSE(KeyExists(L"QuillboxNoSuchRoot"));
    EXPECT_EQ(options.ReadF5Function(), 2);
}

TEST_F(RegistryOptionsTest, SetIntDefaultDeletesAValueEqualToTheDefault) {
    CRegistryOptions options(Key());
    // SetIntDefault stores its second argument unless it equals the third, in which case it
    // deletes the value; the deletion then brings back the reader's own default, true.
    options.SetIntDefault("PluginsEnableNew", 0, 1);
    EXPECT_TRUE(ValueExists(L"PluginsEnableNew"));
    EXPECT_FALSE(options.ReadPluginsEnableNew());
    options.SetIntDefault("PluginsEnableNew", 0, 0);
    EXPECT_FALSE(ValueExists(L"PluginsEnableNew"));
    EXPECT_TRUE(options.ReadPluginsEnableNew());
    // Deleting what is not there is harmless.
    options.SetIntDefault("PluginsEnableNew", 0, 0);
    EXPECT_FALSE(ValueExists(L"PluginsEnableNew"));
}

TEST_F(RegistryOptionsTest, ReadersMapValuesOutsideTheirRange) {
    struct SRow {
        const wchar_t* name;
        int stored;
        std::function<int(const CRegistryOptions&)> read;
        int expected;
    };
    auto f5 = [](const CRegistryOptions& o) { return o.ReadF5Function(); };
    auto encoding = [](const CRegistryOptions& o) { return o.ReadDefaultCharEncoding(); };
    auto newline = [](const CRegistryOptions& o) { return o.ReadDefaultNewline(); };
    // Values the reader does not keep map to a default: 2 for F5Function, 0 for the other two. The
    // rows sit on each side of every edge, including -1.
    const SRow rows[] = {
        {L"F5Function", 0, f5, 0},
        {L"F5Function", 1, f5, 1},
        {L"F5Function", 2, f5, 2},
        {L"F5Function", 3, f5, 2},
        {L"F5Function", 5, f5, 2},
        {L"F5Function", -1, f5, 2},
        {L"DefaultCharEncoding", 3, encoding, 3},
        {L"DefaultCharEncoding", 4, encoding, 0},
        {L"DefaultCharEncoding", 7, encoding, 0},
        {L"DefaultCharEncoding", -1, encoding, 0},
        {L"DefaultNewline", 2, newline, 2},
        {L"DefaultNewline", 3, newline, 0},
        {L"DefaultNewline", -1, newline, 0},
    };
    CRegistryOptions options(Key());
    for (const SRow& row : rows) {
        // Negative rows are stored as their DWORD bit pattern, so -1 becomes 0xFFFFFFFF.
        WriteDword(row.name, DWORD(row.stored));
        EXPECT_EQ(row.read(options), row.expected)
            << std::string(row.name, row.name + wcslen(row.name)) << " " << row.stored;
    }
    // The raw readers show what is stored (the options dialog needs it).
    WriteDword(L"F5Function", 7);
    EXPECT_EQ(options.ReadRawF5Function(), 7);
    WriteDword(L"DefaultNewline", DWORD(-1));
    // The raw reader returns the stored bits as a signed int, so 0xFFFFFFFF comes back as -1.
    EXPECT_EQ(options.ReadRawDefaultNewline(), -1);
}

TEST(RegistryOptionsKeyTest, EnvironmentChoosesTheKey) {
    // Setting the variable to an empty value with _putenv removes it, so the built-in key applies.
    _putenv("QB_REGISTRY_KEY=");
    EXPECT_EQ(CRegistryOptions::KeyFromEnvironment(), "Software\\Quillbox\\0.3");
    _putenv("QB_REGISTRY_KEY=Software\\QuillboxE2E\\run7");
    EXPECT_EQ(CRegistryOptions::KeyFromEnvironment(), "Software\\QuillboxE2E\\run7");
    _putenv("QB_REGISTRY_KEY=");
    // The default constructor makes the same choice, giving the built-in key while the variable is
    // unset.
    EXPECT_EQ(CRegistryOptions().Key(), "Software\\Quillbox\\0.3");
    // Index 12, past the twelve that Mirror reads, still gets a name.
    EXPECT_EQ(CRegistryOptions::RecentValueName(12), "Recent12");
}
