// The dialogs in real windows: the manager's rows and buttons, the
// information dialog and the menu dialog, with dialogs run through the
// manager's modal seam and message boxes answered by a recording handler.
#include "DatabaseBuilder.h"
#include "HostFixture.h"

#include "plugin-host/forms/TPluginInfoForm.h"
#include "plugin-host/forms/TPluginManagerForm.h"
#include "plugin-host/forms/TPluginMenuForm.h"

#include "framework/Application.h"
#include "framework/Memo.h"
#include "framework/Types.h"
#include "tests/support/WindowChecks.h"

namespace {

// One message box call as the recording handler saw it.
struct SBox {
    std::wstring text, caption;
    UINT flags;
};

// Runs the real manager window; dialogs it opens go through its runModal seam, and message boxes
// are recorded instead of shown.
class Dialogs : public HostTest {
public:
    std::unique_ptr<CPluginHandler> handler;
    TPluginManagerForm* manager = nullptr;
    std::vector<SBox> boxes;

    // Every message box lands in boxes and answers IDOK at once, so no test blocks on a box.
    void SetUp() override {
        fw::Application().SetMessageBoxHandler(
            [this](const std::wstring& text, const std::wstring& caption, UINT flags) {
                boxes.push_back({text, caption, flags});
                return IDOK;
            });
    }
    // The manager is freed and messages are pumped before the box handler is cleared, so anything
    // queued by the free still reaches the recording handler.
    void TearDown() override {
        if (manager)
            manager->Free();
        fw::Application().ProcessMessages();
        fw::Application().SetMessageBoxHandler(nullptr);
    }
    // Shows the manager non-modally and pumps messages so its window and list exist before a test
    // reads them.
    void Open() {
        manager = new TPluginManagerForm(nullptr, *handler, environment);
        manager->Show();
        fw::Application().ProcessMessages();
    }
    // Finds a row by name and version text; on a miss it records a failure and returns 0.
    int Row(const std::string& name, const std::string& version) {
        const std::vector<SPluginRow>& rows = manager->Rows();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].name == name && rows[i].version == version)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row " << name << " " << version;
        return 0;
    }
    // Opens the information dialog of a row; `inside` acts in it and
    // answers its modal result.
    void Info(int row, const std::function<int(TPluginInfoForm*)>& inside) {
        // Selecting the row first makes the Info button act on it; runModal is replaced so the
        // button's Click calls inside in place of a modal loop and returns its answer as the
        // result.
        manager->PluginList->SetItemIndex(row);
        manager->runModal = [&](fw::TForm* form) {
            return inside(static_cast<TPluginInfoForm*>(form));
        };
        manager->PluginInfoBtn->Click();
    }
    // Same as Info for the menu dialog, which needs no selected row.
    void Menu(const std::function<int(TPluginMenuForm*)>& inside) {
        manager->runModal = [&](fw::TForm* form) {
            return inside(static_cast<TPluginMenuForm*>(form));
        };
        manager->MenuShortcutKeysBtn->Click();
    }
};

