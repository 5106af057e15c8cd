// CRenderer on the fake window system: the caret's state machine with its
// exact precondition texts, reported and thrown system failures, the
// scratch region of a scroll, and the rectangle conversions.
#include "FakeWindowSystem.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace InkwellTest {
namespace {

using Inkwell::CRenderer;
using RectLib::CRect;

// Runs f and returns the message of the fw::Exception it throws, or an empty string when it
// returns normally; any other exception type passes through to the test. The tables below use the
// empty string to mean that the call must succeed.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return "";
}

// Each test gets a renderer over a FakeWindowSystem with a 100 by 80 client area and a dummy
// window handle of 1. Failures the renderer reports rather than throws are gathered in reports,
// and the fake records every system call it receives in system.log.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.SetClientSize(100, 80);
        renderer.Initialise(nullptr, reinterpret_cast<HWND>(1), &system.screen);
        renderer.SetReportHook([this](const std::string& m) { reports.push_back(m); });
        // Logging is switched on only after Initialise, so the log holds only the calls the test
        // itself makes.
        system.logging = true;
    }
    FakeWindowSystem system;
    CRenderer renderer{&system};
    std::vector<std::string> reports;
};

// Each case sets the caret to one of three states, makes one call and expects either the exact
// precondition text, naming the method, or success when the expected text is empty.
TEST_F(RendererTest, CaretPreconditionsNameTheMethod) {
    struct Case {
        const char* state; // "none", "hidden", "shown"
        std::function<void(CRenderer&)> call;
        const char* error;
    } cases[] = {
        {"none", [](CRenderer& r) { r.DestroyCaret(); },
         "CRenderer::DestroyCaret() - Caret doesn't exist"},
        {"none", [](CRenderer& r) { r.SetCaretPos(1, 1); },
         "CRenderer::SetCaretPos() - Caret doesn't exist"},
        {"none", [](CRenderer& r) { r.ShowCaret(); },
         "CRenderer::ShowCaret() - Caret doesn't exist"},
        {"none", [](CRenderer& r) { r.HideCaret(); },
         "CRenderer::HideCaret() - Caret doesn't exist"},
        {"none", [](CRenderer& r) { r.GetCaretPos(); },
         "CRenderer::GetCaretPos() - Caret doesn't exist"},
        {"none", [](CRenderer& r) { r.RefreshCaret(); },
         "CRenderer::RefreshCaret() - Caret doesn't exist"},
        {"hidden", [](CRenderer& r) { r.CreateCaret(2, 14); },
         "CRenderer::CreateCaret() - Caret already created"},
        {"hidden", [](CRenderer& r) { r.HideCaret(); },
         "CRenderer::HideCaret() - Caret not visible"},
        {"hidden", [](CRenderer& r) { r.GetCaretPos(); },
         "CRenderer::GetCaretPos() - Caret not visible"},
        {"hidden", [](CRenderer& r) { r.RefreshCaret(); },
         "CRenderer::RefreshCaret() - Caret not visible"},
        {"shown", [](CRenderer& r) { r.ShowCaret(); },
         "CRenderer::ShowCaret() - Caret already visible"},
        {"shown", [](CRenderer& r) { r.CreateCaret(2, 14); },
         "CRenderer::CreateCaret() - Caret already created"},
        {"hidden", [](CRenderer& r) { r.ShowCaret(); }, ""},
        {"shown", [](CRenderer& r) { r.HideCaret(); }, ""},
        {"shown", [](CRenderer& r) { r.GetCaretPos(); }, ""},
        {"shown", [](CRenderer& r) { r.RefreshCaret(); }, ""},
        {"hidden", [](CRenderer& r) { r.DestroyCaret(); }, ""},
        {"shown", [](CRenderer& r) { r.DestroyCaret(); }, ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own renderer, so its caret flags start from no caret whatever the
        // earlier cases left behind.
        CRenderer r(&system);
        r.Initialise(nullptr, reinterpret_cast<HWND>(1), nullptr);
        std::string state = c.state;
        if (state != "none")
            r.CreateCaret(2, 14);
        if (state == "shown")
            r.ShowCaret();
        bool createdBefore = r.IsCaretCreated(), shownBefore = r.IsCaretShown();
        std::string error = ErrorOf([&] { c.call(r); });
        EXPECT_EQ(c.error, error) << state;
        // A refused call must leave both flags as they were: a failed precondition changes no
        // state.
        if (!error.empty()) {
            EXPECT_EQ(createdBefore, r.IsCaretCreated()) << c.error;
            EXPECT_EQ(shownBefore, r.IsCaretShown()) << c.error;
        }
    }
}

TEST_F(RendererTest, DestroyFromShownHidesFirst) {
    renderer.CreateCaret(2, 14);
    renderer.ShowCaret();
    system.log.clear();
    renderer.DestroyCaret();
    // A shown caret is hidden before it is destroyed, in that order, and both flags end false.
    EXPECT_EQ((std::vector<std::string>{"HideCaret", "DestroyCaret"}), system.log);
    EXPECT_FALSE(renderer.IsCaretCreated());
    EXPECT_FALSE(renderer.IsCaretShown());
}

TEST_F(RendererTest, RefreshRecreatesAtTheRememberedPlace) {
    renderer.CreateCaret(2, 14);
    renderer.SetCaretPos(17, 33);
    renderer.ShowCaret();
    system.log.clear();
    renderer.RefreshCaret();
    // RefreshCaret rebuilds the caret from what the renderer remembers: width 2, height 14,
    // position 17,33, and shown again because it was shown before.
    EXPECT_EQ((std::vector<std::string>{"HideCaret", "DestroyCaret", "CreateCaret 2,14",
                                        "SetCaretPos 17,33", "ShowCaret"}),
              system.log);
    EXPECT_TRUE(renderer.IsCaretShown());
    EXPECT_EQ(17, renderer.GetCaretPos().X);
    EXPECT_EQ(33, renderer.GetCaretPos().Y);
}

TEST_F(RendererTest, FailedCaretCallsAreReportedAndTheStateFollowsTheRequest) {
    // Every caret call now fails in the fake, yet nothing throws. Each failure is reported, and
    // the flags and the remembered position follow what was requested, so GetCaretPos still
    // answers 5,6.
    system.Fail("CreateCaret");
    system.Fail("SetCaretPos");
    system.Fail("ShowCaret");
    system.Fail("HideCaret");
    system.Fail("GetCaretPos");
    system.Fail("DestroyCaret");
    renderer.CreateCaret(2, 14);
    EXPECT_TRUE(renderer.IsCaretCreated());
    renderer.SetCaretPos(5, 6);
    renderer.ShowCaret();
    EXPECT_TRUE(renderer.IsCaretShown());
    fw::TPoint p = renderer.GetCaretPos();
    EXPECT_EQ(5, p.X);
    EXPECT_EQ(6, p.Y);
    renderer.RefreshCaret();
    renderer.HideCaret();
    EXPECT_FALSE(renderer.IsCaretShown());
    renderer.DestroyCaret();
    EXPECT_FALSE(renderer.IsCaretCreated());
    // RefreshCaret goes on after each failing step, so it reports all five steps in order. The
    // SetCaretPos text carries no injected-failure suffix, unlike the others.
    EXPECT_EQ((std::vector<std::string>{
                  "CRenderer::CreateCaret() - CreateCaret() failed: injected failure",
                  "CRenderer::SetCaretPos() - SetCaretPos() failed",
                  "CRenderer::ShowCaret() - ShowCaret() failed: injected failure",
                  "CRenderer::GetCaretPos() - GetCaretPos() failed: injected failure",
                  "CRenderer::RefreshCaret() - HideCaret() failed: injected failure",
                  "CRenderer::RefreshCaret() - DestroyCaret() failed: injected failure",
                  "CRenderer::RefreshCaret() - CreateCaret() failed: injected failure",
                  "CRenderer::RefreshCaret() - SetCaretPos() failed: injected failure",
                  "CRenderer::RefreshCaret() - ShowCaret() failed: injected failure",
                  "CRenderer::HideCaret() - HideCaret() failed: injected failure",
                  "CRenderer::DestroyCaret() - DestroyCaret() failed: injected failure",
              }),
              reports);
}

TEST_F(RendererTest, SetCaretXSize) {
    // The same width: no call, even without a caret.
    renderer.SetCaretXSize(0);
    EXPECT_TRUE(system.log.empty());
    // Without a caret only the width is remembered.
    renderer.SetCaretXSize(8);
    EXPECT_TRUE(system.log.empty());
    EXPECT_EQ(8, renderer.GetCaretWidth());
    // A shown caret is re-created with the new width and the old height,
    // shown again and not moved.
    renderer.CreateCaret(2, 14);
    renderer.SetCaretPos(9, 1);
    renderer.ShowCaret();
    system.log.clear();
    renderer.SetCaretXSize(8);
    EXPECT_EQ((std::vector<std::string>{"DestroyCaret", "CreateCaret 8,14", "ShowCaret"}),
              system.log);
    EXPECT_TRUE(renderer.IsCaretShown());
    // A hidden caret stays hidden.
    renderer.HideCaret();
    system.log.clear();
    renderer.SetCaretXSize(2);
    EXPECT_EQ((std::vector<std::string>{"DestroyCaret", "CreateCaret 2,14"}), system.log);
    EXPECT_TRUE(renderer.IsCaretCreated());
    EXPECT_FALSE(renderer.IsCaretShown());
}

TEST_F(RendererTest, SetCaretXSizeFailures) {
    // Here a failure throws instead of being reported. created says whether the renderer may still
    // claim a caret after the failed step.
    struct Case {
        const char* failing;
        const char* error;
        bool created;
    } cases[] = {
        // The old caret is still there.
        {"DestroyCaret", "CRenderer::SetCaretXSize() - DestroyCaret() failed", true},
        // Destroyed and not re-created: no caret may be claimed.
        {"CreateCaret", "CRenderer::SetCaretXSize() - CreateCaret() failed", false},
        {"ShowCaret", "CRenderer::SetCaretXSize() - ShowCaret() failed", true},
    };
    for (const Case& c : cases) {
        FakeWindowSystem fake;
        CRenderer r(&fake);
        r.Initialise(nullptr, reinterpret_cast<HWND>(1), nullptr);
        r.CreateCaret(2, 14);
        r.ShowCaret();
        fake.Fail(c.failing);
        EXPECT_EQ(c.error, ErrorOf([&] { r.SetCaretXSize(8); }));
        EXPECT_EQ(c.created, r.IsCaretCreated()) << c.failing;
        // The caret counts as shown only when DestroyCaret failed, because the old shown caret is
        // then still there. After a failed ShowCaret the caret exists but is hidden.
        EXPECT_EQ(c.created && std::string(c.failing) == "DestroyCaret", r.IsCaretShown())
            << c.failing;
        // A caret that is not claimed can be made again.
        if (!r.IsCaretCreated()) {
            // With the flag false, CreateCaret passes its precondition, and once the fake is
            // healed the fake holds a caret again.
            fake.Heal();
            r.CreateCaret(8, 14);
            EXPECT_TRUE(fake.caretExists);
        }
    }
}

TEST_F(RendererTest, InvalidationIsExclusiveAndSkipsEmptyRegions) {
    // CRect is inclusive and the system call takes exclusive right and bottom edges, so (2,3,4,5)
    // becomes 2,3,5,6.
    renderer.InvalidateRect(CRect(2, 3, 4, 5));
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 2,3,5,6"}), system.log);
    system.log.clear();
    // An empty region and an empty rectangle make no call at all.
    renderer.InvalidateRegion(RectLib::CRectArea());
    renderer.InvalidateRect(CRect());
    EXPECT_TRUE(system.log.empty());
    // CRect(0,0,9,0) is a single row ten pixels wide, which becomes 0,0,10,1. Each rectangle of
    // the region is sent in its own InvalidateRect call.
    RectLib::CRectArea region(CRect(0, 0, 9, 0));
    region.AddRect(CRect(20, 5, 21, 6));
    renderer.InvalidateRegion(region);
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,0,10,1", "InvalidateRect 20,5,22,7"}),
              system.log);
    // Unlike the caret calls, a failed invalidation throws.
    system.Fail("InvalidateRect");
    EXPECT_EQ("CRenderer::InvalidateRect() - InvalidateRect() failed",
              ErrorOf([&] { renderer.InvalidateRect(CRect(0, 0, 1, 1)); }));
}

