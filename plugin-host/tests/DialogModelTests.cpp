// What the dialogs show, without windows: the manager's rows, the
// information texts, and the menu dialog's tree, offered keys and edits.
#include "DatabaseBuilder.h"
#include "HostFixture.h"

#include "plugin-host/forms/PluginMenuModel.h"
#include "plugin-host/forms/PluginRows.h"

#include "framework/Exception.h"

namespace {

// Builds the plug-in database by hand and starts a handler on it, so the row models and
// information texts can be checked against known contents without opening any window.
class DialogModels : public HostTest {
public:
    // alpha: 1.0 local and enabled, 1.1 stored for another computer;
    // Beta: invalid here, one stored version; Gamma: disabled; Delta: a
    // deprecated 0.2 version with save events, enabled.
    std::unique_ptr<CPluginHandler> Load(std::vector<SKeySpec> gammaKeys = {}) {
        // p and l are the two parts handed to WriteDatabase; each begins with a count of four, one
        // entry per name (alpha, Beta, Gamma and Delta).
        CByteWriter p, l;
        p.U32(4);
        Str(p, L"alpha");
        p.U32(0);
        // The 2 written here is followed by exactly two Version entries for alpha, and the 1
        // written for Delta by exactly one.
        p.U32(2);
        Version(p, 1, false, 1, 0, 0, 3, L"alpha", L"first", nullptr, false, {});
        Version(p, 1, false, 1, 1, 0, 3, L"alpha", L"second", nullptr, false, {});
        Simple(p, L"Beta", 1);
        Simple(p, L"Gamma", 2, 2, gammaKeys);
        Str(p, L"Delta");
        p.U32(3);
        p.U32(1);
        Version(p, 1, true, 1, 0, 0, 2, L"Delta", L"", nullptr, true, {});
        l.U32(4);
        ValidRecord(l, L"alpha", 1, 0, true);
        // Beta's entry in the second part is written field by field rather than through
        // ValidRecord; InformationTexts expects its local row to come out invalid.
        Str(l, L"Beta");
        l.U8(1);
        l.U32(7);
        ValidRecord(l, L"Gamma", 2, 0, false);
        ValidRecord(l, L"Delta", 1, 0, true);
        WriteDatabase(p.Get(), l.Get());
        // The handler reads the database written above, so every row below comes from these bytes.
        return StartHandler(false);
    }
};

// Each row is flattened to picture, name, version and local or stored, so one comparison checks
// order and pictures together. Names sort ignoring case (alpha, Beta, Delta, Gamma), a local row
// comes before a stored one of the same name, and Beta's local row has an empty version and
// picture 0.
TEST_F(DialogModels, RowsShowEveryVersionWithItsPicture) {
    auto handler = Load();
    std::vector<SPluginRow> rows = BuildPluginRows(*handler);
    std::vector<std::string> shown;
    for (const SPluginRow& row : rows)
        shown.push_back(std::to_string(row.picture) + " " + row.name + " " + row.version + " " +
                        (row.key.major == LOCAL_VERSION_ROW ? "local" : "stored"));
    EXPECT_EQ(
        std::vector<std::string>({"2 alpha 1.0 local", "4 alpha 1.1 stored", "0 Beta  local",
                                  "4 Beta 1.0 stored", "3 Delta 1.0 local", "1 Gamma 2.0 local"}),
        shown);
}

TEST_F(DialogModels, InformationTexts) {
    auto handler = Load();
    std::vector<SPluginRow> rows = BuildPluginRows(*handler);
    // describe turns a row's key back into its plug-in and version with LookUpRow, then builds
    // that row's information texts from the pair.
    auto describe = [&](size_t row) {
        CPluginInstance* plugin;
        CPluginData* version;
        EXPECT_TRUE(LookUpRow(*handler, rows[row].key, plugin, version));
        return DescribePluginRow(plugin, version);
    };
    // Row 0 is alpha's local 1.0 row, per the order checked in RowsShowEveryVersionWithItsPicture.
    SPluginInfoText valid = describe(0);
    EXPECT_EQ("Valid Quillbox plug-in.", valid.validity);
    EXPECT_EQ("alpha.dll", valid.fileName);
    EXPECT_EQ("1.0", valid.version);
    EXPECT_EQ("0.3", valid.architecture);
    EXPECT_EQ("DLL plug-in", valid.type);
    EXPECT_EQ("first", valid.description);
    EXPECT_EQ("Plug-in does not handle save events.", valid.saveEvents);
    EXPECT_TRUE(valid.enabledBoxEnabled && valid.enabled && valid.refreshEnabled);
    EXPECT_EQ("Refresh", valid.refreshCaption);

    // Row 1 is alpha 1.1, stored for another computer: neither Refresh nor the enabled box can act
    // on it, and the version text stays empty although the row shows 1.1.
    SPluginInfoText stored = describe(1);
    EXPECT_EQ("Not installed on this computer.", stored.validity);
    EXPECT_FALSE(stored.refreshEnabled || stored.enabledBoxEnabled);
    EXPECT_EQ("", stored.version);

    // Row 2 is Beta's local row: invalid, so the enabled box is off, but Refresh stays available.
    SPluginInfoText invalid = describe(2);
    EXPECT_EQ("Invalid: MenuType resource invalid.", invalid.validity);
    EXPECT_EQ("", invalid.fileName);
    EXPECT_FALSE(invalid.enabledBoxEnabled);
    EXPECT_TRUE(invalid.refreshEnabled);

    // Row 4 is Delta's local row, since row 3 is Beta's stored version; its file sits in a folder
    // of its own, hence the path and the "Directory plug-in" type.
    SPluginInfoText deprecated = describe(4);
    EXPECT_EQ("Deprecated: Save handlers for 0.2 plug-ins are deprecated.", deprecated.validity);
    EXPECT_EQ("Delta\\Delta.dll", deprecated.fileName);
    EXPECT_EQ("Directory plug-in", deprecated.type);
    EXPECT_EQ("Plug-in handles save events.", deprecated.saveEvents);

    // A row whose plug-in went away is not found.
    SPluginRowKey gone{T(L"Nobody")};
    CPluginInstance* plugin;
    CPluginData* version;
    EXPECT_FALSE(LookUpRow(*handler, gone, plugin, version));
}

// The expected numbers match the real window in ManagerRowsPicturesAndButtons: list height is
// client height less 45 (300 gives 255), button top is less 37 (263), list width is less 18 (422).
// The second call shows the description width held at 100 when less room is left.
TEST_F(DialogModels, ManagerLayoutAt96Dpi) {
    SManagerLayout layout = ManagerLayout(440, 300, 418, 284, 28, 100);
    EXPECT_EQ(422, layout.listWidth);
    EXPECT_EQ(255, layout.listHeight);
    EXPECT_EQ(134, layout.descriptionWidth);
    EXPECT_EQ(263, layout.buttonTop);
    EXPECT_EQ(100, ManagerLayout(300, 200, 280, 284, 28, 100).descriptionWidth);
}

// Character keys read as Ctrl or Ctrl+Alt, numbered keys as function keys with Ctrl and Shift
// optional; a kind outside these makes ShortcutToString throw.
TEST(ShortcutTexts, ForEachKind) {
    EXPECT_EQ("None", ShortcutToString(CShortcutKey()));
    EXPECT_EQ("Ctrl+K", ShortcutToString(CShortcutKey(false, 'K')));
    EXPECT_EQ("Ctrl+Alt+K", ShortcutToString(CShortcutKey(true, 'K')));
    EXPECT_EQ("F7", ShortcutToString(CShortcutKey(false, false, 7)));
    EXPECT_EQ("Ctrl+Shift+F12", ShortcutToString(CShortcutKey(true, true, 12)));
    CShortcutKey bad;
    bad.kind = 3;
    EXPECT_THROW(ShortcutToString(bad), fw::Exception);
}

// Installs one fixture with a menu and a submenu and one with a single command, under the names
// Menu and Single.
class MenuModel : public HostTest {
public:
    std::unique_ptr<CPluginHandler> handler;
    void SetUp() override {
        Install(L"good03menu", L"Menu");
        Install(L"menutype0", L"Single");
        handler = StartHandler();
    }
    // Returns the index of the first node with this text; on a miss it records a failure and
    // returns 0, so the test carries on against node 0.
    int Find(const CPluginMenuModel& model, const std::string& text) {
        for (size_t i = 0; i < model.Nodes().size(); i++)
            if (model.Nodes()[i].text == text)
                return static_cast<int>(i);
        ADD_FAILURE() << "no node " << text;
        return 0;
    }
    // Offered letters come as bytes; as a string they can be compared and searched with find.
    static std::string Letters(const std::vector<uint8_t>& letters) {
        return std::string(letters.begin(), letters.end());
    }
};

// A negative parent marks a top-level node, shown without indent; " *" marks a node that can hold
// a key, so the menu and Submenu nodes take none while commands do.
TEST_F(MenuModel, TreeOfMenusAndSingleCommands) {
    CPluginMenuModel model(*handler, false);
    std::vector<std::string> texts;
    for (const SMenuNode& node : model.Nodes())
        texts.push_back(std::string(node.parent < 0 ? "" : "  ") + node.text +
                        (node.holdsKey ? " *" : ""));
    EXPECT_EQ(
        std::vector<std::string>({"Menu Plug-in", "  Command *", "  Check *", "  Submenu",
                                  "  Radio 2 *", "  Radio 3 *", "  Radio 1 *", "One Command *"}),
        texts);
}

TEST_F(MenuModel, ShowAllListsEveryVersion) {
    // A second stored version of Single, installed on another computer.
    environment.programFolder = temp.PathOf(L"ProgramB\\");
    environment.localFolder = temp.PathOf(L"LocalB\\");
    CreateDirectoryW(environment.programFolder.c_str(), nullptr);
    CreateDirectoryW(PluginsFolder().c_str(), nullptr);
    std::wstring path = PluginsFolder() + L"Single.dll";
    CopyFixture(L"menutype0", path);
    ASSERT_TRUE(ReplaceResource(path, L"VERSIONINFO", {1, 0, 0, 0, 0, 0, 0, 0}));
    StartHandler();
    // The handler is started once on the new folders, then again with false; the model below then
    // sees both versions of Single.
    handler = StartHandler(false);
    CPluginMenuModel all(*handler, true);
    std::vector<std::string> texts;
    // Depth comes from the parent chain: 0 for a top node, 1 for its child, 2 for a grandchild.
    // The expected list shows one top node naming the version count, then one node per version,
    // each holding the command.
    for (const SMenuNode& node : all.Nodes())
        if (node.plugin == T(L"Single"))
            texts.push_back(std::to_string(node.parent < 0                       ? 0
                                           : all.Nodes()[node.parent].parent < 0 ? 1
                                                                                 : 2) +
                            node.text + (node.holdsKey ? " *" : ""));
    EXPECT_EQ(std::vector<std::string>(
                  {"0One Command (2)", "10.0", "2One Command *", "11.0", "2One Command *"}),
              texts);
    // A second model built the same way yields the same node count, so building the first one left
    // nothing behind that changes the tree.
    CPluginMenuModel plain(*handler, true);
    EXPECT_EQ(all.Nodes().size(), plain.Nodes().size());
}

// With the flag false the Ctrl letters exclude thirteen others; with it true all 26 Ctrl+Alt
// letters are offered. Plain function keys are F2, F4 and F6 to F12, nine in all; with Shift,
// eleven; with the second flag set, all twelve.
TEST_F(MenuModel, OfferedKeys) {
    CPluginMenuModel model(*handler, false);
    int command = Find(model, "Command");
    EXPECT_EQ("BDFIKLMPRTUWY", Letters(model.OfferedLetters(command, false)));
    EXPECT_EQ(26u, model.OfferedLetters(command, true).size());
    std::vector<uint32_t> plain = model.OfferedFunctionKeys(command, false, false);
    EXPECT_EQ(std::vector<uint32_t>({2, 4, 6, 7, 8, 9, 10, 11, 12}), plain);
    EXPECT_EQ(11u, model.OfferedFunctionKeys(command, false, true).size())
        << "Shift+F3 is reserved";
    EXPECT_EQ(12u, model.OfferedFunctionKeys(command, true, false).size());

    // One key, one item: a key given in this dialog is not offered again.
    model.SetKey(command, CShortcutKey(false, 'K'));
    int check = Find(model, "Check");
    EXPECT_EQ(std::string::npos, Letters(model.OfferedLetters(check, false)).find('K'));
    EXPECT_NE(std::string::npos, Letters(model.OfferedLetters(check, true)).find('K'));
    EXPECT_NE(std::string::npos, Letters(model.OfferedLetters(command, false)).find('K'))
        << "an item's own key stays offered to it";
    // Giving Check Shift+F7 removes F7 from the Shift keys offered to Command, and the node's text
    // then carries the key.
    model.SetKey(check, CShortcutKey(false, true, 7));
    std::vector<uint32_t> shifted = model.OfferedFunctionKeys(command, false, true);
    EXPECT_EQ(shifted.end(), std::find(shifted.begin(), shifted.end(), 7u));
    EXPECT_EQ("Check (Shift+F7)", model.NodeText(check));
}

// A key stored in Single's map before the model is built counts as taken: Ctrl+Alt+K leaves the
// Ctrl+Alt letters and stays in the plain Ctrl ones.
TEST_F(MenuModel, StoredKeysOfOtherPluginsAreUsed) {
    tlib::TStringMap<CShortcutKey> keys;
    keys.Set(tlib::TString(), CShortcutKey(true, 'K'));
    {
        // The block's scope ends before the model is built, so the model reads the map after the
        // change is complete.
        CPluginUpdateBlock block(*handler);
        handler->SetShortcutKeyMap(Plugin(*handler, L"Single")->GetLocalVersion(), keys);
    }
    CPluginMenuModel model(*handler, false);
    int command = Find(model, "Command");
    EXPECT_EQ(std::string::npos, Letters(model.OfferedLetters(command, true)).find('K'));
    EXPECT_NE(std::string::npos, Letters(model.OfferedLetters(command, false)).find('K'));
    EXPECT_EQ("One Command (Ctrl+Alt+K)", model.NodeText(Find(model, "One Command")));
}

TEST_F(MenuModel, ApplyingSavesOnlyChangesAndSkipsVanishedPlugins) {
    // Notifications count saves; a model applied without edits must add none.
    int notes = environment.notifications;
    {
        CPluginMenuModel model(*handler, false);
        model.Apply(*handler);
    }
    EXPECT_EQ(notes, environment.notifications) << "nothing changed, nothing saved";

    CPluginMenuModel model(*handler, false);
    model.SetKey(Find(model, "Command"), CShortcutKey(false, 'K'));
    model.SetKey(Find(model, "One Command"), CShortcutKey(false, false, 9));
    // Moving the second top node up succeeds; moving the first up fails because it is already at
    // the top.
    EXPECT_TRUE(model.Move(model.TopOrder()[1], -1));
    EXPECT_FALSE(model.Move(model.TopOrder()[0], -1));
    // The menu plug-in goes away while the dialog is open.
    Uninstall(L"Menu");
    {
        CPluginUpdateBlock block(*handler);
        // Menu is dropped from the handler between the edits and Apply, so Apply must skip its
        // Command key.
        handler->Refresh(false);
    }
    notes = environment.notifications;
    // Apply saves once: Single gets F9 and moves to the front of the order, and the handler's
    // invariants still hold.
    model.Apply(*handler);
    EXPECT_EQ(notes + 1, environment.notifications);
    CPluginInstance* single = Plugin(*handler, L"Single");
    EXPECT_TRUE(single->GetMenuShortcutKeyMap()[tlib::TString()] == CShortcutKey(false, false, 9));
    EXPECT_EQ(single, handler->GetPluginOrder()[0]);
    EXPECT_TRUE(InvariantsHold(*handler));
}

} // namespace
