// The loader over the in-tree test DLLs: each row a library and the reason
// it gives, or the description it gives. No row raises.
#include "TestSupport.h"

#include "plugin-host/CPluginData.h"
#include "plugin-host/CPluginLoader.h"
#include "plugin-host/InvalidReason.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Marks a library that loaded. Every reason in these tables is a small number, so the all-ones
// value cannot clash with one.
const uint32_t VALID = 0xFFFFFFFF;

struct SLoaded {
    // Defaults to VALID, so a default-built SLoaded counts as a success until Examine fills it in.
    uint32_t reason = VALID;
    SPluginDataInfo info;
};

// Maps the library as a data file, so none of its code runs, and lets CPluginLoader read it into
// info. When LoadLibraryExW fails, the loader is still built, with a null module. The result is
// the loader's reason, or VALID when it did not fail.
SLoaded Examine(const std::wstring& path) {
    SLoaded result;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    uint32_t reason = VALID;
    CPluginLoader loader(T(L"P"), false, T(path), module, true, result.info, reason);
    // The module is freed before the tests read info, so nothing the tests read may point into the
    // mapped image.
    if (module)
        FreeLibrary(module);
    // reason is used only when Failed() is true; any value the loader left in it otherwise is
    // ignored.
    result.reason = loader.Failed() ? reason : VALID;
    return result;
}

TEST(Loader, FixturesGiveTheirReasons) {
    const struct {
        const wchar_t* fixture;
        uint32_t reason;
    } rows[] = {
        {L"good03menu", VALID}, {L"good02save", VALID}, {L"menutype0", VALID},
        {L"version12", VALID},  {L"longname", VALID},   {L"arch00", VALID},
        {L"noresource", 1},     {L"pvshort", 2},        {L"pvempty", 2},
        {L"noname", 3},         {L"emptyname", 3},      {L"itemempty", 4},
        {L"itemnull", 4},       {L"arch01", 6},         {L"arch10", 6},
        {L"nomenutype", 7},     {L"nomenudata", 8},
    };
    for (const auto& row : rows) {
        SLoaded loaded;
        // A loader exception fails the row instead of ending the test. Narrow(T(...)) puts the
        // fixture name into each message.
        ASSERT_NO_THROW(loaded = Examine(FixturePath(row.fixture))) << Narrow(T(row.fixture));
        EXPECT_EQ(row.reason, loaded.reason) << Narrow(T(row.fixture));
        if (row.reason != VALID) {
            // A rejected library leaves no menu behind in info.
            EXPECT_FALSE(loaded.info.menu) << Narrow(T(row.fixture));
        }
    }
}