TEST_F(RendererTest, ScrollUsesAScratchRegionThatIsAlwaysDeleted) {
    // The scroll creates a scratch region and passes the source and clip with exclusive edges. The
    // region is deleted afterwards, and liveRegions at 0 shows none is left behind.
    renderer.ScrollWindow(0, -16, CRect(1, 16, 40, 63), CRect(1, 0, 40, 63));
    EXPECT_EQ(
        (std::vector<std::string>{"CreateRectRgn", "ScrollWindowEx 0,-16 1,16,41,64 clip 1,0,41,64",
                                  "DeleteObject"}),
        system.log);
    EXPECT_EQ(0, system.liveRegions);

    // A scroll the system refuses redraws the clip instead.
    system.Fail("ScrollWindowEx");
    system.log.clear();
    EXPECT_EQ("",
              ErrorOf([&] { renderer.ScrollWindow(0, 1, CRect(0, 0, 5, 5), CRect(0, 0, 6, 6)); }));
    EXPECT_EQ((std::vector<std::string>{"CreateRectRgn", "ScrollWindowEx 0,1 0,0,6,6 clip 0,0,7,7",
                                        "DeleteObject", "InvalidateRect 0,0,7,7"}),
              system.log);
    EXPECT_EQ(0, system.liveRegions);
    system.Heal();

    // Without a scratch region the scroll cannot go on, so it throws, and no region is left alive.
    system.Fail("CreateRectRgn");
    EXPECT_EQ("CRenderer::ScrollWindow() - CreateRectRgn() failed",
              ErrorOf([&] { renderer.ScrollWindow(0, 1, CRect(0, 0, 5, 5), CRect(0, 0, 5, 5)); }));
    EXPECT_EQ(0, system.liveRegions);
}

