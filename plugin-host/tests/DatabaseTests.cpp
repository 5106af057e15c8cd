// Plugin.dat and PluginList.dat: hand-built golden bytes, a round trip, a
// damage sweep, a table of hostile files and the failed writes.
#include "HostFixture.h"

#include "DatabaseBuilder.h"
#include "FailingAllocation.h"
#include "plugin-host/ByteWriter.h"
#include "plugin-host/CMenuLoader.h"

#include <random>

namespace {

// A root menu with a command, a check item and a submenu item opening "More", which holds one
// radio item; the same bytes serve as Tool's stored menu block and, decoded by CMenuLoader, as the
// expected menu.
std::vector<uint8_t> GoldenMenu() {
    return EncodeMenu({{L"",
                        {{MENU_ITEM_COMMAND, L"Cmd", "&Run", L"", 0},
                         {MENU_ITEM_CHECK, L"Chk", "Check", L"", 1},
                         {MENU_ITEM_SUBMENU, L"Sub", "More", L"More", 0}}},
                       {L"More", {{MENU_ITEM_RADIO, L"R1", "One", L"", 1}}}},
                      false);
}

// Fixture that writes hand-built Plugin.dat and PluginList.dat bytes and starts a handler on them.
class Database : public HostTest {
public:
    // Golden Plugin.dat: Tool (two versions, a menu, a key of each kind),
    // Broken (invalid here, no versions), Other (another computer's, order
    // -1). `ends` receives the end offset of each plug-in.
    std::vector<uint8_t> GoldenPlugins(std::vector<size_t>* ends = nullptr) {
        CByteWriter w;
        std::vector<uint8_t> menu = GoldenMenu();
        // Plug-in count 3, then each entry: name, order index, version count and its versions.
        w.U32(3);
        Str(w, L"Tool");
        w.U32(0);
        w.U32(2);
        // Version 1.0, architecture 0.3, with a menu and three keys: letter key K, a kind-2 key
        // with number 7, and a kind-0 key that reads back as an empty CShortcutKey.
        Version(w, 1, false, 1, 0, 0, 3, L"Tool", L"Does things", &menu, false,
                {{L"Cmd", 1, 1, 'K', 0}, {L"Chk", 2, 1, 1, 7}, {L"R1", 0, 0, 0, 0}});
        // Version 1.1, architecture 0.2, folder form, save events and a non-ASCII display name; it
        // is expected to read back as deprecated with code 17 and its name in code page 1252.
        Version(w, 2, true, 1, 1, 0, 2, L"Caf\u00E9", L"", nullptr, true, {});
        // The offset after each complete entry lets the damage sweep count how many entries a
        // truncated file still holds.
        if (ends)
            ends->push_back(w.Get().size());
        Str(w, L"Broken");
        // Order index 1 and no versions; GoldenList marks Broken invalid with reason 7.
        w.U32(1);
        w.U32(0);
        if (ends)
            ends->push_back(w.Get().size());
        // Order index NONE and no list record, so Other stays in the database but is neither local
        // nor in the order.
        Simple(w, L"Other", NONE, 2);
        if (ends)
            ends->push_back(w.Get().size());
        return w.Take();
    }
    std::vector<uint8_t> GoldenList(std::vector<size_t>* ends = nullptr) {
        CByteWriter w;
        w.U32(2);
        ValidRecord(w, L"Tool", 1, 0, true);
        if (ends)
            ends->push_back(w.Get().size());
        Str(w, L"Broken");
        // An invalid record holds only the name, invalid flag 1 and the reason, with no version or
        // times.
        w.U8(1);
        w.U32(7);
        if (ends)
            ends->push_back(w.Get().size());
        return w.Take();
    }
    std::unique_ptr<CPluginHandler> Load(const std::vector<uint8_t>& plugins,
                                         const std::vector<uint8_t>& list) {
        WriteDatabase(plugins, list);
        std::unique_ptr<CPluginHandler> handler;
        // EXPECT_NO_THROW records a throw but still lets Load return a null handler, which callers
        // that need one check with ASSERT_TRUE.
        EXPECT_NO_THROW(handler = StartHandler(false));
        return handler;
    }
};

TEST_F(Database, GoldenBytesAreReadFieldByField) {
    auto handler = Load(GoldenPlugins(), GoldenList());
    ASSERT_TRUE(handler->IsLoaded());
    // All three entries are kept, including Broken with no versions and Other from another
    // computer.
    EXPECT_EQ(3, handler->GetAllPlugins()._GetCount());
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_TRUE(tool && tool->HasLocalVersion());
    EXPECT_TRUE(tool->IsEnabled());
    ASSERT_EQ(2, tool->GetVersions()._GetCount());
    CPluginData* one = tool->GetVersions()[0];
    CPluginData* two = tool->GetVersions()[1];
    // The local version is the one whose 1.0 matches Tool's PluginList.dat record.
    EXPECT_EQ(one, tool->GetLocalVersion());
    EXPECT_EQ(1u, one->useCount);
    EXPECT_EQ("Does things", one->description);
    EXPECT_FALSE(one->folderForm);
    ASSERT_TRUE(one->menu);
    std::vector<uint8_t> menuBytes = GoldenMenu();
    // The expected menu is decoded from the same bytes, so only what the reader built from
    // Plugin.dat is being compared.
    std::unique_ptr<CPluginMenu> menu(CMenuLoader(menuBytes.data(), menuBytes.size()).Load());
    EXPECT_TRUE(SameMenus(*menu, *one->menu));
    tlib::TStringMap<CShortcutKey> keys = one->GetShortcutKeyMap();
    ASSERT_EQ(3, keys._GetCount());
    // Kind 1 with flag 1 and 'K' reads as CShortcutKey(true, 'K'); kind 2 with flags 1, 1 and
    // number 7 reads as CShortcutKey(true, true, 7).
    EXPECT_TRUE(keys[T(L"Cmd")] == CShortcutKey(true, 'K'));
    EXPECT_TRUE(keys[T(L"Chk")] == CShortcutKey(true, true, 7));
    EXPECT_TRUE(keys[T(L"R1")] == CShortcutKey());
    EXPECT_EQ(2u, two->useCount);
    EXPECT_TRUE(two->folderForm);
    EXPECT_EQ(1u, two->versionMinor);
    // The stored wide "Café" comes back as narrow code page 1252 text, one byte 0xE9 for the
    // accented letter.
    EXPECT_EQ("Caf\xE9", two->displayName);
    EXPECT_TRUE(two->saveEvents);
    EXPECT_TRUE(two->deprecated);
    EXPECT_EQ(17u, two->deprecationCode);
    FILETIME time = tool->GetLastWrite();
    // These are ValidRecord's default halves, passed through unchanged.
    EXPECT_EQ(0x11223344u, time.dwLowDateTime);
    EXPECT_EQ(0x01D5AABBu, time.dwHighDateTime);
    // A version not in folder form resolves to the program folder's Plug-ins subfolder plus the
    // name and ".dll".
    EXPECT_EQ(Narrow(T(environment.programFolder + L"Plug-ins\\Tool.dll")),
              Narrow(tool->GetLibraryPath()));

    CPluginInstance* broken = Plugin(*handler, L"Broken");
    ASSERT_TRUE(broken && broken->IsInvalid());
    EXPECT_EQ(7u, broken->GetInvalidReason());
    CPluginInstance* other = Plugin(*handler, L"Other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->IsLocal());
    // Only the plug-ins with order indexes 0 and 1 are in the order; Other's NONE index leaves it
    // out.
    tlib::TFastArray<CPluginInstance*> order = handler->GetPluginOrder();
    ASSERT_EQ(2, order._GetCount());
    EXPECT_EQ(tool, order[0]);
    EXPECT_EQ(broken, order[1]);
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Database, OnePluginIsWrittenBackByteForByte) {
    CByteWriter plugins, list;
    std::vector<uint8_t> menu = GoldenMenu();
    plugins.U32(1);
    Str(plugins, L"Tool");
    plugins.U32(0);
    plugins.U32(2);
    Version(plugins, 1, false, 1, 0, 0, 3, L"Tool", L"Does things", &menu, false,
            {{L"Cmd", 1, 1, 'K', 0}});
    // A key record with an empty item name is kept as stored, since the file must come back byte
    // for byte.
    Version(plugins, 2, true, 1, 1, 0, 2, L"Caf\u00E9", L"", nullptr, true, {{L"", 2, 0, 1, 12}});
    list.U32(1);
    ValidRecord(list, L"Tool", 1, 0, true);
    auto handler = Load(plugins.Get(), list.Get());
    // Loading a file the reader fully accepts leaves it untouched on disk.
    ASSERT_TRUE(ReadBytes(RoamingFile()) == plugins.Get()) << "nothing dropped, nothing rewritten";
    // With both files deleted, SavePluginList must produce exactly the hand-built bytes, so writer
    // and builders agree on every field.
    DeleteFileW(RoamingFile().c_str());
    DeleteFileW(LocalFile().c_str());
    handler->SavePluginList();
    EXPECT_TRUE(ReadBytes(RoamingFile()) == plugins.Get());
    EXPECT_TRUE(ReadBytes(LocalFile()) == list.Get());
}

TEST_F(Database, RichStateSurvivesSaveAndLoad) {
    // PluginList.dat is written empty, so the only local plug-ins are the ones installed below.
    WriteDatabase(GoldenPlugins(), {});
    Install(L"good03menu", L"Menu");
    Install(L"good02save", L"Saver", true);
    Install(L"nomenudata", L"Bad");
    auto a = StartHandler();
    {
        CPluginUpdateBlock block(*a);
        a->SetPluginEnabled(Plugin(*a, L"Saver"), false);
        tlib::TStringMap<CShortcutKey> keys;
        keys.Set(T(L"Chk"), CShortcutKey(false, true, 9));
        a->SetShortcutKeyMap(Plugin(*a, L"Menu")->GetLocalVersion(), keys);
    }
    auto b = StartHandler(false);
    // Every plug-in of a is matched by name in b and compared field by field, including its place
    // in the order and each version.
    tlib::TArray<tlib::TString> names = a->GetAllPlugins().GetKeys();
    ASSERT_EQ(names._GetCount(), b->GetAllPlugins()._GetCount());
    for (int i = 0; i < names._GetCount(); i++) {
        SCOPED_TRACE(Narrow(names[i]));
        CPluginInstance* x = a->GetAllPlugins()[names[i]];
        CPluginInstance* y = Plugin(*b, std::wstring(names[i].GetData()).c_str());
        ASSERT_TRUE(y);
        EXPECT_EQ(x->IsLocal(), y->IsLocal());
        EXPECT_EQ(x->IsInvalid(), y->IsInvalid());
        if (x->IsInvalid()) {
            EXPECT_EQ(x->GetInvalidReason(), y->GetInvalidReason());
        }
        EXPECT_EQ(x->IsEnabled(), y->IsEnabled());
        EXPECT_EQ(a->GetPluginOrder().IndexOf(x), b->GetPluginOrder().IndexOf(y));
        FILETIME tx = x->GetLastWrite(), ty = y->GetLastWrite();
        // Last-write times are compared only where a local version exists to carry one.
        if (x->HasLocalVersion()) {
            EXPECT_EQ(0, CompareFileTime(&tx, &ty));
        }
        ASSERT_EQ(x->GetVersions()._GetCount(), y->GetVersions()._GetCount());
        for (int v = 0; v < x->GetVersions()._GetCount(); v++) {
            CPluginData* p = x->GetVersions()[v];
            CPluginData* q = y->GetVersions()[v];
            EXPECT_EQ(p == x->GetLocalVersion(), q == y->GetLocalVersion());
            EXPECT_EQ(p->useCount, q->useCount);
            EXPECT_EQ(p->folderForm, q->folderForm);
            // HasVersion on p with q's numbers checks major and minor together.
            EXPECT_TRUE(p->HasVersion(q->versionMajor, q->versionMinor));
            EXPECT_EQ(p->archMinor, q->archMinor);
            EXPECT_EQ(p->displayName, q->displayName);
            EXPECT_EQ(p->description, q->description);
            EXPECT_EQ(p->saveEvents, q->saveEvents);
            EXPECT_FALSE(MenusDiffer(p->menu, q->menu));
            if (p->menu && q->menu) {
                EXPECT_TRUE(SameMenus(*p->menu, *q->menu));
            }
            EXPECT_TRUE(ShortcutKeysEqual(p->GetShortcutKeyMap(), q->GetShortcutKeyMap()));
        }
    }
}

TEST_F(Database, DamageNeverStopsTheProgram) {
    std::vector<size_t> pluginEnds, listEnds;
    std::vector<uint8_t> plugins = GoldenPlugins(&pluginEnds), list = GoldenList(&listEnds);
    // Every prefix of Plugin.dat, from empty to whole, is loaded with the full list.
    for (size_t cut = 0; cut <= plugins.size(); cut++) {
        SCOPED_TRACE("Plugin.dat cut at " + std::to_string(cut));
        auto handler = Load(std::vector<uint8_t>(plugins.begin(), plugins.begin() + cut), list);
        ASSERT_TRUE(handler);
        int complete = 0;
        // An entry counts only if it ends at or before the cut; e.g. a cut equal to Tool's end
        // offset keeps one plug-in, and one byte less keeps none.
        for (size_t end : pluginEnds)
            complete += end <= cut;
        EXPECT_EQ(complete, handler->GetAllPlugins()._GetCount());
        EXPECT_TRUE(InvariantsHold(*handler));
    }
    for (size_t cut = 0; cut <= list.size(); cut++) {
        SCOPED_TRACE("PluginList.dat cut at " + std::to_string(cut));
        auto handler = Load(plugins, std::vector<uint8_t>(list.begin(), list.begin() + cut));
        int complete = 0;
        for (size_t end : listEnds)
            complete += end <= cut;
        // Cutting only the list keeps all three plug-ins; the local count is the number of whole
        // records, Broken's invalid record included.
        EXPECT_EQ(complete, handler->GetLocalPlugins()._GetCount());
        EXPECT_EQ(3, handler->GetAllPlugins()._GetCount());
        EXPECT_TRUE(InvariantsHold(*handler));
    }
    // A fixed seed makes each round repeatable, and the trace names both seed and round.
    const unsigned seed = 5150;
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        std::vector<uint8_t> p = plugins, l = list;
        // One to three flips per round.
        for (int flips = 1 + rng() % 3; flips > 0; flips--) {
            // Two draws in three pick Plugin.dat, the rest PluginList.dat.
            std::vector<uint8_t>& target = rng() % 3 ? p : l;
            // XOR with 1 to 255 changes the chosen byte every time.
            target[rng() % target.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        }
        auto handler = Load(p, l);
        ASSERT_TRUE(handler);
        EXPECT_TRUE(InvariantsHold(*handler));
        // What was kept is written back and read again unchanged.
        handler->SavePluginList();
        std::vector<uint8_t> savedP = ReadBytes(RoamingFile()), savedL = ReadBytes(LocalFile());
        int all = handler->GetAllPlugins()._GetCount(),
            local = handler->GetLocalPlugins()._GetCount();
        handler.reset();
        auto again = StartHandler(false);
        EXPECT_TRUE(InvariantsHold(*again));
        // The second start must keep exactly as many plug-ins, and as many local ones, as the
        // first kept after the damage.
        EXPECT_EQ(all, again->GetAllPlugins()._GetCount());
        EXPECT_EQ(local, again->GetLocalPlugins()._GetCount());
        again->SavePluginList();
        // Saving again gives files of the same sizes as the first save.
        EXPECT_EQ(savedL.size(), ReadBytes(LocalFile()).size());
        EXPECT_EQ(savedP.size(), ReadBytes(RoamingFile()).size());
    }
}

TEST_F(Database, HostileFilesAreReadSafely) {
    // Appends zero bytes until the writer holds `size` bytes.
    auto pad = [](CByteWriter& w, size_t size) {
        while (w.Get().size() < size)
            w.U8(0);
    };
    // Each row builds the two files and gives the expected counts of all and of local plug-ins,
    // plus an optional extra check.
    struct SRow {
        const char* what;
        std::function<void(CByteWriter& plugins, CByteWriter& list)> build;
        int plugins, local;
        std::function<void(CPluginHandler&)> check;
    };
    const SRow rows[] = {
        {"string count 10^9 in 100 bytes",
         [&](CByteWriter& p, CByteWriter&) {
             // A string claiming 10^9 units in a 100-byte file: the only entry is dropped.
             p.U32(1);
             p.U32(1000000000);
             pad(p, 100);
         },
         0, 0, nullptr},
        {"string count 2^31+1",
         [&](CByteWriter& p, CByteWriter&) {
             // 2^31 + 1 has the top bit set, so it is negative as a signed 32-bit value; the entry
             // is dropped.
             p.U32(1);
             p.U32(0x80000001u);
             pad(p, 100);
         },
         0, 0, nullptr},
        {"P of 0xFFFFFFFF",
         [](CByteWriter& p, CByteWriter&) {
             // A plug-in count of NONE with one entry present: the entry that is there is kept.
             p.U32(NONE);
             Simple(p, L"A", 0);
         },
         1, 0, nullptr},
        {"V of 0xFFFFFFFF",
         [](CByteWriter& p, CByteWriter&) {
             // B's version count is NONE with nothing after it; B goes and A stays.
             p.U32(2);
             Simple(p, L"A", 0);
             Str(p, L"B");
             p.U32(1);
             p.U32(NONE);
         },
         1, 0, nullptr},
        {"K of 0xFFFFFFFF",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             Version(p, 1, false, 1, 0, 0, 3, L"A", L"", nullptr, false, {});
             // The writer is emptied and refilled without its last four bytes, the version's key
             // count, so that NONE takes their place.
             std::vector<uint8_t> bytes = p.Take();
             bytes.resize(bytes.size() - 4);
             p.Bytes(bytes.data(), bytes.size());
             p.U32(NONE);
         },
         0, 0, nullptr},
        {"L of 0xFFFFFFFF",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(1);
             Simple(p, L"A", 0);
             // A list count of NONE with one record present still yields one local plug-in.
             l.U32(NONE);
             ValidRecord(l, L"A", 1, 0, true);
         },
         1, 1, nullptr},
        {"menu block past the end",
         [](CByteWriter& p, CByteWriter&) {
             // The version fields are written by hand up to the has-menu byte, so a menu length of
             // 1000 can follow with no bytes behind it.
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             p.U32(1);
             p.U8(0);
             p.U32(1);
             p.U32(0);
             p.U32(0);
             p.U32(3);
             Str(p, L"A");
             Str(p, L"");
             p.U8(1);
             p.U32(1000);
         },
         0, 0, nullptr},
        {"menu block the reader rejects drops the version",
         [](CByteWriter& p, CByteWriter&) {
             // A root menu with a single radio item, which the loader rejects; A stays with no
             // versions.
             std::vector<uint8_t> bad =
                 EncodeMenu({{L"", {{MENU_ITEM_RADIO, L"r", "", L"", 0}}}}, false);
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             Version(p, 1, false, 1, 0, 0, 3, L"A", L"", &bad, false, {});
         },
         1, 0, [](CPluginHandler& h) { EXPECT_EQ(0, Plugin(h, L"A")->GetVersions()._GetCount()); }},
        {"keys that are malformed or reserved",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             // Of the eleven keys only the first ctrlAltG ('G') and ctrlF3 are expected to stay:
             // kinds 3 and NONE, '[', number 13, ctrlG, ctrlZ, f3 and shiftF3 are dropped, and the
             // second ctrlAltG loses to the first.
             Simple(p, L"A", 0, 1,
                    {{L"k3", 3, 0, 0, 0},
                     {L"kF", NONE, 0, 0, 0},
                     {L"bracket", 1, 0, '[', 0},
                     {L"f13", 2, 0, 0, 13},
                     {L"ctrlG", 1, 0, 'G', 0},
                     {L"ctrlZ", 1, 0, 'Z', 0},
                     {L"f3", 2, 0, 0, 3},
                     {L"shiftF3", 2, 0, 1, 3},
                     {L"ctrlAltG", 1, 1, 'G', 0},
                     {L"ctrlF3", 2, 1, 0, 3},
                     {L"ctrlAltG", 1, 1, 'H', 0}});
         },
         1, 0,
         [](CPluginHandler& h) {
             tlib::TStringMap<CShortcutKey> keys =
                 Plugin(h, L"A")->GetVersions()[0]->GetShortcutKeyMap();
             EXPECT_EQ(2, keys._GetCount());
             EXPECT_TRUE(keys.HasKey(T(L"ctrlAltG")) &&
                         keys[T(L"ctrlAltG")] == CShortcutKey(true, 'G'));
             EXPECT_TRUE(keys.HasKey(T(L"ctrlF3")) &&
                         keys[T(L"ctrlF3")] == CShortcutKey(true, false, 3));
         }},
        {"architectures 0.1 and 7.7",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(3);
             // Of three versions with architectures 0.1, 7.7 and 0.3, only the 0.3 one, major 3,
             // is kept.
             Version(p, 1, false, 1, 0, 0, 1, L"A", L"", nullptr, false, {});
             Version(p, 1, false, 2, 0, 7, 7, L"A", L"", nullptr, false, {});
             Version(p, 1, false, 3, 0, 0, 3, L"A", L"", nullptr, false, {});
         },
         1, 0,
         [](CPluginHandler& h) {
             ASSERT_EQ(1, Plugin(h, L"A")->GetVersions()._GetCount());
             EXPECT_EQ(3u, Plugin(h, L"A")->GetVersions()[0]->versionMajor);
         }},
        {"duplicate names and order indexes",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(4);
             // B appears twice with indexes 5 and 6 and A reuses 5; the first B entry wins, and
             // the expected order is C (2), then B, then A, which shares B's index but comes later
             // in the file.
             Simple(p, L"B", 5, 1);
             Simple(p, L"B", 6, 2);
             Simple(p, L"A", 5);
             Simple(p, L"C", 2);
             l.U32(3);
             ValidRecord(l, L"A", 1, 0, true);
             ValidRecord(l, L"B", 1, 0, true);
             ValidRecord(l, L"C", 1, 0, false);
         },
         3, 3,
         [](CPluginHandler& h) {
             tlib::TFastArray<CPluginInstance*> order = h.GetPluginOrder();
             ASSERT_EQ(3, order._GetCount());
             EXPECT_EQ(Plugin(h, L"C"), order[0]);
             EXPECT_EQ(Plugin(h, L"B"), order[1]);
             EXPECT_EQ(Plugin(h, L"A"), order[2]);
             EXPECT_EQ(1u, Plugin(h, L"B")->GetLocalVersion()->versionMajor);
         }},
        {"duplicate versions and unsorted versions",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(3);
             // Versions are kept sorted by number, 1.2 before 1.10 since minor 2 is less than 10,
             // and the second 1.10 is dropped in favour of the first ("ten").
             Version(p, 1, false, 1, 10, 0, 3, L"ten", L"", nullptr, false, {});
             Version(p, 1, false, 1, 2, 0, 3, L"two", L"", nullptr, false, {});
             Version(p, 1, false, 1, 10, 0, 3, L"again", L"", nullptr, false, {});
         },
         1, 0,
         [](CPluginHandler& h) {
             CPluginInstance* a = Plugin(h, L"A");
             ASSERT_EQ(2, a->GetVersions()._GetCount());
             EXPECT_EQ("two", a->GetVersions()[0]->displayName);
             EXPECT_EQ("ten", a->GetVersions()[1]->displayName);
         }},
        {"local record whose version is missing",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(1);
             Simple(p, L"A", 0);
             l.U32(1);
             // No version 9.9 exists, so the record claims nothing and A is not local.
             ValidRecord(l, L"A", 9, 9, true);
         },
         1, 0, nullptr},
        {"a record no plug-in claims",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(1);
             Simple(p, L"A", 0);
             l.U32(2);
             ValidRecord(l, L"A", 1, 0, true);
             // One record naming no plug-in sets the whole list aside: A, though its record is
             // valid, is not local, its use count stays 0 and it is placed by its Plugin.dat index
             // alone.
             ValidRecord(l, L"Ghost", 1, 0, true);
         },
         1, 0,
         [](CPluginHandler& h) {
             EXPECT_EQ(0u, Plugin(h, L"A")->GetVersions()[0]->useCount);
             EXPECT_EQ(1, h.GetPluginOrder()._GetCount());
         }},
        {"a local version stored at use count 0",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             // A stored use count of 0 for the version the list claims is raised to 1.
             Version(p, 0, false, 1, 0, 0, 3, L"A", L"", nullptr, false, {});
             l.U32(1);
             ValidRecord(l, L"A", 1, 0, true);
         },
         1, 1,
         [](CPluginHandler& h) { EXPECT_EQ(1u, Plugin(h, L"A")->GetLocalVersion()->useCount); }},
        {"local plug-ins without an order index",
         [](CByteWriter& p, CByteWriter& l) {
             // A and C have no order index; B, the only indexed one, is expected first, and C with
             // no versions gives no menu plug-in, leaving two.
             p.U32(3);
             Simple(p, L"A", NONE);
             Simple(p, L"B", 0);
             Str(p, L"C");
             p.U32(NONE);
             p.U32(0);
             l.U32(3);
             ValidRecord(l, L"A", 1, 0, true);
             ValidRecord(l, L"B", 1, 0, true);
             Str(l, L"C");
             l.U8(1);
             // An invalid record for C with reason 3.
             l.U32(3);
         },
         3, 3,
         [](CPluginHandler& h) {
             tlib::TFastArray<CPluginInstance*> order = h.GetPluginOrder();
             ASSERT_EQ(3, order._GetCount());
             EXPECT_EQ(Plugin(h, L"B"), order[0]);
             EXPECT_EQ(2, h.GetMenuPlugins()._GetCount());
         }},
        {"a version's use count 0xF1 and folder-form flag 0x75 drop the version",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(2);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             // Use count 0xF1 and folder flag 0x75 cost A its version, so A's valid record has
             // nothing to claim, while B's record still applies.
             Version(p, 0xF1, 0x75, 1, 0, 0, 3, L"A", L"", nullptr, false, {});
             Simple(p, L"B", 1);
             l.U32(2);
             ValidRecord(l, L"A", 1, 0, true);
             ValidRecord(l, L"B", 1, 0, true);
         },
         2, 1,
         [](CPluginHandler& h) {
             EXPECT_EQ(0, Plugin(h, L"A")->GetVersions()._GetCount());
             EXPECT_FALSE(Plugin(h, L"A")->IsLocal());
             EXPECT_TRUE(Plugin(h, L"B")->IsEnabled());
         }},
        {"a save-events flag 2 drops the version",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             Str(p, L"A");
             p.U32(0);
             p.U32(2);
             // The first version's save byte is 2 and it goes; the second's is 1 and it stays.
             Version(p, 1, false, 1, 0, 0, 3, L"A", L"", nullptr, 2, {});
             Version(p, 1, false, 2, 0, 0, 3, L"A", L"", nullptr, 1, {});
         },
         1, 0,
         [](CPluginHandler& h) {
             ASSERT_EQ(1, Plugin(h, L"A")->GetVersions()._GetCount());
             EXPECT_EQ(2u, Plugin(h, L"A")->GetVersions()[0]->versionMajor);
         }},
        {"a has-menu flag 0xFF drops the version after its block",
         [](CByteWriter& p, CByteWriter&) {
             std::vector<uint8_t> menu =
                 EncodeMenu({{L"", {{MENU_ITEM_COMMAND, L"c", "C", L"", 0}}}}, false);
             p.U32(2);
             Str(p, L"A");
             p.U32(0);
             p.U32(1);
             // The fields are written by hand to put 0xFF in the has-menu byte while a real menu
             // block follows; B after it still reads whole, so the block's length is honoured
             // before the version is dropped.
             p.U32(1);
             p.U8(0);
             p.U32(1);
             p.U32(0);
             p.U32(0);
             p.U32(3);
             Str(p, L"A");
             Str(p, L"");
             p.U8(0xFF);
             p.U32(static_cast<uint32_t>(menu.size()));
             p.Bytes(menu.data(), menu.size());
             // Save-events byte and key count, closing A's version.
             p.U8(0);
             p.U32(0);
             Simple(p, L"B", 1);
         },
         2, 0,
         [](CPluginHandler& h) {
             EXPECT_EQ(0, Plugin(h, L"A")->GetVersions()._GetCount());
             EXPECT_EQ(1, Plugin(h, L"B")->GetVersions()._GetCount());
         }},
        {"key flags other than 0 or 1 drop their keys",
         [](CByteWriter& p, CByteWriter&) {
             p.U32(1);
             // A letter key with first flag 2, a function key with first flag 0x75 and a second
             // flag of 2 are dropped; only "good" with flags 1, 1 stays.
             Simple(p, L"A", 0, 1,
                    {{L"letter", 1, 2, 'K', 0},
                     {L"function", 2, 0x75, 0, 7},
                     {L"shift", 2, 1, 2, 8},
                     {L"good", 2, 1, 1, 9}});
         },
         1, 0,
         [](CPluginHandler& h) {
             tlib::TStringMap<CShortcutKey> keys =
                 Plugin(h, L"A")->GetVersions()[0]->GetShortcutKeyMap();
             EXPECT_EQ(1, keys._GetCount());
             EXPECT_TRUE(keys.HasKey(T(L"good")));
         }},
        {"an enabled flag 0x75 drops the record and gives its use back",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(2);
             Simple(p, L"A", 0);
             Simple(p, L"B", 1);
             l.U32(2);
             // An enabled byte of 0x75 drops A's record, and the use that record would add is not
             // kept, leaving 0.
             ValidRecord(l, L"A", 1, 0, 0x75);
             ValidRecord(l, L"B", 1, 0, true);
         },
         2, 1,
         [](CPluginHandler& h) {
             EXPECT_FALSE(Plugin(h, L"A")->IsLocal());
             EXPECT_EQ(0u, Plugin(h, L"A")->GetVersions()[0]->useCount);
             EXPECT_TRUE(Plugin(h, L"B")->IsEnabled());
         }},
        {"an invalid flag 2 drops the record",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(2);
             Simple(p, L"A", 0);
             Simple(p, L"B", 1);
             l.U32(2);
             Str(l, L"A");
             // Invalid flag 2 followed by a reason: the record goes, so A is neither local nor
             // invalid.
             l.U8(2);
             l.U32(7);
             ValidRecord(l, L"B", 1, 0, true);
         },
         2, 1,
         [](CPluginHandler& h) {
             EXPECT_FALSE(Plugin(h, L"A")->IsLocal());
             EXPECT_FALSE(Plugin(h, L"A")->IsInvalid());
         }},
        {"PluginList.dat naming a plug-in twice: the first record counts",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(1);
             Simple(p, L"A", 0);
             // Three records for A: valid and enabled, invalid, valid and disabled; only the first
             // is applied and the use count is raised once.
             l.U32(3);
             ValidRecord(l, L"A", 1, 0, true);
             Str(l, L"A");
             l.U8(1);
             l.U32(7);
             ValidRecord(l, L"A", 1, 0, false);
         },
         1, 1,
         [](CPluginHandler& h) {
             CPluginInstance* a = Plugin(h, L"A");
             EXPECT_TRUE(a->IsEnabled());
             EXPECT_EQ(1u, a->GetLocalVersion()->useCount);
         }},
        {"a name no folder entry could have",
         [](CByteWriter& p, CByteWriter& l) {
             p.U32(2);
             // A name with a parent-folder step is dropped along with its record, leaving A, which
             // has no record.
             Simple(p, L"..\\x", 0);
             Simple(p, L"A", 1);
             l.U32(1);
             ValidRecord(l, L"..\\x", 1, 0, true);
         },
         1, 0, nullptr},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        CByteWriter p, l;
        row.build(p, l);
        // Rows that write no list still get a record count of 0, so PluginList.dat is there and
        // holds no records.
        if (l.Get().empty())
            l.U32(0);
        auto handler = Load(p.Get(), l.Get());
        ASSERT_TRUE(handler);
        EXPECT_EQ(row.plugins, handler->GetAllPlugins()._GetCount());
        EXPECT_EQ(row.local, handler->GetLocalPlugins()._GetCount());
        EXPECT_TRUE(InvariantsHold(*handler));
        if (row.check)
            row.check(*handler);
    }
}

