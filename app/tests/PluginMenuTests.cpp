// The plug-in menu of a real document window with fake plug-ins: structure,
// captions, tags and keys; check and radio clicks; the services the plug-in
// interfaces call; results shown to the user; marks kept across a rebuild;
// the busy state; clicks while the search bar is open or on a stale item.
#include "AppFixture.h"
#include "app/CDocumentSaveSite.h"
#include "app/logic/FileChangeAction.h"
#include "app/plugins/CPluginDocumentAccess.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Panel.h"
#include "framework/SaveDialog.h"
#include "plugin-host/CMenu.h"
#include "plugin-host/CPluginMenu.h"
#include "plugin-host/IMenuPlugin.h"
#include "plugin-host/ISaveHandler.h"
#include "plugin-host/guard/CPluginCallGuard.h"

#include <memory>

namespace {

class CFakeMenuPlugin : public IMenuPlugin {
public:
    CFakeMenuPlugin(std::string name, CPluginMenu* menu) : name(std::move(name)), menu(menu) {}
    ~CFakeMenuPlugin() { delete menu; }
    std::string GetMenuName() override { return name; }
    CPluginMenu* GetMenu() override { return menu; }
    tlib::TStringMap<CShortcutKey> GetMenuShortcutKeyMap() override { return keys; }
    uint8_t MenuCommand(CDocument*) override { return Record("command"); }
    uint8_t MenuItemClick(CDocument*, tlib::TString item) override {
        return Record("click " + Narrow(item));
    }
    uint8_t CheckItemClick(CDocument*, tlib::TString item, bool checked) override {
        return Record("check " + Narrow(item) + (checked ? " on" : " off"));
    }
    uint8_t RadioItemClick(CDocument*, tlib::TString item, tlib::TString previous) override {
        return Record("radio " + Narrow(item) + " from " + Narrow(previous));
    }

    std::string name;
    CPluginMenu* menu;
    tlib::TStringMap<CShortcutKey> keys;
    std::vector<std::string> calls;
    uint8_t result = PLUGIN_DONE;
    std::function<void()> during;

private:
    static std::string Narrow(const tlib::TString& text) {
        return std::string(text.GetData(), text.GetData() + text._GetLength());
    }
    uint8_t Record(const std::string& call) {
        calls.push_back(call);
        if (during)
            during();
        return result;
    }
};

tlib::TString T(const wchar_t* text) {
    return tlib::TString(static_cast<uint32_t>(wcslen(text)), text);
}

// Cmd, -, Chk (checked), Sub > {R1 (checked), R2 in group 0; S1 (checked)
// in group 1}.
CPluginMenu* SampleMenu() {
    CMenu* top = new CMenu(tlib::TString());
    top->AddItem(new CCommandMenuItem(T(L"Cmd"), "&Command"));
    top->AddItem(new CSeparatorMenuItem());
    top->AddItem(new CCheckMenuItem(T(L"Chk"), "C&heck", true));
    top->AddItem(new CSubMenuItem(T(L"Sub"), "&Sub", T(L"More")));
    CMenu* more = new CMenu(T(L"More"));
    more->AddItem(new CRadioMenuItem(T(L"R1"), "Radio &1", true, 0));
    more->AddItem(new CRadioMenuItem(T(L"R2"), "Radio &2", false, 0));
    more->AddItem(new CRadioMenuItem(T(L"S1"), "Other", true, 1));
    tlib::TFastArray<CMenu*> menus;
    menus.Add(top);
    menus.Add(more);
    return new CPluginMenu(menus);
}

std::vector<IMenuPlugin*> fakes;

tlib::TFastArray<IMenuPlugin*> FakePlugins() {
    tlib::TFastArray<IMenuPlugin*> result;
    for (IMenuPlugin* plugin : fakes)
        result.Add(plugin);
    return result;
}

} // namespace

class PluginMenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        single.reset(new CFakeMenuPlugin("A&B", nullptr));
        menu.reset(new CFakeMenuPlugin("Menu", SampleMenu()));
        fakes = {single.get(), menu.get()};
        saved = PluginMenuSource;
        PluginMenuSource = &FakePlugins;
        document = NewDocument();
        form = document->Form;
        form->UpdatePluginsMenu();
    }
    void TearDown() override {
        AppTest::TearDown();
        PluginMenuSource = saved;
        fakes.clear();
    }
    fw::TMenuItem* Top(int i) { return form->PluginsMenu->Item(2 + i); }
    fw::TMenuItem* Item(const wchar_t* name) { return form->GetMenuItem(menu.get(), T(name)); }

    std::unique_ptr<CFakeMenuPlugin> single, menu;
    TPluginMenuSource saved = nullptr;
    CDocument* document = nullptr;
    TForm1* form = nullptr;
};

TEST_F(PluginMenuTest, StructureCaptionsAndTags) {
    ASSERT_EQ(4, form->PluginsMenu->Count());
    EXPECT_EQ("-", form->PluginsMenu->Item(1)->Caption());
    EXPECT_EQ("A&&B", Top(0)->Caption()) << "the top caption shows its ampersand";
    EXPECT_EQ(0, Top(0)->Tag());
    EXPECT_EQ(0, Top(0)->Count());
    EXPECT_EQ("Menu", Top(1)->Caption());
    EXPECT_EQ(1, Top(1)->Tag());
    ASSERT_EQ(4, Top(1)->Count());
    EXPECT_EQ("&Command", Top(1)->Item(0)->Caption()) << "inner captions keep their mnemonics";
    EXPECT_EQ("-", Top(1)->Item(1)->Caption());
    EXPECT_TRUE(Item(L"Chk")->Checked());
    fw::TMenuItem* sub = Top(1)->Item(3);
    ASSERT_EQ(3, sub->Count());
    EXPECT_TRUE(sub->Item(0)->RadioItem());
    EXPECT_EQ(1, sub->Item(2)->GroupIndex());
    // Command, check and radio items carry the index of their own record.
    for (size_t i = 0; i < form->PluginMenuItems.size(); i++)
        EXPECT_EQ(static_cast<int>(i), form->PluginMenuItems[i].Item->Tag());
    EXPECT_EQ(5u, form->PluginMenuItems.size());
}