// Four fixtures: a menu, a single command later disabled, one with save events, and an invalid
// one.
TEST_F(Dialogs, ManagerRowsPicturesAndButtons) {
    Install(L"good03menu", L"zeta");
    Install(L"menutype0", L"Alpha");
    Install(L"good02save", L"beta");
    Install(L"nomenudata", L"broken");
    handler = StartHandler();
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(Plugin(*handler, L"Alpha"), false);
    }
    Open();
    HWND window = manager->Handle();
    // The manager is its own application window with no owner.
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(nullptr, GetWindow(window, GW_OWNER));
    std::vector<std::string> shown;
    for (int i = 0; i < manager->PluginList->ItemCount(); i++)
        shown.push_back(std::to_string(manager->PluginList->Item(i)->ImageIndex()) + " " +
                        manager->PluginList->Item(i)->SubItem(0));
    // The list shows display names, not install names: broken is invalid (0), Alpha shows as One
    // Command and is disabled (1), zeta shows as Menu Plug-in (2), beta as Saver (3).
    EXPECT_EQ(std::vector<std::string>({"0 broken", "2 Menu Plug-in", "1 One Command", "3 Saver"}),
              shown)
        << "ordered by display name, ignoring case";
    // With nothing selected only the Info button is disabled; the menu button needs no selection.
    EXPECT_FALSE(manager->PluginInfoBtn->Enabled());
    EXPECT_TRUE(manager->MenuShortcutKeysBtn->Enabled());
    manager->PluginList->SetItemIndex(1);
    EXPECT_TRUE(manager->PluginInfoBtn->Enabled());

    // The resize numbers at 96 dpi.
    manager->SetClientSize(600, 320);
    fw::Application().ProcessMessages();
    EXPECT_EQ(582, manager->PluginList->Width());
    EXPECT_EQ(320 - (28 + 17), manager->PluginList->Height());
    EXPECT_EQ(320 - 37, manager->RefreshBtn->Top());
    int others = manager->PluginList->Column(0)->Width() + manager->PluginList->Column(1)->Width() +
                 manager->PluginList->Column(3)->Width();
    EXPECT_EQ(std::max(100, manager->PluginList->ClientWidth() - others),
              manager->PluginList->Column(2)->Width());

    // Close only hides the window; the handle stays valid.
    manager->Close();
    EXPECT_FALSE(manager->Visible());
    EXPECT_TRUE(IsWindow(window)) << "closing hides the manager";
}

// A database with one plug-in, Other, stored but not installed on this computer, and an empty
// second part.
TEST_F(Dialogs, StoredVersionRowShowsPicture4) {
    CByteWriter p, l;
    p.U32(1);
    Simple(p, L"Other", NONE);
    l.U32(0);
    WriteDatabase(p.Get(), l.Get());
    handler = StartHandler(false);
    Open();
    ASSERT_EQ(1, manager->PluginList->ItemCount());
    EXPECT_EQ(4, manager->PluginList->Item(0)->ImageIndex());
    Info(0, [&](TPluginInfoForm* info) {
        EXPECT_EQ("Not installed on this computer.", info->ValidityLbl->Text());
        EXPECT_FALSE(info->RefreshBtn->Enabled());
        EXPECT_FALSE(info->EnabledCB->Enabled());
        return fw::mrCancel;
    });
}

// Running a command first loads the module, so Refresh shows as Unload.
TEST_F(Dialogs, InformationDialogRefreshUnloadOkAndCancel) {
    Install(L"good03menu", L"Tool");
    handler = StartHandler();
    Open();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    Info(0, [&](TPluginInfoForm* info) {
        EXPECT_EQ("Valid Quillbox plug-in.", info->ValidityLbl->Text());
        EXPECT_EQ("Menu Plug-in", info->NameLbl->Text());
        EXPECT_EQ("Unload", info->RefreshBtn->Text());
        // Unloading clears the module and turns the button back to Refresh, while the unchecked
        // box keeps the user's choice.
        info->EnabledCB->SetChecked(false);
        info->RefreshBtn->Click();
        EXPECT_FALSE(tool->HasModule());
        EXPECT_EQ("Refresh", info->RefreshBtn->Text());
        EXPECT_FALSE(info->EnabledCB->Checked()) << "the user's choice stays";
        return fw::mrCancel;
    });
    EXPECT_TRUE(tool->IsEnabled()) << "Cancel changes nothing";
    int notes = environment.notifications;
    // OK applies the unchecked box: the plug-in is disabled, one save happens, and the row's
    // picture becomes 1.
    Info(0, [&](TPluginInfoForm* info) {
        info->EnabledCB->SetChecked(false);
        return fw::mrOk;
    });
    EXPECT_FALSE(tool->IsEnabled());
    EXPECT_EQ(notes + 1, environment.notifications);
    EXPECT_EQ(1, manager->PluginList->Item(0)->ImageIndex());
}

// Shows the form, pumps messages, and lists each label ClippedLabels reports, one per line; an
// empty result means no text is cut off.
std::string Clipped(fw::TForm* form) {
    form->Show();
    fw::Application().ProcessMessages();
    std::string text;
    for (const std::wstring& fault : testsupport::ClippedLabels(form->Handle()))
        text += std::string(fault.begin(), fault.end()) + "\n";
    return text;
}