TEST_F(Database, RepairedFilesAreRewrittenAndReadCleanly) {
    CByteWriter p, l;
    p.U32(2);
    // The first A carries a 'C' key with flag 0, which is expected to be dropped, and a second A
    // entry follows, so the file needs repair.
    Simple(p, L"A", 0, 1, {{L"bad", 1, 0, 'C', 0}, {L"good", 1, 0, 'K', 0}});
    Simple(p, L"A", 1, 2);
    l.U32(1);
    ValidRecord(l, L"A", 1, 0, true);
    auto handler = Load(p.Get(), l.Get());
    std::vector<uint8_t> rewritten = ReadBytes(RoamingFile());
    // The repaired database is written at start, so the file on disk no longer matches the
    // hand-built bytes.
    EXPECT_NE(p.Get(), rewritten);
    auto again = StartHandler(false);
    EXPECT_EQ(rewritten, ReadBytes(RoamingFile())) << "a clean file is not written at start";
    // Only the "good" key is left.
    EXPECT_EQ(1, Plugin(*again, L"A")->GetLocalVersion()->GetShortcutKeyMap()._GetCount());
}

// The program's own files with a flag byte damaged: the damaged entry goes,
// the scan finds the library afresh, it works, this computer counts once,
// and the files are written back as they were before the damage.
TEST_F(Database, AFlagDamagedEntryIsFoundAfreshByTheScan) {
    // `roaming` picks which of the two files the byte changes go into.
    struct SRow {
        const char* what;
        bool roaming;
        // Offsets in a database holding Tool alone.
        std::vector<std::pair<size_t, uint8_t>> bytes;
    };
    const SRow rows[] = {
        // Plugin.dat: count, name (4 + 8), order, version count, then the
        // version's use count (24) and folder-form flag (28).
        {"Plugin.dat: use count 0xF1, folder-form flag 0x75", true, {{24, 0xF1}, {28, 0x75}}},
        {"Plugin.dat: folder-form flag 0x75", true, {{28, 0x75}}},
        // PluginList.dat: count, name (4 + 8), invalid flag (16), version
        // (17, 21), enabled flag (25).
        {"PluginList.dat: enabled flag 0x75", false, {{25, 0x75}}},
    };
    Install(L"good03menu", L"Tool");
    // Lets the program write its own files for Tool alone, giving the bytes the offsets refer to.
    StartHandler();
    const std::vector<uint8_t> plugins = ReadBytes(RoamingFile()), list = ReadBytes(LocalFile());
    // These confirm the offsets land on use count 1, folder-form flag 0 and enabled flag 1 before
    // any of them is changed.
    ASSERT_EQ(1u, plugins[24]);
    ASSERT_EQ(0u, plugins[28]);
    ASSERT_EQ(1u, list[25]);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> damaged = row.roaming ? plugins : list;
        for (auto& b : row.bytes)
            damaged[b.first] = b.second;
        // Only the damaged file is replaced; the other keeps the program's own bytes.
        WriteDatabase(row.roaming ? damaged : plugins, row.roaming ? list : damaged);
        // Cleared so Count sees only calls from this row's handler.
        factory.calls.clear();

        auto handler = StartHandler();
        EXPECT_TRUE(InvariantsHold(*handler));
        CPluginInstance* tool = Plugin(*handler, L"Tool");
        ASSERT_TRUE(tool && tool->HasLocalVersion() && tool->IsEnabled());
        ASSERT_EQ(1, tool->GetVersions()._GetCount());
        EXPECT_EQ(1u, tool->GetLocalVersion()->useCount);
        EXPECT_FALSE(tool->GetLocalVersion()->folderForm);
        // The path found by the scan is the installed library in the plug-ins folder.
        EXPECT_EQ(Narrow(T(PluginsFolder() + L"Tool.dll")), Narrow(tool->GetLibraryPath()));
        EXPECT_EQ(PLUGIN_DONE, handler->GetMenuPlugin(0)->MenuItemClick(nullptr, T(L"Cmd")));
        EXPECT_EQ(1, factory.Count("Tool", "MenuItemClick"));
        handler.reset();
        // With the handler gone, both files hold again what the program wrote before the damage.
        EXPECT_TRUE(ReadBytes(RoamingFile()) == plugins);
        EXPECT_TRUE(ReadBytes(LocalFile()) == list);
    }
}

