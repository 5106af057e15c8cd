/*
 * Tests three things: the mapping between stored load-method bytes and the list indexes of the
 * open-options dialog, the choices object that dialog drives, and the loading and writing of the
 * options dialog's values in a scratch registry key. The mapping tests walk every byte and a range
 * of indexes and check which cases give no value and which throw, with exact messages. The options
 * fixture is its own IOptionsSite: it counts recent-document clears and can make them throw.
 */
#include "tests/support/CScratchRegistryKey.h"
#include "tests/support/TStringText.h"

#include "app/logic/OpenOptionsMapping.h"
#include "app/logic/OptionsValues.h"

#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Returns the message of a thrown fw::Exception, or an empty string when run returns normally;
// other exception types pass through.
std::string ThrownText(const std::function<void()>& run) {
    try {
        run();
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST(OpenOptionsMappingTest, EverySetterValue) {
    // Charset bytes 0–1 and newline bytes 0–4 map straight to indexes, and the rest throw.
    // Trailing-newline bytes 0–1 map across and invalid-character bytes 1–2 map to 0–1, while the
    // rest give no value instead of throwing.
    for (int m = 0; m < 256; ++m) {
        uint8_t method = uint8_t(m);
        if (m <= 1)
            EXPECT_EQ(CharsetIndexOf(method), m);
        else
            EXPECT_EQ(ThrownText([&] { CharsetIndexOf(method); }),
                      "TOpenOptionsForm::SetCharsetLoadMethod() - Invalid character set")
                << m;
        if (m <= 4)
            EXPECT_EQ(NewlineIndexOf(method), m);
        else
            EXPECT_EQ(ThrownText([&] { NewlineIndexOf(method); }),
                      "TOpenOptionsForm::SetNewlineLoadMethod() - Invalid newline load method")
                << m;
        EXPECT_EQ(TrailingNewlineIndexOf(method), m <= 1 ? std::optional<int>(m) : std::nullopt)
            << m;
        EXPECT_EQ(InvalidCharactersIndexOf(method),
                  m == 1 || m == 2 ? std::optional<int>(m - 1) : std::nullopt)
            << m;
    }
}

TEST(OpenOptionsMappingTest, EveryGetterIndex) {
    // Outside their lists, charset and newline indexes give no value, while the trailing-newline
    // and invalid-character lists throw. An invalid-character method is its index plus one.
    for (int index = -2; index <= 6; ++index) {
        EXPECT_EQ(CharsetMethodAt(index),
                  index == 0 || index == 1 ? std::optional<uint8_t>(index) : std::nullopt);
        EXPECT_EQ(NewlineMethodAt(index),
                  index >= 0 && index <= 4 ? std::optional<uint8_t>(index) : std::nullopt);
        if (index == 0 || index == 1) {
            EXPECT_EQ(TrailingNewlineMethodAt(index), index);
            EXPECT_EQ(InvalidCharactersMethodAt(index), index + 1);
        } else {
            EXPECT_EQ(ThrownText([&] { TrailingNewlineMethodAt(index); }),
                      "TOpenOptionsForm::GetTrailingNewlineMethod() - Invalid item index");
            EXPECT_EQ(ThrownText([&] { InvalidCharactersMethodAt(index); }),
                      "TOpenOptionsForm::GetInvalidCharactersMethod() - Invalid item index");
        }
    }
}

TEST(OpenOptionsMappingTest, RoundsOfTheFormWithTheUser) {
    // Not opened at all: the dialog's own options.
    EXPECT_EQ(SLoadOptions(), (SLoadOptions{0, 0, 0, 0}));

    // OK without changes: the invalid-character list starts at "Remove".
    COpenOptionsChoices form;
    SLoadOptions options;
    form.Set(options);
    // Index 0 of the invalid-character list maps back to method 1, so Get turns the initial 0 into
    // 1.
    EXPECT_EQ(form.Get(), (SLoadOptions{0, 0, 0, 1}));

    // "No" arrives as 1; the newline choice through its own handler.
    form.ChooseTrailingNewline(1);
    form.ChooseNewline(3);
    EXPECT_EQ(form.Get(), (SLoadOptions{0, 3, 1, 1}));

    // ANSI and "Replace with ?" confirmed, then shown again.
    form.Set(options);
    // Set from the unchanged options has reset the newline and trailing choices made before, so
    // only charset 1 and invalid method 2 show up.
    form.ChooseCharset(1);
    form.ChooseInvalidCharacters(1);
    options = form.Get();
    EXPECT_EQ(options, (SLoadOptions{1, 0, 0, 2}));
    form.Set(options);
    EXPECT_EQ(form.charsetIndex, 1);
    EXPECT_EQ(form.invalidIndex, 1);

    // A choice made and cancelled while the option is still "ask" shows
    // again: "ask" leaves the list as it was.
    COpenOptionsChoices fresh;
    fresh.Set(SLoadOptions());
    fresh.ChooseInvalidCharacters(1);
    fresh.Set(SLoadOptions()); // Cancel, then Format Options again
    EXPECT_EQ(fresh.invalidIndex, 1);
    // The trailing list's handler picks up the newline list as it is.
    fresh.newlineIndex = 4;
    fresh.ChooseTrailingNewline(0);
    // ChooseTrailingNewline also copies the newline list's current index into newlineMethod.
    EXPECT_EQ(fresh.newlineMethod, 4);
}

namespace {

class OptionsValuesTest : public ::testing::Test, public IOptionsSite {
protected:
    // Declared before options, so scratch is built before it and destroyed after it.
    testsupport::CScratchRegistryKey scratch{L"Software\\QuillboxLogicTests"};

    void ClearRecentDocuments() override {
        ++clears;
        if (failClear)
            throw fw::Exception("CQBApp::SaveRecentDocuments() - Failed");
    }
    // A value that reads back as the -99 default counts as absent.
    bool Exists(const char* name) { return options.GetInt(name, -99) != -99; }

    CRegistryOptions options{"Software\\QuillboxLogicTests\\0.3"};
    int clears = 0;
    bool failClear = false;
};

} // namespace

TEST_F(OptionsValuesTest, LoadTable) {
    struct SRow {
        const char* what;
        std::function<void(const CRegistryOptions&)> store;
        std::function<bool(const SOptionsValues&)> check;
    };
    // A missing key turns on remembering, discovery and new plug-ins and selects F5 index 2.
    // Discovery off forces enableNew off and disabled even with 1 stored. Out-of-range F5, charset
    // or newline values give index -1. The clear button needs a non-empty Recent0 and remembering
    // on.
    const SRow rows[] = {
        {"missing key", [](auto&) {},
         [](const SOptionsValues& v) {
             return v.recentDocumentsEnabled && !v.clearButtonEnabled && v.discoverNew &&
                    v.enableNew && v.enableNewEnabled && v.f5Index == 2 && v.dotLogEnabled &&
                    v.charsetIndex == 0 && v.newlineIndex == 0 && !v.trailingNewline;
         }},
        {"discovery off",
         [](auto& o) {
             o.SetInt("PluginsDiscoverNew", 0);
             o.SetInt("PluginsEnableNew", 1);
         },
         [](const SOptionsValues& v) {
             return !v.discoverNew && !v.enableNew && !v.enableNewEnabled;
         }},
        {"enable new off", [](auto& o) { o.SetInt("PluginsEnableNew", 0); },
         [](const SOptionsValues& v) { return v.enableNewEnabled && !v.enableNew; }},
        {"F5Function 7", [](auto& o) { o.SetInt("F5Function", 7); },
         [](const SOptionsValues& v) { return v.f5Index == -1; }},
        {"F5Function 0", [](auto& o) { o.SetInt("F5Function", 0); },
         [](const SOptionsValues& v) { return v.f5Index == 0; }},
        {"DefaultNewline -1", [](auto& o) { o.SetInt("DefaultNewline", -1); },
         [](const SOptionsValues& v) { return v.newlineIndex == -1 && v.charsetIndex == 0; }},
        {"DefaultCharEncoding 4", [](auto& o) { o.SetInt("DefaultCharEncoding", 4); },
         [](const SOptionsValues& v) { return v.charsetIndex == -1; }},
        {"Recent0 set", [](auto& o) { o.SetString("Recent0", "C:\\a.txt"); },
         [](const SOptionsValues& v) { return v.clearButtonEnabled; }},
        {"Recent0 set, remembering off",
         [](auto& o) {
             o.SetString("Recent0", "C:\\a.txt");
             o.SetInt("RecentDocumentsEnabled", 0);
         },
         [](const SOptionsValues& v) {
             return !v.recentDocumentsEnabled && !v.clearButtonEnabled;
         }},
        {"Recent0 empty", [](auto& o) { o.SetString("Recent0", ""); },
         [](const SOptionsValues& v) { return !v.clearButtonEnabled; }},
        {"format values",
         [](auto& o) {
             o.SetInt("DefaultCharEncoding", 3);
             o.SetInt("DefaultNewline", 2);
             o.SetInt("DefaultTrailingNewline", 1);
             o.SetInt("DotLogEnable", 0);
         },
         [](const SOptionsValues& v) {
             return v.charsetIndex == 3 && v.newlineIndex == 2 && v.trailingNewline &&
                    !v.dotLogEnabled;
         }},
    };
    // Each row starts from an emptied key, so earlier rows leave nothing behind.
    for (const SRow& row : rows) {
        scratch.Clear();
        row.store(options);
        EXPECT_TRUE(row.check(LoadOptionsValues(options))) << row.what;
    }
}

TEST_F(OptionsValuesTest, EveryValueIsWrittenAndDiscoveryOffDeletesEnableNew) {
    SOptionsValues values = LoadOptionsValues(options);
    // With the loaded defaults no choice is missing, and all eight values are stored.
    ASSERT_FALSE(WriteOptionsValues(values, options, *this));
    for (const char* name : {"PluginsDiscoverNew", "PluginsEnableNew", "F5Function", "DotLogEnable",
                             "RecentDocumentsEnabled", "DefaultCharEncoding", "DefaultNewline",
                             "DefaultTrailingNewline"})
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_EQ(clears, 0);

    // Discovery off: "Enable new plug-ins" is deleted and reads as true.
    values.discoverNew = false;
    values.enableNew = false;
    ASSERT_FALSE(WriteOptionsValues(values, options, *this));
    EXPECT_FALSE(Exists("PluginsEnableNew"));
    EXPECT_TRUE(options.ReadPluginsEnableNew());
    // Opened again: disabled and unchecked; discovery checked again keeps it
    // unchecked, and OK stores 0.
    SOptionsValues again = LoadOptionsValues(options);
    EXPECT_FALSE(again.enableNewEnabled);
    EXPECT_FALSE(again.enableNew);
    again.discoverNew = true;
    again.enableNewEnabled = true;
    // enableNew stayed false from loading, so re-enabling the box stores 0.
    ASSERT_FALSE(WriteOptionsValues(again, options, *this));
    EXPECT_EQ(options.GetInt("PluginsEnableNew", -99), 0);
}

TEST_F(OptionsValuesTest, UncheckingRememberClearsTheListAndAFailedClearStillWritesTheRest) {
    SOptionsValues values = LoadOptionsValues(options);
    values.recentDocumentsEnabled = false;
    // Turning remembering off asks the site to clear the recent list once.
    ASSERT_FALSE(WriteOptionsValues(values, options, *this));
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(options.ReadRecentDocumentsEnabled());

    scratch.Clear();
    failClear = true;
    values.charsetIndex = 2;
    values.trailingNewline = true;
    // The clear throws, yet the charset and trailing-newline values are stored afterwards.
    EXPECT_THROW(WriteOptionsValues(values, options, *this), fw::Exception);
    EXPECT_EQ(options.ReadRawDefaultCharEncoding(), 2);
    EXPECT_TRUE(options.ReadDefaultTrailingNewline());
}

TEST_F(OptionsValuesTest, AListWithoutASelectionIsRefusedAndNothingIsWritten) {
    options.SetInt("F5Function", 7);
    options.SetInt("DefaultNewline", -1);
    SOptionsValues values = LoadOptionsValues(options);
    values.dotLogEnabled = false;
    values.charsetIndex = 3;
    values.recentDocumentsEnabled = false;

    // F5 and newline both lack a selection; F5, on page 0, is reported first. Nothing is written:
    // F5, DotLog and charset are unchanged, discovery is absent, and no clear ran.
    std::optional<SMissingChoice> missing = WriteOptionsValues(values, options, *this);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->page, 0);
    EXPECT_EQ(missing->Message(),
              "Please choose a value for \"F5 shortcut key\" on the Main page.");
    EXPECT_EQ(options.ReadRawF5Function(), 7);
    EXPECT_TRUE(options.ReadDotLogEnable());
    EXPECT_EQ(options.ReadRawDefaultCharEncoding(), 0);
    EXPECT_FALSE(Exists("PluginsDiscoverNew"));
    EXPECT_EQ(clears, 0);

    values.f5Index = 2;
    missing = WriteOptionsValues(values, options, *this);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->page, 1);
    EXPECT_EQ(missing->Message(),
              "Please choose a value for \"Newline format\" on the Format page.");
    values.newlineIndex = -1;
    values.charsetIndex = -1;
    // With both Format lists unselected, the character encoding is reported before the newline
    // format.
    EXPECT_EQ(FindMissingChoice(values)->Message(),
              "Please choose a value for \"Character encoding\" on the Format page.");

    values.charsetIndex = 3;
    values.newlineIndex = 1;
    // Once every list has a selection, all values are written and the clear runs.
    ASSERT_FALSE(WriteOptionsValues(values, options, *this));
    EXPECT_EQ(options.ReadRawF5Function(), 2);
    EXPECT_EQ(options.ReadRawDefaultNewline(), 1);
    EXPECT_FALSE(options.ReadDotLogEnable());
    EXPECT_EQ(clears, 1);
}