TEST_F(Dialogs, TheDialogsShowTheirTextsWholeAndNoScrollBarForAShortDescription) {
    Install(L"good03menu", L"Reflow");
    handler = StartHandler();
    Open();
    EXPECT_EQ("", Clipped(manager)) << "manager";
    // The information form is hidden again before returning, since Clipped showed it outside a
    // modal run.
    Info(0, [&](TPluginInfoForm* info) {
        EXPECT_EQ("Reflow.dll", info->PluginFilenameLbl->Text());
        EXPECT_EQ("", Clipped(info)) << "information";
        EXPECT_FALSE(info->DescriptionText->Text().empty());
        EXPECT_FALSE(GetWindowLongW(info->DescriptionText->Handle(), GWL_STYLE) & WS_VSCROLL)
            << "a description of a line or two has no scroll bar";
        info->Hide();
        return fw::mrCancel;
    });
    Menu([&](TPluginMenuForm* menu) {
        EXPECT_EQ("", Clipped(menu)) << "menu configuration";
        // Nothing selected: both arrows disabled, greyed arrows on the
        // button's face, not grey squares.
        for (fw::TButton* button : {menu->MoveUpBtn, menu->MoveDownBtn}) {
            EXPECT_FALSE(button->Enabled());
            fw::TBitmap shot;
            shot.SetSize(button->Width(), button->Height());
            SendMessageW(button->Handle(), WM_PRINTCLIENT,
                         reinterpret_cast<WPARAM>(shot.Canvas()->Handle()), PRF_CLIENT);
            const int left = (button->Width() - 16) / 2, top = (button->Height() - 16) / 2;
            const std::uint32_t face = fw::ColorToRGB(fw::clBtnFace);
            EXPECT_EQ(face, shot.Canvas()->Pixel(left + 1, top + 1));
            EXPECT_EQ(face, shot.Canvas()->Pixel(left + 14, top + 14));
            int arrow = 0;
            for (int y = top; y < top + 16; ++y)
                for (int x = left; x < left + 16; ++x)
                    arrow += shot.Canvas()->Pixel(x, y) != face;
            EXPECT_GT(arrow, 10) << "the arrow, greyed";
        }
        menu->Hide();
        return fw::mrCancel;
    });
}

TEST_F(Dialogs, InformationDialogOfAnInvalidPluginAndOfAVanishedOne) {
    Install(L"nomenudata", L"Bad");
    Install(L"good03menu", L"Tool");
    handler = StartHandler();
    // The caption set here is the one the message box must carry.
    environment.caption = "Admin Quillbox";
    Open();
    Info(Row("Bad", ""), [&](TPluginInfoForm* info) {
        EXPECT_EQ("Invalid: MenuData resource invalid.", info->ValidityLbl->Text());
        EXPECT_FALSE(info->EnabledCB->Enabled());
        return fw::mrCancel;
    });
    // The plug-in's file is removed while its dialog is open; Refresh then closes the dialog with
    // Cancel and reports the deletion once in an information box.
    Info(Row("Menu Plug-in", "1.2"), [&](TPluginInfoForm* info) {
        Uninstall(L"Tool");
        info->RefreshBtn->Click();
        EXPECT_EQ(fw::mrCancel, info->ModalResult());
        return info->ModalResult();
    });
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Plug-in file has been deleted.", boxes[0].text);
    EXPECT_EQ(L"Admin Quillbox", boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes[0].flags & MB_ICONMASK);
}