TEST_F(PluginMenuTest, ClicksReachThePluginWithNamesAndStates) {
    Top(0)->Click();
    Item(L"Cmd")->Click();
    Item(L"Chk")->Click();
    EXPECT_FALSE(Item(L"Chk")->Checked()) << "inverted before the call";
    Item(L"R1")->Click(); // already checked: nothing
    Item(L"R2")->Click();
    EXPECT_TRUE(Item(L"R2")->Checked());
    EXPECT_FALSE(Item(L"R1")->Checked());
    EXPECT_TRUE(Item(L"S1")->Checked()) << "another group is independent";
    EXPECT_EQ(std::vector<std::string>{"command"}, single->calls);
    EXPECT_EQ((std::vector<std::string>{"click Cmd", "check Chk off", "radio R2 from R1"}),
              menu->calls);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginMenuTest, ResultsShownToTheUser) {
    struct SCase {
        uint8_t result;
        const char* box;
    } cases[] = {{PLUGIN_DONE, nullptr},
                 {PLUGIN_GONE, nullptr},
                 {PLUGIN_FAILED, "The plug-in has caused an error and will be disabled."},
                 {PLUGIN_CHANGED, "Plug-in has changed. Please retry action."}};
    for (const SCase& test : cases) {
        boxes.clear();
        menu->result = test.result;
        Item(L"Cmd")->Click();
        if (test.box) {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(test.box, boxes[0].Text);
            EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].Flags & 0xF0);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(PluginMenuTest, NoClickWhileTheSearchBarIsOpenOrWhileBusy) {
    form->Inkwell->ToggleSearchMode();
    Item(L"Cmd")->Click();
    form->Inkwell->ToggleSearchMode();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    form->StartPluginOperation(menu.get(), event);
    Item(L"Cmd")->Click();
    EXPECT_TRUE(menu->calls.empty());
    form->EndPluginOperation();
    Item(L"Cmd")->Click();
    EXPECT_EQ(std::vector<std::string>{"click Cmd"}, menu->calls);
    CloseHandle(event);
}

TEST_F(PluginMenuTest, ServicesAndTheirErrors) {
    EXPECT_TRUE(form->IsPluginMenuItemChecked(menu.get(), T(L"Chk")));
    form->SetPluginMenuItemChecked(menu.get(), T(L"Chk"), false);
    EXPECT_FALSE(form->IsPluginMenuItemChecked(menu.get(), T(L"Chk")));
    EXPECT_EQ(T(L"R1"), form->GetSelectedPluginRadioItem(menu.get(), T(L"R2")));
    form->SetSelectedPluginRadioItem(menu.get(), T(L"R2"));
    EXPECT_EQ(T(L"R2"), form->GetSelectedPluginRadioItem(menu.get(), T(L"R1")));
    EXPECT_TRUE(menu->calls.empty()) << "the services call no plug-in";
    struct SCase {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { form->IsPluginMenuItemChecked(menu.get(), T(L"Cmd")); },
         "TForm1::IsMenuItemChecked() - Invalid menu item"},
        {[&] { form->IsPluginMenuItemChecked(single.get(), T(L"Chk")); },
         "TForm1::IsMenuItemChecked() - Invalid menu item"},
        {[&] { form->SetPluginMenuItemChecked(menu.get(), T(L"R1"), true); },
         "TForm1::SetMenuItemChecked() - Invalid menu item"},
        {[&] { form->GetSelectedPluginRadioItem(menu.get(), T(L"Chk")); },
         "TForm1::GetSelectedRadioItem() - Invalid menu item"},
        {[&] { form->SetSelectedPluginRadioItem(menu.get(), T(L"Nope")); },
         "TForm1::SetSelectedRadioItem() - Invalid menu item"},
        {[&] { form->GetMenuItem(single.get(), T(L"Cmd")); },
         "TForm1::GetMenuItem() - Invalid arguments"},
    };
    for (const SCase& test : cases) {
        try {
            test.call();
            ADD_FAILURE() << "no error for " << test.text;
        } catch (const fw::Exception& e) {
            EXPECT_EQ(test.text, e.Message());
        }
    }
}

TEST_F(PluginMenuTest, StatesArePerWindowAndSurviveARebuild) {
    CDocument* other = NewDocument();
    other->Form->UpdatePluginsMenu();
    form->SetPluginMenuItemChecked(menu.get(), T(L"Chk"), false);
    form->SetSelectedPluginRadioItem(menu.get(), T(L"R2"));
    EXPECT_TRUE(other->Form->IsPluginMenuItemChecked(menu.get(), T(L"Chk")));
    form->UpdatePluginsMenu();
    EXPECT_FALSE(form->IsPluginMenuItemChecked(menu.get(), T(L"Chk")));
    EXPECT_EQ(T(L"R2"), form->GetSelectedPluginRadioItem(menu.get(), T(L"R1")));
}

TEST_F(PluginMenuTest, AClickOnAnItemFreedDuringTheCallTouchesNothing) {
    // A rebuild inside the plug-in's call (a nested message loop) frees the
    // clicked item; the radio mark is then not set on it.
    menu->during = [&] { form->UpdatePluginsMenu(); };
    uint32_t before = form->PluginMenuGeneration;
    Item(L"R2")->Click();
    EXPECT_EQ(before + 1, form->PluginMenuGeneration);
    EXPECT_EQ((std::vector<std::string>{"radio R2 from R1"}), menu->calls);
}

