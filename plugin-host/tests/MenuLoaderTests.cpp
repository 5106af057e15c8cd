// The menu reader in both forms: a table of inputs giving a code or a menu,
// every cut of valid data, a seeded round trip through Serialise, hostile
// counts and the cap on a menu's expanded size.
#include "TestSupport.h"

#include "plugin-host/ByteWriter.h"
#include "plugin-host/CMenuLoader.h"
#include "plugin-host/CPluginData.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// The Read result for a loaded menu. CMenuException codes seen here run from 0 to 6, so -1 cannot
// clash with one.
const int OK = -1;
const int BOTH = 0, BLOCK = 1, MODULE = 2;

// Helpers fill SItemSpec in the order kind, name, caption, submenu target, checked flag.
SItemSpec Cmd(const wchar_t* name) {
    return {MENU_ITEM_COMMAND, name, "cap", L"", 0};
}
SItemSpec Sub(const wchar_t* name, const wchar_t* target) {
    return {MENU_ITEM_SUBMENU, name, "sub", target, 0};
}
SItemSpec Sep() {
    return {MENU_ITEM_SEPARATOR, L"", "", L"", 0};
}
SItemSpec Check(const wchar_t* name, int on) {
    return {MENU_ITEM_CHECK, name, "chk", L"", on};
}
SItemSpec Radio(const wchar_t* name, int on) {
    return {MENU_ITEM_RADIO, name, "rad", L"", on};
}
// An item of any kind number, used for kinds outside the known set.
SItemSpec Kind(uint32_t kind) {
    return {kind, L"x", "x", L"", 0};
}