TEST_F(Dialogs, ChangesUnderAnOpenInformationDialog) {
    Install(L"good03menu", L"Tool");
    Install(L"menutype0", L"Other");
    handler = StartHandler();
    Open();
    // A run-time failure while the dialog is open with the box checked.
    Info(Row("Menu Plug-in", "1.2"), [&](TPluginInfoForm* info) {
        EXPECT_TRUE(info->EnabledCB->Checked());
        factory.failing = {"Tool:MenuCommand"};
        Plugin(*handler, L"Tool")->MenuCommand(nullptr);
        return fw::mrOk;
    });
    EXPECT_TRUE(InvariantsHold(*handler));
    EXPECT_NO_THROW(handler->DocumentDelete(nullptr));

    // A posted message deletes the plug-in while the dialog is open.
    Info(Row("One Command", "0.0"), [&](TPluginInfoForm* info) {
        info->EnabledCB->SetChecked(false);
        Uninstall(L"Other");
        CPluginUpdateBlock block(*handler);
        handler->Refresh(false);
        return fw::mrOk;
    });
    EXPECT_FALSE(Plugin(*handler, L"Other"));
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Dialogs, MenuDialogKeysOrderAndShowAll) {
    Install(L"good03menu", L"Menu");
    Install(L"menutype0", L"Single");
    handler = StartHandler();
    Open();
    // Maps a model node with this text to its tree node, or null when none matches.
    auto find = [](TPluginMenuForm* form, const std::string& text) {
        for (size_t i = 0; i < form->Model().Nodes().size(); i++)
            if (form->Model().Nodes()[i].text == text)
                return form->TreeNodeOf(static_cast<int>(i));
        return static_cast<fw::TTreeNode*>(nullptr);
    };
    auto letters = [](TPluginMenuForm* form) {
        return std::string(form->OfferedLetters().begin(), form->OfferedLetters().end());
    };
    // Ctrl+K for Command; then K is not offered to Check; Cancel keeps all.
    Menu([&](TPluginMenuForm* form) {
        EXPECT_EQ(2, form->MenuTV->TopLevelCount());
        form->MenuTV->SetSelected(find(form, "Command"));
        EXPECT_TRUE(form->NoneRB->Checked());
        form->CtrlRB->SetChecked(true);
        EXPECT_EQ(std::string::npos, letters(form).find('C'));
        EXPECT_EQ(std::string::npos, letters(form).find('S'));
        EXPECT_EQ(std::string::npos, letters(form).find('V'));
        EXPECT_TRUE(form->GetShortcutKey() == CShortcutKey()) << "Ctrl+ without a letter is no key";
        // K is picked by its place in the offered list, then the change handler is called so the
        // form records the key.
        form->CtrlKeyList->SetItemIndex(static_cast<int>(letters(form).find('K')));
        form->KeyListChange(form->CtrlKeyList);
        EXPECT_EQ("Command (Ctrl+K)", find(form, "Command")->Text());
        form->MenuTV->SetSelected(find(form, "Check"));
        form->CtrlRB->SetChecked(true);
        EXPECT_EQ(std::string::npos, letters(form).find('K'));
        form->CtrlAltCB->SetChecked(true);
        EXPECT_NE(std::string::npos, letters(form).find('C')) << "Ctrl+Alt+C is offered";
        form->MenuTV->SetSelected(find(form, "One Command"));
        EXPECT_TRUE(form->MoveUpBtn->Enabled());
        form->MoveUpBtn->Click();
        EXPECT_EQ(find(form, "One Command"), form->MenuTV->TopLevelNode(0));
        return fw::mrCancel;
    });
    // After Cancel, Menu has no keys and stays first in the order.
    EXPECT_EQ(0, Plugin(*handler, L"Menu")->GetMenuShortcutKeyMap()._GetCount());
    EXPECT_EQ(Plugin(*handler, L"Menu"), handler->GetPluginOrder()[0]);

    // The same edits with OK.
    Menu([&](TPluginMenuForm* form) {
        // The first plain function key offered is F2, which Menu stores under Cmd; moving Menu
        // Plug-in down puts Single first.
        form->MenuTV->SetSelected(find(form, "Command"));
        form->FnRB->SetChecked(true);
        form->FnKeyList->SetItemIndex(0);
        form->KeyListChange(form->FnKeyList);
        form->MenuTV->SetSelected(find(form, "Menu Plug-in"));
        form->MoveDownBtn->Click();
        return fw::mrOk;
    });
    tlib::TStringMap<CShortcutKey> keys = Plugin(*handler, L"Menu")->GetMenuShortcutKeyMap();
    ASSERT_TRUE(keys.HasKey(T(L"Cmd")));
    EXPECT_TRUE(keys[T(L"Cmd")] == CShortcutKey(false, false, 2));
    EXPECT_EQ(Plugin(*handler, L"Single"), handler->GetPluginOrder()[0]);

    // "Show all plug-ins" drops edits not yet applied.
    Menu([&](TPluginMenuForm* form) {
        form->MenuTV->SetSelected(find(form, "One Command"));
        form->CtrlRB->SetChecked(true);
        form->CtrlKeyList->SetItemIndex(0);
        form->KeyListChange(form->CtrlKeyList);
        form->AllPluginCB->SetChecked(true);
        EXPECT_EQ("One Command", find(form, "One Command")->Text());
        return fw::mrOk;
    });
    EXPECT_EQ(0, Plugin(*handler, L"Single")->GetMenuShortcutKeyMap()._GetCount());
}