TEST_F(PluginMenuTest, AfterAPluginsEditTheViewShowsTheCursorOrItsLinesText) {
    JInkwell* ink = form->Inkwell;
    form->Show();
    Pump();
    auto column = [&] { return GetScrollPos(ink->Handle(), SB_HORZ); };
    const std::wstring longLine(200, L'x');
    auto start = [&] {
        ink->SetBuffer((longLine + L"\n").c_str(), -1);
        ink->SetCursorLocation(Inkwell::CTextLocation(200, 0));
        ASSERT_GT(column(), 100) << "typing at the end of the line scrolled right";
    };

    // A Reflow: the line under the cursor is cut into pieces of 90, 90, 20;
    // the cursor stays far right, beyond its line's end.
    start();
    menu->during = [&] {
        tlib::TString pieces[3] = {T(std::wstring(90, L'x').c_str()),
                                   T(std::wstring(90, L'x').c_str()),
                                   T(std::wstring(20, L'x').c_str())};
        ink->BeginModify();
        ink->ReplaceLines(0, 1, pieces, 3);
        ink->EndModify();
    };
    Item(L"Cmd")->Click();
    EXPECT_GT(ink->GetCursorX(), 90);
    EXPECT_EQ(0, column()) << "the first line's 90 letters in view, not blank columns";

    // An edit that leaves the cursor on text: the view goes to the cursor.
    start();
    ink->SetViewLine(0); // column 0: the cursor at 200 is out of view
    ASSERT_EQ(0, column());
    menu->during = [&] { ink->Insert(Inkwell::CTextLocation(0, 0), T(L"y")); };
    Item(L"Cmd")->Click();
    EXPECT_GT(column(), 100);

    // The same edit by a background operation: shown when it ends.
    start();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    form->StartPluginOperation(menu.get(), event);
    tlib::TString piece = T(std::wstring(90, L'x').c_str());
    ink->ReplaceLines(0, 1, &piece, 1);
    form->EndPluginOperation();
    CloseHandle(event);
    EXPECT_EQ(0, column());

    // No edit: a view the plug-in chose stays.
    start();
    menu->during = [&] { ink->SetViewLine(0); };
    Item(L"Cmd")->Click();
    EXPECT_EQ(0, column());
    menu->during = nullptr;
}

TEST_F(PluginMenuTest, BusyStateDisablesThroughARebuildAndStopSignals) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    form->StartPluginOperation(menu.get(), event);
    EXPECT_TRUE(form->PluginInterruptArea->Visible());
    EXPECT_FALSE(form->EditMenu->Enabled());
    EXPECT_FALSE(form->ReloadFileItem->Enabled());
    EXPECT_TRUE(form->ManagePluginsItem->Enabled());
    form->UpdatePluginsMenu();
    EXPECT_FALSE(Top(0)->Enabled());
    EXPECT_FALSE(Top(1)->Enabled());
    EXPECT_TRUE(form->SaveItem->Enabled());
    form->PluginInterruptBtn->Click();
    form->PluginInterruptBtn->Click();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    form->EndPluginOperation();
    EXPECT_FALSE(form->PluginInterruptArea->Visible());
    EXPECT_TRUE(Top(1)->Enabled());
    EXPECT_TRUE(form->EditMenu->Enabled());
    CloseHandle(event);
}