// Fails the writes of one file name.
class CFailingFileSystem : public CPluginFileSystem {
public:
    // Suffix of the paths whose writes fail; empty fails nothing.
    std::wstring failing;
    int writes = 0;
    bool WriteFileAtomically(const tlib::TString& path,
                             const std::vector<uint8_t>& bytes) override {
        // Counts every attempt, failed or not.
        writes++;
        std::wstring p(path.GetData(), path.length);
        // Matches by suffix: "\\Plugin.dat" matches "...\\Plugin.dat" but not
        // "...\\PluginList.dat", whose ending differs, and the backslash keeps a name like
        // "MyPlugin.dat" from matching.
        if (!failing.empty() && p.size() >= failing.size() &&
            p.compare(p.size() - failing.size(), failing.size(), failing) == 0)
            return false;
        return CPluginFileSystem::WriteFileAtomically(path, bytes);
    }
};

TEST_F(Database, AFailedWriteKeepsTheOldFilesAndWarnsOnce) {
    Install(L"good03menu", L"Tool");
    CFailingFileSystem fs;
    auto handler = StartHandler(true, true, &fs);
    std::vector<uint8_t> plugins = ReadBytes(RoamingFile()), list = ReadBytes(LocalFile());
    ASSERT_FALSE(plugins.empty());
    // The caption is the prefix the warning is expected to carry.
    environment.caption = "Admin Quillbox";
    fs.failing = L"\\Plugin.dat";
    {
        CPluginUpdateBlock block(*handler);
        // Disabling Tool gives the save below a change to write.
        handler->SetPluginEnabled(Plugin(*handler, L"Tool"), false);
    }
    handler->SavePluginList();
    // Both files keep their old bytes, even though only Plugin.dat's write was made to fail.
    EXPECT_EQ(plugins, ReadBytes(RoamingFile()));
    EXPECT_EQ(list, ReadBytes(LocalFile()));
    ASSERT_EQ(1u, environment.warnings.size());
    EXPECT_EQ(0u, environment.warnings[0].find("Admin Quillbox: "));
    EXPECT_NE(std::string::npos, environment.warnings[0].find("Plugin.dat"));

    // The real writer refuses a target held open without delete sharing.
    fs.failing.clear();
    // Opened with read sharing only, so the writer cannot replace the file while it is held.
    HANDLE held = CreateFileW(RoamingFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    handler->SavePluginList();
    CloseHandle(held);
    EXPECT_EQ(plugins, ReadBytes(RoamingFile()));
    EXPECT_EQ(list, ReadBytes(LocalFile()));
    // A second failure in a row adds no warning.
    EXPECT_EQ(1u, environment.warnings.size());

    handler->SavePluginList(); // succeeds, and a later failure is told again
    // The successful save finally stores the disabled state in PluginList.dat.
    EXPECT_NE(list, ReadBytes(LocalFile()));
    fs.failing = L"\\PluginList.dat";
    handler->SavePluginList();
    // After a success, the next failure warns again.
    EXPECT_EQ(2u, environment.warnings.size());
    environment.roamingAvailable = false;
    handler->SavePluginList();
    // With roaming storage unavailable, saving gives no further warning.
    EXPECT_EQ(2u, environment.warnings.size());
}

TEST_F(Database, AFileThatCannotBeReadIsNeverOverwritten) {
    Install(L"good03menu", L"Tool");
    StartHandler();
    std::vector<uint8_t> plugins = ReadBytes(RoamingFile()), list = ReadBytes(LocalFile());
    // Held with no sharing at all, so the next start cannot read PluginList.dat.
    HANDLE held = CreateFileW(LocalFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    Install(L"menutype0", L"New");
    auto handler = StartHandler();
    CloseHandle(held);
    // The unreadable file gives one warning, and the newly installed library is still found.
    EXPECT_EQ(1u, environment.warnings.size());
    EXPECT_TRUE(Plugin(*handler, L"New"));
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(Plugin(*handler, L"New"), false);
    }
    // A later change writes neither file and adds no second warning.
    EXPECT_EQ(plugins, ReadBytes(RoamingFile()));
    EXPECT_EQ(list, ReadBytes(LocalFile()));
    EXPECT_EQ(1u, environment.warnings.size());
}

TEST_F(Database, AFolderThatCannotBeLookedUpCountsAsAFileThatCannotBeRead) {
    Install(L"good03menu", L"Tool");
    StartHandler();
    std::vector<uint8_t> plugins = ReadBytes(RoamingFile()), list = ReadBytes(LocalFile());
    // Folder lookup throws during start; the handler still starts, with Tool enabled and one
    // warning.
    environment.folderLookupThrows = true;
    std::unique_ptr<CPluginHandler> handler;
    ASSERT_NO_THROW(handler = StartHandler());
    EXPECT_TRUE(Plugin(*handler, L"Tool")->IsEnabled());
    EXPECT_EQ(1u, environment.warnings.size());
    // Nothing is written in this run, even once the folders can be had.
    environment.folderLookupThrows = false;
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(Plugin(*handler, L"Tool"), false);
    }
    EXPECT_EQ(plugins, ReadBytes(RoamingFile()));
    EXPECT_EQ(list, ReadBytes(LocalFile()));
    EXPECT_EQ(1u, environment.warnings.size());
}

