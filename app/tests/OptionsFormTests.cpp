// The Options dialog in a real window: what it loads, what OK writes, the
// refusal of a list left without a value, its click handlers and its keys.
#include "AppFixture.h"

#include "app/forms/TOptionsForm.h"
#include "app/logic/CRegistryOptions.h"
#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/PageControl.h"
#include "framework/TabSheet.h"

namespace {

// Doubles as the form's IOptionsSite: each form gets *this, so a clear of the recent documents
// only counts up clears.
class OptionsFormTest : public AppTest, public IOptionsSite {
protected:
    // Each call makes a new CRegistryOptions over key, so a test can set values before the form is
    // built and read what the form wrote after it closes.
    CRegistryOptions Options() const { return CRegistryOptions(key); }
    void ClearRecentDocuments() override { ++clears; }
    // Shows the dialog modally; action runs inside its loop and must end it.
    int Run(TOptionsForm& form, std::function<void()> action) {
        // Queued before ShowModal, since ShowModal does not return until the form has a modal
        // result.
        RunLater(std::move(action));
        return form.ShowModal();
    }
    // Posts a key to the focused window and pumps it through, with Ctrl down or up as asked.
    static void Key(WORD key, bool ctrl = false) {
        HWND focus = GetFocus();
        BYTE state[256] = {};
        GetKeyboardState(state);
        // The thread's keyboard state is what the form reads for Ctrl, so it is set before the
        // messages go.
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        // lParam 1 is a repeat count of 1; 0xC0000001 adds the previous-state and transition bits
        // a real key-up carries.
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
        Pump();
        // Ctrl goes back up after the pump, so a later Key call is not read as Ctrl plus that key.
        state[VK_CONTROL] = 0;
        SetKeyboardState(state);
    }
    int clears = 0;
};

TEST_F(OptionsFormTest, OkWritesEveryValueAndCancelNone) {
    // 1 is a valid F5 choice, so the list loads with index 1 selected.
    Options().SetInt("F5Function", 1);
    TOptionsForm form(nullptr, Options(), *this);
    EXPECT_EQ(1, form.CompF5List->ItemIndex());
    EXPECT_TRUE(form.PlugAutoDiscoverCB->Checked());
    EXPECT_TRUE(form.PlugAutoEnableCB->Checked());
    EXPECT_EQ(0, form.PageControl1->ActivePageIndex());
    form.CompF5List->SetItemIndex(2);
    EXPECT_EQ(fw::mrCancel, Run(form, [&] { form.CancelBtn->Click(); }));
    EXPECT_EQ(1, Options().GetInt("F5Function", -5));
    // DefaultNewline was never set, so GetInt hands back the -5 given as default.
    EXPECT_EQ(-5, Options().GetInt("DefaultNewline", -5));

    form.FmtDefaultNewlineList->SetItemIndex(1);
    EXPECT_EQ(fw::mrOk, Run(form, [&] { form.OkBtn->Click(); }));
    EXPECT_EQ(2, Options().GetInt("F5Function", -5));
    EXPECT_EQ(1, Options().GetInt("DefaultNewline", -5));
    EXPECT_EQ(0, Options().GetInt("DefaultCharEncoding", -5));
    EXPECT_EQ(1, Options().GetInt("PluginsDiscoverNew", -5));
    EXPECT_EQ(1, Options().GetInt("RecentDocumentsEnabled", -5));
    EXPECT_EQ(0, clears);
}

// A list without a selection: OK names it, shows its page, focuses it and
// writes nothing; after a choice OK writes everything.
TEST_F(OptionsFormTest, AListWithoutAValueIsRefusedAndNothingIsWritten) {
    // 7 and 9 match no item, so both lists load with no selection (-1).
    Options().SetInt("F5Function", 7);
    Options().SetInt("DefaultNewline", 9);
    TOptionsForm form(nullptr, Options(), *this);
    EXPECT_EQ(-1, form.CompF5List->ItemIndex());
    EXPECT_EQ(-1, form.FmtDefaultNewlineList->ItemIndex());
    form.CompDotLogEnableCB->SetChecked(false);
    // Page 1 is active, so the refusal has to switch back to page 0 to show CompF5List.
    form.PageControl1->SetActivePageIndex(1);
    bool stillOpen = false;
    HWND focused = nullptr;
    int page = -1;
    Run(form, [&] {
        form.OkBtn->Click();
        // A modal result of 0 means the refused OK left the dialog open.
        stillOpen = form.ModalResult() == 0;
        page = form.PageControl1->ActivePageIndex();
        focused = GetFocus();
        form.CompF5List->SetItemIndex(2);
        form.OkBtn->Click();
        // The next list without a value, on the Format page.
        stillOpen = stillOpen && form.ModalResult() == 0;
        form.FmtDefaultNewlineList->SetItemIndex(0);
        form.OkBtn->Click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(0, page);
    EXPECT_EQ(form.CompF5List->Handle(), focused);
    ASSERT_EQ(2u, boxes.size()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ("Please choose a value for \"F5 shortcut key\" on the Main page.", boxes[0].Text);
    EXPECT_EQ(fw::Application().Title(), boxes[0].Caption);
    // Only the icon bits are compared; the button bits are left out.
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes[0].Flags & MB_ICONMASK);
    EXPECT_EQ("Please choose a value for \"Newline format\" on the Format page.", boxes[1].Text);
    // Written only by the last OK, and then everything.
    EXPECT_EQ(2, Options().GetInt("F5Function", -5));
    EXPECT_EQ(0, Options().GetInt("DefaultNewline", -5));
    EXPECT_EQ(0, Options().GetInt("DotLogEnable", -5));
}

TEST_F(OptionsFormTest, TheRefusalWritesNothingAtAll) {
    Options().SetInt("F5Function", 7);
    TOptionsForm form(nullptr, Options(), *this);
    form.CompDotLogEnableCB->SetChecked(false);
    form.RecentDocumentsEnabledCB->SetChecked(false);
    Run(form, [&] {
        form.OkBtn->Click();
        // The refused OK leaves the loop running; Cancel ends it.
        form.CancelBtn->Click();
    });
    EXPECT_EQ(7, Options().GetInt("F5Function", -5));
    EXPECT_EQ(-5, Options().GetInt("DotLogEnable", -5));
    EXPECT_EQ(-5, Options().GetInt("RecentDocumentsEnabled", -5));
    // Remember was unchecked, yet nothing was cleared, since the OK was refused.
    EXPECT_EQ(0, clears);
}

TEST_F(OptionsFormTest, DiscoveryDrivesEnableNewWithoutTouchingItsCheckMark) {
    Options().SetInt("PluginsDiscoverNew", 0);
    {
        TOptionsForm form(nullptr, Options(), *this);
        // With discovery off, enable-new loads disabled and unchecked.
        EXPECT_FALSE(form.PlugAutoEnableCB->Enabled());
        EXPECT_FALSE(form.PlugAutoEnableCB->Checked());
        form.PlugAutoDiscoverCB->SetChecked(true);
        EXPECT_TRUE(form.PlugAutoEnableCB->Enabled());
        EXPECT_FALSE(form.PlugAutoEnableCB->Checked());
        Run(form, [&] { form.OkBtn->Click(); });
        // Enabled again and still unchecked, it is written as 0.
        EXPECT_EQ(0, Options().GetInt("PluginsEnableNew", -5));
    }
    TOptionsForm form(nullptr, Options(), *this);
    form.PlugAutoEnableCB->SetChecked(true);
    // Turning discovery off disables enable-new but keeps its check mark; OK then removes the
    // value instead of writing 1.
    form.PlugAutoDiscoverCB->SetChecked(false);
    EXPECT_FALSE(form.PlugAutoEnableCB->Enabled());
    EXPECT_TRUE(form.PlugAutoEnableCB->Checked());
    Run(form, [&] { form.OkBtn->Click(); });
    // Deleted: it reads as its default again.
    EXPECT_EQ(-5, Options().GetInt("PluginsEnableNew", -5));
}

TEST_F(OptionsFormTest, RememberDrivesClearAndClearAsksFirst) {
    // No Recent0 value yet, so there is nothing to clear and the button starts disabled.
    TOptionsForm empty(nullptr, Options(), *this);
    EXPECT_FALSE(empty.RecentDocumentsClearBtn->Enabled());
    Options().SetString("Recent0", "C:\\a.txt");
    TOptionsForm form(nullptr, Options(), *this);
    EXPECT_TRUE(form.RecentDocumentsClearBtn->Enabled());
    form.RecentDocumentsEnabledCB->SetChecked(false);
    EXPECT_FALSE(form.RecentDocumentsClearBtn->Enabled());
    form.RecentDocumentsEnabledCB->SetChecked(true);
    EXPECT_TRUE(form.RecentDocumentsClearBtn->Enabled());

    // Replies for the next message boxes, in order: the first confirmation is refused, the second
    // accepted.
    answers = {IDNO, IDYES};
    form.RecentDocumentsClearBtn->Click();
    EXPECT_EQ(0, clears);
    // After the refusal, nothing is cleared and the button stays enabled.
    EXPECT_TRUE(form.RecentDocumentsClearBtn->Enabled());
    form.RecentDocumentsClearBtn->Click();
    EXPECT_EQ(1, clears);
    // Once the list is cleared, the button is disabled.
    EXPECT_FALSE(form.RecentDocumentsClearBtn->Enabled());
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Are you sure you want to clear the recent documents?", boxes[0].Text);
    EXPECT_EQ(fw::Application().Title(), boxes[0].Caption);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), boxes[0].Flags);
}

TEST_F(OptionsFormTest, UncheckingRememberEmptiesTheRecentListOnOk) {
    TOptionsForm form(nullptr, Options(), *this);
    form.RecentDocumentsEnabledCB->SetChecked(false);
    Run(form, [&] { form.OkBtn->Click(); });
    // Remember was unchecked, so OK clears the list through the site and stores 0.
    EXPECT_EQ(1, clears);
    EXPECT_EQ(0, Options().GetInt("RecentDocumentsEnabled", -5));
}

TEST_F(OptionsFormTest, KeysEnterEscCtrlTabAndTheCloseBox) {
    TOptionsForm form(nullptr, Options(), *this);
    int page = -1;
    std::vector<HWND> order;
    EXPECT_EQ(fw::mrCancel, Run(form, [&] {
                  // Tab walks the Main page only.
                  form.RecentDocumentsEnabledCB->SetFocus();
                  // The focus is recorded before each of 8 Tab presses, which is more than the
                  // Main page's controls.
                  for (int i = 0; i < 8; ++i) {
                      order.push_back(GetFocus());
                      Key(VK_TAB);
                  }
                  // Ctrl+Tab moves to the next page; Esc then cancels the dialog, so Run returns
                  // mrCancel.
                  Key(VK_TAB, true);
                  page = form.PageControl1->ActivePageIndex();
                  Key(VK_ESCAPE);
              }));
    EXPECT_EQ(1, page);
    const HWND expected[] = {
        form.RecentDocumentsEnabledCB->Handle(),
        form.RecentDocumentsClearBtn->Handle(),
        form.PlugAutoDiscoverCB->Handle(),
        form.PlugAutoEnableCB->Handle(),
        form.CompF5List->Handle(),
        form.CompDotLogEnableCB->Handle(),
    };
    // The Clear button is disabled without recent paths: Tab passes it.
    std::vector<HWND> wanted;
    for (HWND w : expected)
        if (IsWindowEnabled(w))
            wanted.push_back(w);
    // order holds 8 entries, and only its first entries must match the page's controls in tab
    // order; later ones may wrap onto OK, Cancel or the tabs.
    ASSERT_GE(order.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(wanted[i], order[i]) << i;
    for (HWND w : order)
        EXPECT_TRUE(w == form.OkBtn->Handle() || w == form.CancelBtn->Handle() ||
                    w == form.PageControl1->Handle() || IsChild(form.MainSheet->Handle(), w))
            << "Tab left the Main page";

    // Enter in a check box counts as OK and closes the dialog with mrOk.
    EXPECT_EQ(fw::mrOk, Run(form, [&] {
                  form.CompDotLogEnableCB->SetFocus();
                  Key(VK_RETURN);
              }));
    // The close box is sent as SC_CLOSE and counts as Cancel.
    EXPECT_EQ(fw::mrCancel,
              Run(form, [&] { SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }));
}

} // namespace