TEST_F(PluginMenuTest, ShortcutKeys) {
    struct SCase {
        CShortcutKey key;
        fw::TShortCut expected;
    } cases[] = {
        {CShortcutKey(false, 'K'), fw::TShortCut(fw::scCtrl | 'K')},
        {CShortcutKey(true, 'K'), fw::TShortCut(fw::scCtrl | fw::scAlt | 'K')},
        {CShortcutKey(false, false, 2), fw::TShortCut(VK_F2)},
        {CShortcutKey(true, true, 12), fw::TShortCut(fw::scCtrl | fw::scShift | VK_F12)},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(test.expected, TForm1::GetShortcut(test.key));
    CShortcutKey bad;
    bad.kind = 7;
    EXPECT_THROW(TForm1::GetShortcut(bad), fw::Exception);
    // In the menu: a good key is given; a reserved one, a malformed one and
    // one the window already has are not.
    menu->keys.Set(T(L"Cmd"), CShortcutKey(false, 'K'));
    menu->keys.Set(T(L"Chk"), CShortcutKey(false, 'S'));
    CShortcutKey lower(false, 'k');
    menu->keys.Set(T(L"R1"), lower);
    single->keys.Set(tlib::TString(), CShortcutKey(false, false, 2));
    form->UpdatePluginsMenu();
    EXPECT_EQ(fw::TShortCut(fw::scCtrl | 'K'), Item(L"Cmd")->ShortCut());
    EXPECT_EQ(fw::scNone, Item(L"Chk")->ShortCut());
    EXPECT_EQ(fw::scNone, Item(L"R1")->ShortCut());
    EXPECT_EQ(fw::TShortCut(VK_F2), Top(0)->ShortCut());
}

TEST_F(PluginMenuTest, ClicksThroughANestedLoopAreRefused) {
    // During the plug-in's call a nested loop lets the user click the same
    // plug-in in another window and another plug-in in this window.
    CDocument* other = NewDocument();
    other->Form->UpdatePluginsMenu();
    menu->during = [&] {
        other->Form->GetMenuItem(menu.get(), T(L"Cmd"))->Click();
        Top(0)->Click();
        menu->during = nullptr;
    };
    Item(L"Cmd")->Click();
    EXPECT_EQ(std::vector<std::string>{"click Cmd"}, menu->calls);
    EXPECT_TRUE(single->calls.empty());
    ASSERT_EQ(2u, boxes.size());
    for (const SBox& box : boxes)
        EXPECT_EQ("A plug-in is still busy. Please try again when it has finished.", box.Text);
    // Afterwards both work again.
    Top(0)->Click();
    EXPECT_EQ(std::vector<std::string>{"command"}, single->calls);
}

TEST_F(PluginMenuTest, CloseWaitsForThePluginUse) {
    int before = DocumentCount();
    // A background operation: the close is remembered and the operation
    // asked to stop; the window goes when the operation has ended.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    form->StartPluginOperation(menu.get(), event);
    form->Close();
    Pump();
    EXPECT_EQ(before, DocumentCount());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0)) << "the operation was asked to stop";
    form->EndPluginOperation();
    EXPECT_TRUE(PumpUntil([&] { return DocumentCount() == before - 1; }));
    CloseHandle(event);

    // A close asked for during a plug-in's call (a nested loop).
    CDocument* other = NewDocument();
    other->Form->UpdatePluginsMenu();
    int during = -1;
    menu->during = [&] {
        other->Form->Close();
        Pump();
        during = DocumentCount();
    };
    other->Form->GetMenuItem(menu.get(), T(L"Cmd"))->Click();
    EXPECT_EQ(before, during) << "not closed under the call";
    EXPECT_TRUE(PumpUntil([&] { return DocumentCount() == before - 1; }));
}

// Save, Save As and the save itself, asked for while a plug-in's call on the
// document is on the stack: refused before anything begins (no dialog, no
// save state, no block, the file as it was); afterwards the save works.
TEST_F(PluginMenuTest, SaveUnderAPluginCallIsRefusedBeforeItBegins) {
    std::wstring path = folder.Write(L"busy.txt", "old\n");
    CDocument* opened = Open(path);
    ASSERT_NE(nullptr, opened);
    TForm1* window = opened->Form;
    window->UpdatePluginsMenu();
    Type(window, L"new ");
    int dialogs = 0;
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog&) {
        dialogs++;
        return false;
    });
    struct SCase {
        const char* name;
        std::function<bool()> save;
    } cases[] = {{"Save", [&] { return window->Save(); }},
                 {"Save As", [&] { return window->SaveAs(); }},
                 {"the save", [&] { return window->SaveFile(); }}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        boxes.clear();
        bool saved = true, saving = true;
        int blockers = -1;
        menu->during = [&] {
            saved = test.save();
            saving = opened->IsSaving();
            blockers = window->GetEditBlockers();
        };
        window->GetMenuItem(menu.get(), T(L"Cmd"))->Click();
        EXPECT_FALSE(saved);
        EXPECT_FALSE(saving);
        EXPECT_EQ(0, blockers);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("A plug-in is still busy. Please try again when it has finished.", boxes[0].Text);
        EXPECT_EQ("Quillbox", boxes[0].Caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].Flags);
        EXPECT_EQ("old\n", testsupport::ReadBytes(path));
    }
    EXPECT_EQ(0, dialogs) << "Save As asks before its dialog";
    fw::TSaveDialog::SetExecuteHandler(nullptr);
    menu->during = nullptr;
    boxes.clear();
    EXPECT_TRUE(window->Save());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ("new old\n", testsupport::ReadBytes(path));
}