TEST_F(Database, AnUnclaimedLocalListIsDiscardedAndTheScanAdoptsAgain) {
    Install(L"good03menu", L"Tool");
    {
        auto handler = StartHandler();
        tlib::TStringMap<CShortcutKey> keys;
        // A key set on Tool's local version marks it, so its survival can be seen below.
        keys.Set(T(L"Cmd"), CShortcutKey(false, 'K'));
        CPluginUpdateBlock block(*handler);
        handler->SetShortcutKeyMap(Plugin(*handler, L"Tool")->GetLocalVersion(), keys);
    }
    std::vector<uint8_t> list = ReadBytes(LocalFile());
    CByteWriter ghost;
    ValidRecord(ghost, L"Ghost", 1, 0, true);
    // The stored record count is raised by one to cover the Ghost record appended after it.
    list[0]++;
    list.insert(list.end(), ghost.Get().begin(), ghost.Get().end());
    ASSERT_TRUE(WriteBytes(LocalFile(), list));

    // The Ghost record sets the list aside, and the scan adopts Tool again.
    auto handler = StartHandler();
    EXPECT_TRUE(InvariantsHold(*handler));
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_TRUE(tool->HasLocalVersion());
    // Adopting again gives use count 1, not 2, and no second version.
    EXPECT_EQ(1u, tool->GetLocalVersion()->useCount);
    EXPECT_EQ(1, tool->GetVersions()._GetCount());
    // Keys are stored with the version in Plugin.dat, so Cmd is kept though the list was
    // discarded.
    EXPECT_TRUE(tool->GetMenuShortcutKeyMap().HasKey(T(L"Cmd")));
    EXPECT_EQ(PLUGIN_DONE, handler->GetMenuPlugin(0)->MenuItemClick(nullptr, T(L"Cmd")));
    EXPECT_EQ(1, factory.Count("Tool", "MenuItemClick"));
}

