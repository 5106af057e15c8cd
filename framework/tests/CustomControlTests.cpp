/*
 * Tests TCustomControl through ProbeControl, a subclass that overrides its window procedure,
 * creation parameters and painting, and records what reaches them. Each test gets a 300 x 200 form
 * and a probe owned by it but not parented, so the probe has no window until SetParent. SetUp also
 * sets the application title, which error boxes use as their caption. The static stopped flag and
 * counter detect calls into WndProc once destruction has begun.
 */
#include "TestSupport.h"

#include "framework/Canvas.h"
#include "framework/CustomControl.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <new>

using namespace fw;

namespace {

// A control derived the way the editor control is.
class ProbeControl : public TCustomControl {
public:
    explicit ProbeControl(TComponent* owner) : TCustomControl(owner) {
        SetColor(clWindow);
        SetTabStop(true);
        SetControlStyle(ControlStyle() & ~csCaptureMouse);
    }
    ~ProbeControl() override { alive = false; }

    void WndProc(TMessage& message) override {
        // Counts any call made after the destructor has started or while a test has set stopped.
        if (!alive || stopped)
            ++callsAfterDestructionStarted;
        switch (message.Msg) {
        case WM_CREATE:
            TCustomControl::WndProc(message);
            // Records whether, while WM_CREATE is being handled after the base class, the control
            // already knows its handle and can answer ClientWidth.
            createdWithHandle = HandleAllocated() && ClientWidth() >= 0;
            return;
        case WM_USER + 1:
            throw Exception("CText::InsertLine() - Invalid line index");
        case WM_USER + 2:
            throw std::bad_alloc();
        case WM_SETFOCUS:
            TCustomControl::WndProc(message);
            ++focusGained;
            return;
        case WM_GETDLGCODE:
            // Asks for every key, Tab and the arrows included, so dialog navigation does not take
            // them.
            message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
            return;
        default:
            TCustomControl::WndProc(message);
        }
    }

    static bool stopped;
    static int callsAfterDestructionStarted;
    bool alive = true;
    bool createdWithHandle = false;
    int focusGained = 0;
    int paints = 0;
    TRect lastClip;

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.ClassName = L"ProbeControl";
        params.Style |= WS_HSCROLL | WS_VSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
        // Drops the redraw-on-resize class styles; the creation test checks that CS_DBLCLKS from
        // the base class remains.
        params.ClassStyle &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
    }
    void Paint() override {
        ++paints;
        // During Paint the canvas clip is the invalid rectangle, so lastClip records what was
        // invalidated.
        lastClip = Canvas()->ClipRect();
        Canvas()->Brush().SetColor(clRed);
        Canvas()->FillRect(lastClip);
    }
};

bool ProbeControl::stopped = false;
int ProbeControl::callsAfterDestructionStarted = 0;

class CustomControlTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Application().SetTitle("Quillbox 0.3");
        form = new TForm(nullptr);
        form->SetClientSize(300, 200);
        control = new ProbeControl(form);
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    TForm* form = nullptr;
    ProbeControl* control = nullptr;
};

} // namespace

TEST_F(CustomControlTest, WindowIsCreatedWhenPlacedWithTheDerivedParameters) {
    EXPECT_FALSE(control->HandleAllocated());
    control->SetParent(form);
    ASSERT_TRUE(control->HandleAllocated());
    EXPECT_TRUE(control->createdWithHandle);
    HWND window = control->Handle();
    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    DWORD classStyle = GetClassLongW(window, GCL_STYLE);
    EXPECT_TRUE(classStyle & CS_DBLCLKS);
    EXPECT_FALSE(classStyle & (CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(TControl::FromHandle(window), control);
    control->SetAlign(alClient);
    EXPECT_EQ(control->Width(), 300);
    EXPECT_EQ(control->Height(), 200);
    // alClient fills the form's 300 x 200 client area. The client edge and the scroll bars make
    // the probe's own client area narrower.
    EXPECT_LT(control->ClientWidth(), 300);
}

TEST_F(CustomControlTest, PaintGetsTheCanvasWithTheInvalidRectangle) {
    control->SetParent(form);
    control->SetAlign(alClient);
    form->Show();
    Pump();
    control->paints = 0;
    RECT r{10, 20, 30, 40};
    InvalidateRect(control->Handle(), &r, FALSE);
    UpdateWindow(control->Handle());
    EXPECT_EQ(control->paints, 1);
    EXPECT_EQ(control->lastClip, TRect(10, 20, 30, 40));
    // Outside painting the canvas works on a window DC of its own.
    EXPECT_GT(control->Canvas()->TextExtent(std::string("W")).cx, 0);
    EXPECT_EQ(control->Canvas()->ClipRect().Right, control->ClientWidth());
}

TEST_F(CustomControlTest, CursorIsAppliedThroughSetCursor) {
    control->SetParent(form);
    control->SetCursor(crIBeam);
    LRESULT handled =
        SendMessageW(control->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_TRUE(handled);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    control->SetCursor(crDefault);
    SendMessageW(control->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(CustomControlTest, FocusReachesTheOverriddenProcedureAfterTheBase) {
    control->SetParent(form);
    form->Show();
    Pump();
    control->SetFocus();
    Pump();
    if (!control->Focused())
        GTEST_SKIP() << "this display does not give windows the focus";
    EXPECT_EQ(control->focusGained, 1);
    EXPECT_EQ(form->ActiveControl(), control);
}

TEST_F(CustomControlTest, DispatchStopsOnceDestructionStarts) {
    control->SetParent(form);
    form->Show();
    // With the focus on the probe, destroying its window involves focus messages, none of which
    // may reach WndProc.
    control->SetFocus();
    Pump();
    HWND window = control->Handle();
    ProbeControl::callsAfterDestructionStarted = 0;
    // Set just around Free, so any call to WndProc during destruction is counted.
    ProbeControl::stopped = true;
    control->Free();
    ProbeControl::stopped = false;
    EXPECT_EQ(ProbeControl::callsAfterDestructionStarted, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(TControl::FromHandle(window), nullptr);
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(CustomControlTest, ExceptionsInTheWindowProcedureAreShownAndTheProgramGoesOn) {
    control->SetParent(form);
    // The thrown Exception is caught inside the window procedure, and SendMessage returns 0.
    EXPECT_EQ(SendMessageW(control->Handle(), WM_USER + 1, 0, 0), 0);
    // The second exception is thrown from a posted message, so it passes through the message loop
    // as Pump dispatches it.
    PostMessageW(control->Handle(), WM_USER + 2, 0, 0);
    Pump();
    // boxes holds the message boxes shown during the test: one for each exception, with the
    // application title as caption and a stop icon.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, L"CText::InsertLine() - Invalid line index");
    EXPECT_EQ(boxes[0].Caption, L"Quillbox 0.3");
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(boxes[1].Text, L"") << "std::bad_alloc is shown like any foreign exception";
    EXPECT_TRUE(IsWindow(control->Handle()));
}