namespace {

// A plug-in's save stage whose call holds the document, as a real plug-in's
// handler does, and which asks for another save from inside (a box it shows).
class CSaveAgainStage : public ISaveHandler {
public:
    CSaveAgainStage(CDocument* document, std::function<bool()> again, std::string* second)
        : document(document), again(std::move(again)), second(second) {}
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        Copy(source, sink);
        if (!asked) {
            // After the text has been read: a second save must not rewind it.
            asked = true;
            CPluginCallGuard use(nullptr, document);
            try {
                *second = again() ? "(saved)" : "(refused)";
            } catch (const fw::Exception& e) {
                *second = e.Message();
            }
        }
        Copy(source, sink);
        return false;
    }
    static void Copy(Flow::ISource* source, Flow::ISink* sink) {
        const void* data;
        uint32_t bytes;
        while (source->HasData() && !source->ReadData(&data, &bytes))
            sink->WriteData(data, bytes);
    }
    CDocument* document;
    std::function<bool()> again;
    std::string* second;
    bool asked = false;
};

} // namespace

// Save or Save As asked for during a save is refused by the save with its
// own text, never with the plug-in box, even when the running save's plug-in
// is using the document; it leaves the running save's text alone (the file
// holds the text once) and Save As shows no dialog (the path stays).
TEST_F(PluginMenuTest, ASaveDuringASaveKeepsItsOwnRefusal) {
    std::wstring path = folder.Write(L"twice.txt", "old\n");
    CDocument* opened = Open(path);
    ASSERT_NE(nullptr, opened);
    TForm1* window = opened->Form;
    int dialogs = 0;
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialogs++;
        dialog.SetFileName(folder.Path() + L"elsewhere.txt");
        return true;
    });
    struct SCase {
        const char* name;
        std::function<bool()> again;
    } cases[] = {{"Save", [&] { return window->Save(); }},
                 {"Save As", [&] { return window->SaveAs(); }}};
    int round = 0;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text = "new" + std::to_string(round++) + " ";
        Type(window, std::wstring(text.begin(), text.end()));
        std::string second;
        SaveHandlerSource = [&](CDocument* d) {
            App->AddSaveHandler(new CSaveAgainStage(d, test.again, &second));
            return false;
        };
        bool saved = window->Save();
        SaveHandlerSource = nullptr;
        EXPECT_TRUE(saved);
        EXPECT_EQ("Document already saving", second);
        EXPECT_EQ(std::vector<std::string>(), BoxTexts());
    }
    EXPECT_EQ("new0 new1 old\n", testsupport::ReadBytes(path));
    EXPECT_EQ(0, dialogs);
    EXPECT_EQ("twice.txt - Quillbox", window->Caption());
    fw::TSaveDialog::SetExecuteHandler(nullptr);
}