// A failure while the plug-ins are built from what was read (here memory
// running short at the second one) drops the whole database: nothing
// half-built is kept, it reads as empty and is written anew, and the scan
// finds the installed plug-ins again.
TEST_F(Database, AFailureWhileBuildingDropsTheWholeDatabase) {
    CByteWriter p, l;
    p.U32(3);
    l.U32(3);
    uint32_t order = 0;
    // A, B and C get order indexes 0, 1 and 2 and an enabled record each.
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
        Simple(p, name, order++);
        ValidRecord(l, name, 1, 0, true);
    }
    WriteDatabase(p.Get(), l.Get());
    environment.options["PluginRefreshOnStartup"] = false;
    // Reading the database makes one allocation of this size per plug-in,
    // and no other.
    auto counted = NewHandler();
    // This first run lets Initialise complete; the value FailAllocation(0, 0) then returns is
    // checked to be 3, one per plug-in.
    FailAllocation(sizeof(CPluginInstance), 0);
    counted->Initialise();
    ASSERT_EQ(3, FailAllocation(0, 0));
    counted.reset();

    auto handler = NewHandler();
    // Same size with 2 this time, so building fails partway and Initialise must still not throw.
    FailAllocation(sizeof(CPluginInstance), 2);
    EXPECT_NO_THROW(handler->Initialise());
    FailAllocation(0, 0);
    ASSERT_TRUE(handler->IsLoaded());
    // Nothing half-built survives: no plug-ins and an empty order.
    EXPECT_EQ(0, handler->GetAllPlugins()._GetCount());
    EXPECT_EQ(0, handler->GetPluginOrder()._GetCount());
    EXPECT_TRUE(InvariantsHold(*handler));
    CByteWriter empty;
    // The expected content of both files is a bare count of 0.
    empty.U32(0);
    EXPECT_EQ(empty.Get(), ReadBytes(RoamingFile())) << "written anew";
    EXPECT_EQ(empty.Get(), ReadBytes(LocalFile()));
}

} // namespace
