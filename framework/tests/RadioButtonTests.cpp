/*
 * Builds a form with a button, two panels of radio buttons and another button. It checks that
 * arrow keys move the focus and the check together within one panel while skipping the disabled
 * choice. It also checks that each panel is a single tab stop entered at its checked button. SetUp
 * fills the shared vectors and clears the click log, and TearDown frees the form that every
 * control was created with as owner.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/Form.h"
#include "framework/Panel.h"
#include "framework/RadioButton.h"

#include <string>
#include <vector>

using namespace fw;

namespace {

// A row of the file-changed dialog: a button before, a panel with four
// choices (the second disabled), another panel with two, a button after.
class RadioGroupTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(400, 200);
        before = MakeButton("Before", 8);
        row = new TPanel(form);
        row->SetParent(form);
        row->SetBounds(0, 40, 400, 30);
        for (const char* name : {"Reload", "Detach", "Close", "Ignore"})
            choices.push_back(MakeRadio(row, name));
        choices[1]->SetEnabled(false);
        other = new TPanel(form);
        other->SetParent(form);
        other->SetBounds(0, 80, 400, 30);
        for (const char* name : {"Yes", "No"})
            otherChoices.push_back(MakeRadio(other, name));
        after = MakeButton("After", 150);
        choices[0]->SetChecked(true);
        otherChoices[1]->SetChecked(true);
        // Checking a radio from code runs its click handler, which the tab-stop test relies on.
        // The SetChecked calls above have therefore already logged clicks, and clearing the log
        // leaves only what a test itself causes.
        clicks.clear();
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    TButton* MakeButton(const char* caption, int top) {
        auto* button = new TButton(form);
        button->SetParent(form);
        button->SetBounds(8, top, 75, 25);
        button->SetText(caption);
        return button;
    }
    TRadioButton* MakeRadio(TControl* parent, const char* caption) {
        auto* radio = new TRadioButton(form);
        radio->SetParent(parent);
        // Each radio is offset by 90 pixels times the parent's control count. Successive radios in
        // one panel therefore sit 90 pixels apart, wider than their 80-pixel width.
        radio->SetBounds(8 + 90 * parent->ControlCount(), 4, 80, 20);
        radio->SetText(caption);
        // The captured caption pointer refers to a string literal, which lives for the whole
        // program.
        radio->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
        return radio;
    }
    // A radio counts as a tab stop when its window style carries WS_TABSTOP. The tests expect
    // exactly one per group.
    std::vector<TRadioButton*> TabStops(const std::vector<TRadioButton*>& group) {
        std::vector<TRadioButton*> stops;
        for (TRadioButton* radio : group)
            if (GetWindowLongW(radio->Handle(), GWL_STYLE) & WS_TABSTOP)
                stops.push_back(radio);
        return stops;
    }

    TForm* form = nullptr;
    TButton* before = nullptr;
    TButton* after = nullptr;
    TPanel* row = nullptr;
    TPanel* other = nullptr;
    std::vector<TRadioButton*> choices;
    std::vector<TRadioButton*> otherChoices;
    std::vector<std::string> clicks;
};

} // namespace

TEST_F(RadioGroupTest, ArrowsMoveTheFocusAndTheCheckSkippingDisabledButtons) {
    if (!ShowAndFocus(form, choices[0]))
        GTEST_SKIP() << "this display does not give windows the focus";
    struct Case {
        WORD key;
        int to;
    };
    // From Reload: Detach is disabled; the ends wrap round.
    const Case cases[] = {
        {VK_DOWN, 2}, {VK_RIGHT, 3}, {VK_DOWN, 0}, {VK_UP, 3}, {VK_LEFT, 2}, {VK_UP, 0},
    };
    std::vector<std::string> expectedClicks;
    for (const Case& c : cases) {
        // Each key goes to whatever window has the focus, so every case starts from the previous
        // case's target.
        PressKey(GetFocus(), c.key);
        TRadioButton* target = choices[static_cast<size_t>(c.to)];
        EXPECT_EQ(GetFocus(), target->Handle()) << "to " << target->Text();
        for (size_t i = 0; i < choices.size(); ++i)
            EXPECT_EQ(choices[i]->Checked(), static_cast<int>(i) == c.to) << choices[i]->Text();
        expectedClicks.push_back(target->Text());
    }
    EXPECT_EQ(clicks, expectedClicks) << "each move checks once, which runs the click logic";
    EXPECT_TRUE(otherChoices[1]->Checked()) << "another parent is another group";

    // A handler can take the key first.
    choices[0]->OnKeyDown = [](TObject*, WORD& key, TShiftState) { key = 0; };
    // The handler sets the key to 0, consuming the arrow, so the focus must stay on Reload.
    PressKey(choices[0]->Handle(), VK_DOWN);
    EXPECT_EQ(GetFocus(), choices[0]->Handle());
}

TEST_F(RadioGroupTest, AGroupIsOneTabStopEnteredAtItsCheckedButton) {
    EXPECT_EQ(TabStops(choices), std::vector<TRadioButton*>{choices[0]});
    choices[2]->SetChecked(true);
    EXPECT_EQ(TabStops(choices), std::vector<TRadioButton*>{choices[2]});
    // Nothing checked that could take the focus: the first one that can.
    choices[2]->SetEnabled(false);
    EXPECT_EQ(TabStops(choices), std::vector<TRadioButton*>{choices[0]});
    choices[2]->SetEnabled(true);
    EXPECT_EQ(TabStops(choices), std::vector<TRadioButton*>{choices[2]});
    EXPECT_EQ(TabStops(otherChoices), std::vector<TRadioButton*>{otherChoices[1]});

    if (!ShowAndFocus(form, before))
        GTEST_SKIP() << "this display does not give windows the focus";
    std::vector<HWND> walk;
    // From Before, Tab reaches Close (the checked stop of the first panel), then No in the other
    // panel, then After, and wraps to Before.
    for (int i = 0; i < 4; ++i) {
        PressKey(GetFocus(), VK_TAB);
        walk.push_back(GetFocus());
    }
    EXPECT_EQ(walk, (std::vector<HWND>{choices[2]->Handle(), otherChoices[1]->Handle(),
                                       after->Handle(), before->Handle()}));
    // Two Shift+Tabs from Before go back through After to No.
    PressKey(GetFocus(), VK_TAB, true);
    PressKey(GetFocus(), VK_TAB, true);
    EXPECT_EQ(GetFocus(), otherChoices[1]->Handle()) << "Shift+Tab enters at the checked one too";
    // The only click comes from checking Close by code earlier in this test; tabbing moves the
    // focus without checking anything.
    EXPECT_TRUE(clicks.size() == 1 && clicks[0] == "Close") << "Tab checks nothing";
}