// A plug-in's box (function 34) belongs to the window of the document it is
// for, not to the window that happens to be active, and carries the build's
// caption.
TEST_F(PluginMenuTest, APluginsBoxIsOwnedByItsDocumentsWindow) {
    CDocument* second = NewDocument();
    SetActiveWindow(form->Handle());
    Pump();
    std::vector<HWND> owners;
    std::vector<std::wstring> captions, texts;
    fw::Application().SetMessageBoxHandler(
        [&](const std::wstring& text, const std::wstring& caption, UINT, HWND owner) {
            owners.push_back(owner);
            captions.push_back(caption);
            texts.push_back(text);
            return IDNO;
        });
    CPluginDocumentAccess access;
    // The text reaches the box whole, a character outside the BMP included.
    tlib::TString text = T(L"Continue \U0001F642?");
    EXPECT_EQ(IDNO, access.ShowMessageBox(second, text, MB_YESNO));
    EXPECT_EQ(IDNO, access.ShowMessageBox(document, text, MB_YESNO));
    EXPECT_EQ((std::vector<HWND>{second->Form->Handle(), form->Handle()}), owners);
    EXPECT_EQ(std::vector<std::wstring>(2, L"Continue \U0001F642?"), texts);
    const std::string narrow = CQBApp::BoxCaption();
    const std::wstring caption(narrow.begin(), narrow.end());
    EXPECT_EQ((std::vector<std::wstring>{caption, caption}), captions);

    // A real box: the system's owner is the document's window.
    fw::Application().SetMessageBoxHandler(nullptr);
    HWND owner = nullptr;
    RunLater([&] {
        HWND box = nullptr;
        PumpUntil([&] {
            box = FindWindowW(L"#32770", caption.c_str());
            return box && IsWindowVisible(box);
        });
        if (!box)
            return;
        owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    access.ShowMessageBox(second, text, MB_OK);
    EXPECT_EQ(second->Form->Handle(), owner);
}

TEST_F(PluginMenuTest, TheEndOfTheSessionIsRefusedWhileInUseAndNothingIsRemembered) {
    int before = DocumentCount();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    form->StartPluginOperation(menu.get(), event);
    EXPECT_EQ(0, SendMessageW(form->Handle(), WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)) << "a question stops nothing";
    form->EndPluginOperation();
    Pump();
    EXPECT_EQ(before, DocumentCount()) << "no close was remembered";
    CloseHandle(event);

    // Under a plug-in call on the stack (a nested loop) likewise.
    LRESULT during = 1;
    menu->during = [&] { during = SendMessageW(form->Handle(), WM_QUERYENDSESSION, 0, 0); };
    Item(L"Cmd")->Click();
    EXPECT_EQ(0, during);
    Pump();
    EXPECT_EQ(before, DocumentCount());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginMenuTest, AReloadChosenWhileInUseWaitsForTheUse) {
    folder.Write(L"reload.txt", "original\n");
    CDocument* opened = Open(L"reload.txt");
    ASSERT_NE(nullptr, opened);
    TForm1* window = opened->Form;
    window->UpdatePluginsMenu();
    auto startsWith = [&](const wchar_t* text) {
        std::wstring now(window->Inkwell->GetText(), window->Inkwell->GetTextLength());
        return now.compare(0, wcslen(text), text) == 0;
    };

    // A background operation: asked to stop, and the reload runs when it
    // has ended.
    folder.Write(L"reload.txt", "on disk\n");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    window->StartPluginOperation(menu.get(), event);
    opened->ApplyFileChangeAction(fcaReload);
    Pump();
    EXPECT_TRUE(startsWith(L"original"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0)) << "the operation was asked to stop";
    window->EndPluginOperation();
    EXPECT_TRUE(PumpUntil([&] { return startsWith(L"on disk"); }));
    CloseHandle(event);

    // A plug-in call on the stack (a nested loop): no refusal, the reload
    // runs after the call.
    folder.Write(L"reload.txt", "again\n");
    bool reloadedDuring = true;
    menu->during = [&] {
        opened->ApplyFileChangeAction(fcaReload);
        Pump();
        reloadedDuring = startsWith(L"again");
    };
    window->GetMenuItem(menu.get(), T(L"Cmd"))->Click();
    EXPECT_FALSE(reloadedDuring);
    EXPECT_TRUE(PumpUntil([&] { return startsWith(L"again"); }));
    EXPECT_TRUE(boxes.empty()) << "waits without a box";
}