TEST_F(Dialogs, MenuDialogSurvivesAPluginDeletedWhileOpen) {
    Install(L"good03menu", L"Menu");
    Install(L"menutype0", L"Single");
    handler = StartHandler();
    Open();
    Menu([&](TPluginMenuForm* form) {
        // Top node 1 is One Command; the first Ctrl letter offered is B, which Single keeps
        // although Menu is removed before OK.
        form->MenuTV->SetSelected(form->MenuTV->TopLevelNode(1));
        form->CtrlRB->SetChecked(true);
        form->CtrlKeyList->SetItemIndex(0);
        form->KeyListChange(form->CtrlKeyList);
        Uninstall(L"Menu");
        CPluginUpdateBlock block(*handler);
        handler->Refresh(false);
        return fw::mrOk;
    });
    EXPECT_FALSE(Plugin(*handler, L"Menu"));
    EXPECT_TRUE(Plugin(*handler, L"Single")->GetMenuShortcutKeyMap()[tlib::TString()] ==
                CShortcutKey(false, 'B'));
}

// A real modal loop: a thread timer presses OK inside it.
TPluginInfoForm* modalForm = nullptr;
// A thread timer callback: it kills its own timer so it fires once, and swallows any exception
// rather than let it leave the callback.
void CALLBACK PressOk(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    try {
        if (modalForm)
            modalForm->OkBtn->Click();
    } catch (...) {
    }
}

// Here ShowModal runs a real modal loop; the timer presses OK after 50 ms, and the unchecked box
// is applied.
TEST_F(Dialogs, InformationDialogRunsModally) {
    Install(L"good03menu", L"Tool");
    handler = StartHandler();
    Open();
    manager->PluginList->SetItemIndex(0);
    manager->runModal = [&](fw::TForm* form) {
        modalForm = static_cast<TPluginInfoForm*>(form);
        modalForm->EnabledCB->SetChecked(false);
        SetTimer(nullptr, 0, 50, PressOk);
        return form->ShowModal();
    };
    manager->PluginInfoBtn->Click();
    modalForm = nullptr;
    EXPECT_FALSE(Plugin(*handler, L"Tool")->IsEnabled());
}

} // namespace

namespace {

// The menu dialog's counterpart to modalForm, read by the timer callback below.
fw::TForm* modalMenu = nullptr;
void CALLBACK PressMenuOk(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    try {
        if (modalMenu)
            static_cast<TPluginMenuForm*>(modalMenu)->OkBtn->Click();
    } catch (...) {
    }
}

// The timer presses OK after 200 ms inside the real modal loop; with no edits no save happens.
TEST_F(Dialogs, MenuDialogRunsModally) {
    Install(L"good03menu", L"Tool");
    handler = StartHandler();
    Open();
    manager->runModal = [&](fw::TForm* form) {
        modalMenu = form;
        SetTimer(nullptr, 0, 200, PressMenuOk);
        return form->ShowModal();
    };
    manager->MenuShortcutKeysBtn->Click();
    modalMenu = nullptr;
    EXPECT_EQ(0, environment.notifications) << "OK without changes applies nothing";
}

} // namespace
