/*
 * Checks that exceptions thrown from event handlers (button clicks, menu commands and shortcuts,
 * timer ticks) and from code run through Guarded are shown as a message box instead of leaving the
 * message loop. Each test throws from a handler, drives the message loop, then reads the recorded
 * boxes for their text and caption. The fixture sets the application title first, and the click
 * tests expect that title as the box caption. Narrow messages are expected back as wide text, and
 * an exception that is not a framework one still gives a box, with empty text.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/MainMenu.h"
#include "framework/Timer.h"
#include "base/TException.h"

#include <stdexcept>

using namespace fw;

namespace {

// Fixture that gives each test a known application title, which the click tests compare with the
// caption of the box shown.
class ExceptionDisplayTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Application().SetTitle("Quillbox 0.3");
    }
};

} // namespace

TEST_F(ExceptionDisplayTest, ClickHandlerExceptionIsShownWithTheTitle) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->OnClick = [](TObject*) { throw Exception("TForm1::Save() - Failed \xE9"); };
    // Two clicks are posted before one pump and two boxes are expected, so the throw from the
    // first click must leave the loop running for the second.
    PostClick(button->Handle());
    PostClick(button->Handle());
    Pump();
    ASSERT_EQ(boxes.size(), 2u);
    // The single narrow byte of the thrown text is expected as the wide character written in the
    // expected string.
    EXPECT_EQ(boxes[0].Text, L"TForm1::Save() - Failed \u00E9");
    EXPECT_EQ(boxes[0].Caption, L"Quillbox 0.3");
}

TEST_F(ExceptionDisplayTest, MenuClicksThroughCommandsAndShortCutsAreGuarded) {
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* item = new TMenuItem(&form);
    item->SetCaption("&Reload");
    item->SetShortCut(ShortCut(VK_F5, 0));
    item->OnClick = [](TObject*) { throw std::runtime_error("not ours"); };
    menu->Items()->Add(item);
    form.SetMenu(menu);
    // The WM_COMMAND carries the item's command id in the low word, as a menu selection does; the
    // F5 key press then reaches the same handler through the item's shortcut.
    PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    Pump();
    PressKey(form.Handle(), VK_F5);
    ASSERT_EQ(boxes.size(), 2u);
    // A std::runtime_error is not a framework exception, so its box is expected with empty text;
    // each of the two routes gives one box.
    EXPECT_EQ(boxes[0].Text, L"");
    EXPECT_EQ(boxes[1].Text, L"");
}

TEST_F(ExceptionDisplayTest, TimerExceptionIsShownAndTheTimerGoesOn) {
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw Exception("File change error");
    };
    // Two ticks are awaited: the second shows the timer still fires after the first tick threw.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    timer.SetEnabled(false);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, L"File change error");
}

TEST_F(ExceptionDisplayTest, GuardedShowsAndReturnsTheErrorResult) {
    // Guarded runs the callable; when it throws, it shows the box and returns the second argument,
    // here 7.
    LRESULT result = Guarded([]() -> LRESULT { throw Exception("Unexpected value"); }, 7);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"Unexpected value");
    // With no throw the callable's own result, 3, is returned, and the one-argument call shows the
    // error result has a default.
    EXPECT_EQ(Guarded([]() -> LRESULT { return 3; }), 3);
}

TEST_F(ExceptionDisplayTest, BaseLibraryExceptionsShowTheirWideMessage) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->OnClick = [](TObject*) {
        // The base library's exception is built printf-style from a wide format; the box must show
        // the formatted wide text unchanged, including a character beyond the narrow range.
        throw tlib::TException(L"%ls", L"TString::GetChar() - Invalid iterator \u4E2D");
    };
    PostClick(button->Handle());
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"TString::GetChar() - Invalid iterator \u4E2D");
    EXPECT_EQ(boxes[0].Caption, L"Quillbox 0.3");
}