// Loads good03menu once per suite as a data file. In the module form the loader gets this module,
// and a caption missing from its string table gives code 2.
class MenuModule : public ::testing::Test {
protected:
    static HMODULE module;
    static void SetUpTestSuite() {
        module =
            LoadLibraryExW(FixturePath(L"good03menu").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() { FreeLibrary(module); }

    // -1 for a menu, else the code.
    static int Read(const std::vector<uint8_t>& bytes, bool moduleForm,
                    std::unique_ptr<CPluginMenu>* result = nullptr) {
        try {
            CPluginMenu* menu = moduleForm ? CMenuLoader(module, bytes.data(), bytes.size()).Load()
                                           : CMenuLoader(bytes.data(), bytes.size()).Load();
            if (result)
                result->reset(menu);
            else
                delete menu;
            return OK;
        } catch (CMenuException& e) {
            return e.code;
        }
    }
};
HMODULE MenuModule::module = nullptr;

struct SMenuCase {
    const char* what;
    std::vector<SMenuSpec> menus;
    int code;
    // BOTH, BLOCK only (an empty name is a format error in the module form)
    // or MODULE only (the block form accepts empty names, so that stored
    // files stay readable).
    int forms;
};

TEST_F(MenuModule, InputsGiveTheirCodeInBothForms) {
    ASSERT_TRUE(module);
    // Codes seen below: 0 malformed data, 1 a duplicate item or menu name, 3 a later menu naming
    // an earlier one, 4 a menu naming itself, the top menu or an undefined menu, 5 two checked
    // radios in a run, and 6 none checked.
    const SMenuCase cases[] = {
        {"two separators in a row", {{L"", {Cmd(L"a"), Sep(), Sep(), Cmd(L"b")}}}, OK, BOTH},
        {"empty name after a separator", {{L"", {Sep(), Cmd(L"")}}}, 1, BLOCK},
        {"empty command name", {{L"", {Cmd(L"")}}}, 0, MODULE},
        {"empty command name read from a stored block", {{L"", {Cmd(L"")}}}, OK, BLOCK},
        {"two radio groups",
         {{L"", {Radio(L"a", 1), Radio(L"b", 0), Sep(), Radio(L"c", 0), Radio(L"d", 1)}}},
         OK,
         BOTH},
        {"radio run unchecked before a command",
         {{L"", {Radio(L"a", 0), Radio(L"b", 0), Cmd(L"c")}}},
         6,
         BOTH},
        {"radio run unchecked at the end",
         {{L"", {Cmd(L"c"), Radio(L"a", 0), Radio(L"b", 0)}}},
         6,
         BOTH},
        {"radio run with two checked", {{L"", {Radio(L"a", 1), Radio(L"b", 1)}}}, 5, BOTH},
        {"checked flag of 7 counts as checked",
         {{L"", {Radio(L"a", 7), Check(L"b", 0)}}},
         OK,
         BOTH},
        {"menu naming itself", {{L"", {Sub(L"s", L"M")}}, {L"M", {Sub(L"t", L"M")}}}, 4, BOTH},
        {"later menu naming an earlier one",
         {{L"", {Sub(L"s", L"A")}}, {L"A", {Sub(L"t", L"B")}}, {L"B", {Sub(L"u", L"A")}}},
         3,
         BOTH},
        {"earlier menu naming a later one",
         {{L"", {Sub(L"s", L"A")}}, {L"A", {Sub(L"t", L"B")}}, {L"B", {Cmd(L"u")}}},
         OK,
         BOTH},
        {"submenu shared by two items",
         {{L"", {Sub(L"s", L"A"), Sub(L"t", L"A")}}, {L"A", {Cmd(L"u")}}},
         OK,
         BOTH},
        {"item named like an earlier menu's item",
         {{L"", {Cmd(L"x"), Sub(L"s", L"A")}}, {L"A", {Cmd(L"x")}}},
         1,
         BOTH},
        {"two menus with one name",
         {{L"", {Sub(L"s", L"A"), Sub(L"t", L"A")}}, {L"A", {Cmd(L"u")}}, {L"A", {Cmd(L"v")}}},
         1,
         BOTH},
        {"menu named like the top menu", {{L"", {Sub(L"s", L"")}}, {L"", {Cmd(L"u")}}}, 1, BLOCK},
        {"two menus, menu 1 naming the top menu",
         {{L"", {Sub(L"s", L"A")}}, {L"A", {Sub(L"t", L"")}}},
         4,
         BLOCK},
        {"submenu that is never defined", {{L"", {Sub(L"s", L"Nowhere")}}}, 4, BOTH},
        {"orphan menu", {{L"", {Cmd(L"a")}}, {L"A", {Cmd(L"b")}}}, 0, BOTH},
        {"no menus", {}, 0, BOTH},
        {"item kind 5", {{L"", {Kind(5)}}}, 0, BOTH},
        {"item kind 0xFFFFFFFF", {{L"", {Kind(0xFFFFFFFF)}}}, 0, BOTH},
    };
    for (const SMenuCase& c : cases) {
        for (bool moduleForm : {false, true}) {
            // Skips the form a case does not apply to; BOTH cases run twice.
            if ((moduleForm && c.forms == BLOCK) || (!moduleForm && c.forms == MODULE))
                continue;
            int expected = c.code;
            EXPECT_EQ(expected, Read(EncodeMenu(c.menus, moduleForm), moduleForm))
                << c.what << (moduleForm ? " (module form)" : " (block form)");
        }
    }
}

TEST_F(MenuModule, ReadsTheModelWithGroupsAndCaptions) {
    std::unique_ptr<CPluginMenu> menu;
    std::vector<SMenuSpec> spec = {{L"",
                                    {Radio(L"a", 1), Radio(L"b", 0), Sep(), Radio(L"c", 0),
                                     Radio(L"d", 1), Check(L"e", 1), Radio(L"f", 1)}}};
    ASSERT_EQ(OK, Read(EncodeMenu(spec, true, 13), true, &menu));
    CMenu* top = menu->GetTopMenu();
    ASSERT_EQ(7, top->GetItemCount());
    // A separator or a non-radio item ends a radio run, and the next run gets the next group: a,b
    // are 0; c,d after the separator are 1; f after check e is 2. Indices 2 and 5 are not radios
    // and are skipped.
    const uint32_t groups[] = {0, 0, 0, 1, 1, 0, 2};
    for (int i : {0, 1, 3, 4, 6})
        EXPECT_EQ(groups[i], static_cast<CRadioMenuItem*>(top->GetItem(i))->group) << "item " << i;
    EXPECT_EQ("Radio &1", top->GetItem(0)->caption);
    // The caption comes from the module's string table, not from the spec's "rad", while the item
    // name is kept as given.
    EXPECT_EQ(L'a', top->GetItem(0)->name.GetData()[0]);
}

TEST_F(MenuModule, CaptionMissingFromTheStringTableIsCode2) {
    EXPECT_EQ(2, Read(EncodeMenu({{L"", {Cmd(L"a")}}}, true, 999), true));
}

// Every strict prefix must fail with 0, down to the empty one at cut 0. Only the full length
// reads.
TEST_F(MenuModule, EveryCutOfValidDataIsAFormatError) {
    std::vector<SMenuSpec> spec = {
        {L"", {Cmd(L"cmd"), Sep(), Check(L"chk", 1), Sub(L"s", L"More"), Radio(L"r", 1)}},
        {L"More", {Radio(L"r2", 0), Radio(L"r3", 1)}}};
    for (bool moduleForm : {false, true}) {
        std::vector<uint8_t> bytes = EncodeMenu(spec, moduleForm);
        ASSERT_EQ(OK, Read(bytes, moduleForm));
        for (size_t cut = 0; cut < bytes.size(); cut++) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
            EXPECT_EQ(0, Read(prefix, moduleForm))
                << "cut at " << cut << (moduleForm ? " (module)" : " (block)");
        }
    }
}

// Raw words in the block form. Each input announces a count or length far beyond its bytes, and
// the reader must answer 0 instead of allocating or looping that many times.
TEST_F(MenuModule, HostileCountsComeBackAtOnce) {
    const std::vector<std::vector<uint32_t>> inputs = {
        {0xFFFFFFFF},                   // menu count
        {1, 0xFFFFFFFF},                // item count
        {1, 1, 0, 0x7FFFFFFF},          // name length, 2n beyond 32 bits
        {1, 1, 0, 0x80000001},          // 2n wraps to 2 in 32 bits
        {1, 1, 0, 1, 0x00410041},       // caption length below
        {1, 1, 0, 0, 0xFFFFFFFF},       // caption length
        {2, 1, 1, 0, 0, 1, 0x40000000}, // submenu name length
    };
    for (const auto& words : inputs) {
        CByteWriter out;
        for (uint32_t w : words)
            out.U32(w);
        // The first word and the word count identify the input in the failure message.
        EXPECT_EQ(0, Read(out.Get(), false))
            << "input starting " << words[0] << "," << words.size();
    }
}

TEST_F(MenuModule, ExpandedSizeIsCapped) {
    // Thirty menus each naming the next twice: 2^30 items when expanded.
    std::vector<SMenuSpec> chain;
    // Menu 0 names M1 twice, each Mi up to M28 names Mi+1 twice, and M29 holds one command. A
    // shared submenu counts once per reference, so the bytes stay small while the expanded size
    // doubles per level.
    chain.push_back({L"", {Sub(L"s0a", L"M1"), Sub(L"s0b", L"M1")}});
    for (int i = 1; i < 30; i++) {
        std::wstring next = L"M" + std::to_wstring(i + 1);
        std::wstring a = L"s" + std::to_wstring(i) + L"a", b = L"s" + std::to_wstring(i) + L"b";
        SMenuSpec menu{L"M" + std::to_wstring(i), {}};
        if (i < 29) {
            menu.items.push_back({MENU_ITEM_SUBMENU, a, "x", next, 0});
            menu.items.push_back({MENU_ITEM_SUBMENU, b, "x", next, 0});
        } else {
            menu.items.push_back({MENU_ITEM_COMMAND, a, "x", L"", 0});
        }
        chain.push_back(menu);
    }
    EXPECT_EQ(0, Read(EncodeMenu(chain, false), false));

    // The items of all menus together count.
    SMenuSpec top{L"", {Sub(L"s", L"A")}}, named{L"A", {}};
    // Each of the two menus gets 2100 commands. The cap applies to their total together with the
    // submenu item, not to each menu on its own.
    for (uint32_t i = 0; i < 2100; i++) {
        top.items.push_back({MENU_ITEM_COMMAND, L"t" + std::to_wstring(i), "", L"", 0});
        named.items.push_back({MENU_ITEM_COMMAND, L"n" + std::to_wstring(i), "", L"", 0});
    }
    EXPECT_EQ(0, Read(EncodeMenu({top, named}, false), false));

    // Exactly MaxExpandedItems loads and one more fails with 0, so the cap is inclusive.
    for (uint32_t count : {CMenuLoader::MaxExpandedItems, CMenuLoader::MaxExpandedItems + 1}) {
        SMenuSpec top{L"", {}};
        for (uint32_t i = 0; i < count; i++)
            top.items.push_back({MENU_ITEM_COMMAND, L"c" + std::to_wstring(i), "", L"", 0});
        EXPECT_EQ(count <= CMenuLoader::MaxExpandedItems ? OK : 0,
                  Read(EncodeMenu({top}, false), false))
            << count << " items";
    }
}

// A random valid menu: named menus are reached from earlier menus only, and
// every radio run has exactly one checked item.
std::vector<SMenuSpec> RandomMenu(std::mt19937& rng) {
    // Menus after the first are named MenuN, and item names come from one running counter, so no
    // two items share a name.
    int menuCount = 1 + rng() % 4;
    std::vector<SMenuSpec> menus(menuCount);
    int itemNumber = 0;
    for (int m = 0; m < menuCount; m++) {
        if (m > 0)
            menus[m].name = L"Menu" + std::to_wstring(m);
        int items = rng() % 6;
        for (int i = 0; i < items; i++) {
            std::wstring name = L"I" + std::to_wstring(itemNumber++);
            std::string caption(rng() % 4, static_cast<char>('a' + rng() % 26));
            // Sometimes appends a non-ASCII byte and an ampersand to the caption.
            if (rng() % 3 == 0)
                caption += "\xE9&";
            switch (rng() % 5) {
            case 0:
                menus[m].items.push_back({MENU_ITEM_COMMAND, name, caption, L"", 0});
                break;
            case 1:
                menus[m].items.push_back(Sep());
                break;
            case 2:
                menus[m].items.push_back({MENU_ITEM_CHECK, name, caption, L"", int(rng() % 2)});
                break;
            case 3: {
                // A run of 1 to 3 radios with only index on checked.
                int run = 1 + rng() % 3, on = rng() % run;
                for (int r = 0; r < run; r++)
                    menus[m].items.push_back(
                        {MENU_ITEM_RADIO, name + L"r" + std::to_wstring(r), caption, L"", r == on});
                // The separator closes the run, so two radio cases in a row never merge into one
                // run with two checked items.
                menus[m].items.push_back(Sep());
                break;
            }
            // Case 4: a submenu pointing only at a later menu, which avoids code 3. In the last
            // menu nothing is added, though the item number is still used up.
            default:
                if (m + 1 < menuCount) {
                    int target = m + 1 + rng() % (menuCount - m - 1);
                    menus[m].items.push_back(
                        {MENU_ITEM_SUBMENU, name, caption, L"Menu" + std::to_wstring(target), 0});
                }
            }
        }
        // Every later menu must be named by some earlier item.
        if (m + 1 < menuCount)
            menus[m].items.push_back({MENU_ITEM_SUBMENU, L"link" + std::to_wstring(m), "link",
                                      L"Menu" + std::to_wstring(m + 1), 0});
    }
    return menus;
}

// The seed is fixed, so a failing round can be replayed. Each round loads the encoded spec,
// serialises it, loads that block, and requires the same model and byte-identical output from a
// second Serialise.
TEST_F(MenuModule, SerialiseThenLoadGivesTheSameModel) {
    const unsigned seed = 20261212;
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; round++) {
        std::vector<SMenuSpec> spec = RandomMenu(rng);
        std::unique_ptr<CPluginMenu> original, copy;
        ASSERT_EQ(OK, Read(EncodeMenu(spec, false), false, &original))
            << "seed " << seed << " round " << round;
        std::vector<uint8_t> block = original->Serialise();
        ASSERT_EQ(OK, Read(block, false, &copy)) << "seed " << seed << " round " << round;
        EXPECT_TRUE(SameMenus(*original, *copy)) << "seed " << seed << " round " << round;
        EXPECT_EQ(block, copy->Serialise()) << "seed " << seed << " round " << round;
        EXPECT_FALSE(MenusDiffer(original.get(), copy.get()));
    }
}