TEST_F(RendererTest, OtherFailuresThrow) {
    // The fake's failures stay set, so GetCursorPos fails first on ScreenToClient. The later case
    // also fails GetCursorPos itself, and the message then names the first system call that fails.
    system.Fail("UpdateWindow");
    EXPECT_EQ("CRenderer::UpdateWindow() - UpdateWindow() failed",
              ErrorOf([&] { renderer.UpdateWindow(); }));
    system.Fail("ReleaseCapture");
    EXPECT_EQ("CRenderer::ReleaseMouse() - ReleaseCapture() failed",
              ErrorOf([&] { renderer.ReleaseMouse(); }));
    system.Fail("ScreenToClient");
    EXPECT_EQ("CRenderer::GetCursorPos() - ScreenToClient() failed",
              ErrorOf([&] { renderer.GetCursorPos(); }));
    system.Fail("GetCursorPos");
    EXPECT_EQ("CRenderer::GetCursorPos() - GetCursorPos() failed",
              ErrorOf([&] { renderer.GetCursorPos(); }));
    // The capture's result is not examined.
    system.Fail("SetCapture");
    EXPECT_EQ("", ErrorOf([&] { renderer.CaptureMouse(); }));
}

TEST_F(RendererTest, CursorPositionIsInClientCoordinates) {
    // The renderer subtracts the client origin from the screen position: 300 minus 250 and 200
    // minus 150 give 50,50.
    system.cursorScreen = POINT{300, 200};
    system.clientOrigin = POINT{250, 150};
    fw::TPoint p = renderer.GetCursorPos();
    EXPECT_EQ(50, p.X);
    EXPECT_EQ(50, p.Y);
}

} // namespace
} // namespace InkwellTest