TEST(Loader, FilesThatAreNoLibraryGiveReason0) {
    CTempFolder temp;
    // An empty file and a short text file; neither is a PE image, so both give reason 0.
    const std::pair<const wchar_t*, std::vector<uint8_t>> files[] = {
        {L"empty.dll", {}},
        {L"text.dll", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E', '\r', '\n'}},
    };
    for (const auto& file : files) {
        std::wstring path = temp.PathOf() + file.first;
        ASSERT_TRUE(WriteBytes(path, file.second));
        EXPECT_EQ(0u, Examine(path).reason) << Narrow(T(file.first));
    }
}

TEST(Loader, ReadsTheFixturesExactly) {
    SLoaded menu = Examine(FixturePath(L"good03menu"));
    ASSERT_EQ(VALID, menu.reason);
    EXPECT_EQ(0u, menu.info.archMajor);
    EXPECT_EQ(3u, menu.info.archMinor);
    EXPECT_EQ(1u, menu.info.versionMajor);
    EXPECT_EQ(2u, menu.info.versionMinor);
    EXPECT_EQ("Menu Plug-in", menu.info.displayName);
    EXPECT_EQ("A plug-in with a menu", menu.info.description);
    EXPECT_FALSE(menu.info.saveEvents);
    ASSERT_TRUE(menu.info.menu);
    CMenu* top = menu.info.menu->GetTopMenu();
    // Five top-level items. This test checks the first four: a command, a separator, a checked
    // check item and a submenu naming "More".
    ASSERT_EQ(5, top->GetItemCount());
    EXPECT_EQ("&Command", top->GetItem(0)->caption);
    EXPECT_EQ(MENU_ITEM_SEPARATOR, top->GetItem(1)->kind);
    EXPECT_TRUE(static_cast<CCheckMenuItem*>(top->GetItem(2))->checked);
    EXPECT_TRUE(static_cast<CSubMenuItem*>(top->GetItem(3))->subMenu == T(L"More"));
    CMenu* more = menu.info.menu->GetMenu(T(L"More"));
    ASSERT_EQ(2, more->GetItemCount());
    EXPECT_EQ("Radio &3", more->GetItem(1)->caption);
    EXPECT_TRUE(static_cast<CRadioMenuItem*>(more->GetItem(1))->checked);

    SLoaded save = Examine(FixturePath(L"good02save"));
    ASSERT_EQ(VALID, save.reason);
    EXPECT_EQ(2u, save.info.archMinor);
    EXPECT_TRUE(save.info.saveEvents);
    // VersionInfo is read for architecture 0.3 only.
    EXPECT_EQ(0u, save.info.versionMajor);
    EXPECT_EQ(0u, save.info.versionMinor);
    CPluginData data(save.info);
    // CPluginData marks the 0.2 save-events library as deprecated with code 17, the code whose
    // text ReasonTextsAtTheEdgesOfTheTable checks.
    EXPECT_TRUE(data.deprecated);
    EXPECT_EQ(17u, data.deprecationCode);

    SLoaded one = Examine(FixturePath(L"menutype0"));
    EXPECT_FALSE(one.info.menu);
    EXPECT_EQ("One Command", one.info.displayName);

    SLoaded twelve = Examine(FixturePath(L"version12"));
    EXPECT_EQ(3u, twelve.info.archMinor);

    SLoaded longName = Examine(FixturePath(L"longname"));
    // A 300-character display name is kept whole.
    EXPECT_EQ(300u, longName.info.displayName.size());
    EXPECT_EQ("Long", longName.info.displayName.substr(0, 4));

    SLoaded zero = Examine(FixturePath(L"arch00"));
    EXPECT_EQ("Zero Plug-in", zero.info.displayName);
    EXPECT_EQ(0u, zero.info.archMinor);
    EXPECT_FALSE(zero.info.menu);
}

TEST(Loader, ChangedResourcesGiveTheirReasons) {
    // good03menu with one resource replaced.
    auto word = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values)
            for (int b = 0; b < 4; b++)
                bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
        return bytes;
    };
    auto cmd = [](const wchar_t* n) { return SItemSpec{MENU_ITEM_COMMAND, n, "", L"", 0}; };
    auto radio = [](const wchar_t* n, int on) {
        return SItemSpec{MENU_ITEM_RADIO, n, "", L"", on};
    };
    // Each row names one resource of good03menu, the bytes that replace it and the reason
    // expected. type defaults to RT_RCDATA; only the string-table rows override it.
    const struct {
        const char* what;
        const wchar_t* resource;
        std::vector<uint8_t> bytes;
        uint32_t reason;
        const wchar_t* type = RT_RCDATA;
    } rows[] = {
        {"MenuType 2", L"MENUTYPE", word({2}), 7},
        {"MenuType of 2 bytes", L"MENUTYPE", {1, 0}, 7},
        {"menu cut short", L"MENUDATA", word({1, 3}), 9},
        {"zero menus", L"MENUDATA", word({0}), 9},
        {"orphan menu", L"MENUDATA", EncodeMenu({{L"", {cmd(L"a")}}, {L"X", {cmd(L"b")}}}, true),
         9},
        {"duplicate item", L"MENUDATA", EncodeMenu({{L"", {cmd(L"a"), cmd(L"a")}}}, true), 10},
        {"caption id missing", L"MENUDATA", EncodeMenu({{L"", {cmd(L"a")}}}, true, 999), 11},
        {"cycle", L"MENUDATA",
         EncodeMenu({{L"", {{MENU_ITEM_SUBMENU, L"s", "", L"A", 0}}},
                     {L"A", {{MENU_ITEM_SUBMENU, L"t", "", L"B", 0}}},
                     {L"B", {{MENU_ITEM_SUBMENU, L"u", "", L"A", 0}}}},
                    true),
         12},
        {"unknown submenu", L"MENUDATA",
         EncodeMenu({{L"", {{MENU_ITEM_SUBMENU, L"s", "", L"Z", 0}}}}, true), 13},
        {"two checked radios", L"MENUDATA",
         EncodeMenu({{L"", {radio(L"a", 1), radio(L"b", 1)}}}, true), 14},
        {"no checked radio", L"MENUDATA", EncodeMenu({{L"", {radio(L"a", 0)}}}, true), 15},
        {"SaveEvents 2", L"SAVEEVENTS", word({2}), 16},
        {"SaveEvents of 2 bytes", L"SAVEEVENTS", {1, 0}, 16},
        {"VersionInfo of 4 bytes", L"VERSIONINFO", word({1}), 19},
        // Strings 0-15 are one block of counted strings; a count must not
        // lead past the block's end.
        {"string 0 longer than its block", MAKEINTRESOURCEW(1), {0xFF, 0xFF}, 3, RT_STRING},
        {"string 1 longer than its block, captions behind it",
         MAKEINTRESOURCEW(1),
         {1, 0, 'N', 0, 0xFF, 0xFF},
         11,
         RT_STRING},
    };
    CTempFolder temp;
    int n = 0;
    for (const auto& row : rows) {
        // A fresh copy per row, so a replaced resource never carries over into the next row.
        std::wstring path = temp.PathOf(L"changed") + std::to_wstring(n++) + L".dll";
        CopyFixture(L"good03menu", path);
        // The replacement has to succeed first, or the reason would come from an unchanged copy.
        ASSERT_TRUE(ReplaceResource(path, row.resource, row.bytes, row.type)) << row.what;
        EXPECT_EQ(row.reason, Examine(path).reason) << row.what;
    }
}

// 0 and 22 are the first and last texts in the table; 23 falls past the end and gives the fallback
// text.
TEST(Loader, ReasonTextsAtTheEdgesOfTheTable) {
    EXPECT_STREQ("Save handlers for 0.2 plug-ins are deprecated.", GetInvalidReasonText(17));
    EXPECT_STREQ("Runtime error in plug-in.", GetInvalidReasonText(22));
    EXPECT_STREQ("Unknown reason", GetInvalidReasonText(23));
    EXPECT_STREQ("Invalid DLL file.", GetInvalidReasonText(0));
}

TEST(Loader, StdcallExportHasItsPlainName) {
    // Loaded normally, not as a data file, so GetProcAddress can resolve exports. The export has
    // to be found under the undecorated name.
    HMODULE module = LoadLibraryW(FixturePath(L"initialise").c_str());
    ASSERT_TRUE(module);
    EXPECT_TRUE(GetProcAddress(module, "PluginInitialise"));
    FreeLibrary(module);
}

} // namespace