TEST_F(MenuModule, MenusDifferIgnoresCaptionsAndCheckedStates) {
    // Reads a spec in the block form. A failure is reported through EXPECT_EQ and leaves the
    // pointer null.
    auto read = [](std::vector<SMenuSpec> spec) {
        std::unique_ptr<CPluginMenu> menu;
        EXPECT_EQ(OK, Read(EncodeMenu(spec, false), false, &menu));
        return menu;
    };
    // Changing a caption and a checked flag leaves MenusDiffer false. Changing an item name in a
    // submenu, changing an item's kind, or comparing with null makes it true.
    auto base = read({{L"", {Check(L"a", 1), Sub(L"s", L"A")}}, {L"A", {Cmd(L"b")}}});
    SItemSpec recaptioned = Check(L"a", 0);
    recaptioned.caption = "Other";
    EXPECT_FALSE(MenusDiffer(
        base.get(), read({{L"", {recaptioned, Sub(L"s", L"A")}}, {L"A", {Cmd(L"b")}}}).get()));
    EXPECT_TRUE(MenusDiffer(
        base.get(), read({{L"", {Check(L"a", 1), Sub(L"s", L"A")}}, {L"A", {Cmd(L"c")}}}).get()));
    EXPECT_TRUE(MenusDiffer(
        base.get(), read({{L"", {Cmd(L"a"), Sub(L"s", L"A")}}, {L"A", {Cmd(L"b")}}}).get()));
    EXPECT_TRUE(MenusDiffer(base.get(), nullptr));
}

} // namespace
