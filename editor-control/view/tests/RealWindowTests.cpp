// Window services on real windows under Xvfb: CRenderer's calls reach the
// system with the right rectangles, the caret follows, and the scroll model
// of FakeWindowSystem matches what the system invalidates (including the
// destination of a source outside the clip). Then real GDI into bitmaps:
// the selection, match, tab glyph and fill pixels with the measured cell.
#include "PaintTestSupport.h"
#include "RandomScript.h"
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/view/CGdiTextMeasurer.h"
#include "editor-control/view/CEditorWindowOutput.h"
#include "editor-control/view/CGdiCanvas.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/CWin32WindowSystem.h"
#include "editor-control/view/PaintColours.h"
#include "editor-control/view/fuzz/ScreenGrab.h"
#include "framework/Bitmap.h"
#include "framework/Canvas.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace InkwellTest {
namespace {

using Inkwell::CRenderer;
using Inkwell::EAreaRole;
using RectLib::CRect;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class RealWindow : public ::testing::Test {
protected:
    // One window for the suite: showing a window costs the X server's
    // round trips.
    static void SetUpTestSuite() {
        RegisterTestWindowClass(L"InkviewRealWindowTest", PlainProc,
                                LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        hwnd = CreateWindowExW(0, L"InkviewRealWindowTest", L"inkview", WS_POPUP, 50, 50, 200, 200,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(hwnd, SW_SHOW);
        ::UpdateWindow(hwnd);
        Pump();
    }
    static void TearDownTestSuite() {
        DestroyWindow(hwnd);
        Pump();
    }
    void SetUp() override {
        ASSERT_NE(nullptr, hwnd);
        renderer.Initialise(nullptr, hwnd, nullptr);
    }
    void TearDown() override {
        if (renderer.IsCaretCreated())
            renderer.DestroyCaret();
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    RECT UpdateRect() {
        RECT r{0, 0, 0, 0};
        GetUpdateRect(hwnd, &r, FALSE);
        return r;
    }
    static HWND hwnd;
    CRenderer renderer;
};

HWND RealWindow::hwnd = nullptr;

TEST_F(RealWindow, InvalidationReachesTheWindowExclusive) {
    ValidateRect(hwnd, nullptr);
    renderer.InvalidateRect(CRect(10, 20, 29, 39));
    RECT r = UpdateRect();
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(20, r.top);
    EXPECT_EQ(30, r.right);
    EXPECT_EQ(40, r.bottom);
    renderer.UpdateWindow();
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

// A control whose window has never been shown (a document built hidden, a
// test's control) still scrolls: where the system cannot move the pixels,
// the clip is drawn again instead, and no error reaches the user.
TEST_F(RealWindow, AWindowNeverShownScrollsByRedrawing) {
    HWND hidden = CreateWindowExW(0, L"InkviewRealWindowTest", L"hidden", WS_POPUP, 50, 50, 200,
                                  200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, hidden);
    CRenderer hiddenRenderer;
    hiddenRenderer.Initialise(nullptr, hidden, nullptr);
    EXPECT_NO_THROW(hiddenRenderer.ScrollWindow(0, -16, CRect(0, 16, 99, 99), CRect(0, 0, 99, 99)));
    DestroyWindow(hidden);
    Pump();
}

TEST_F(RealWindow, CaretFollowsTheRenderer) {
    SetFocus(hwnd);
    renderer.CreateCaret(2, 14);
    renderer.SetCaretPos(33, 17);
    renderer.ShowCaret();
    POINT p{0, 0};
    GetCaretPos(&p);
    EXPECT_EQ(33, p.x);
    EXPECT_EQ(17, p.y);
    EXPECT_EQ(33, renderer.GetCaretPos().X);
    renderer.RefreshCaret();
    GetCaretPos(&p);
    EXPECT_EQ(33, p.x);
    EXPECT_EQ(17, p.y);
    renderer.SetCaretXSize(8);
    EXPECT_TRUE(renderer.IsCaretShown());
    renderer.DestroyCaret();
    EXPECT_FALSE(renderer.IsCaretCreated());
}

TEST_F(RealWindow, CaptureAndCursorPosition) {
    renderer.CaptureMouse();
    EXPECT_EQ(hwnd, GetCapture());
    renderer.ReleaseMouse();
    EXPECT_EQ(nullptr, GetCapture());
    SetCursorPos(80, 90);
    fw::TPoint p = renderer.GetCursorPos();
    EXPECT_EQ(30, p.X);
    EXPECT_EQ(40, p.Y);
}

// The fake's scroll model against the system's: the same scrolls on a
// validated window give the same update region, pixel by pixel.
TEST_F(RealWindow, ScrollModelMatchesTheSystem) {
    struct Case {
        int dx, dy;
        CRect source, clip;
    } cases[] = {
        // A source reaching below the clip: the rows it brings in from
        // outside are invalidated (what the editor's moves rely on).
        {0, -50, CRect(0, 50, 199, 149), CRect(0, 0, 199, 99)},
        {0, 16, CRect(1, 0, 150, 159), CRect(1, 0, 150, 175)},
        {-24, 0, CRect(30, 10, 180, 60), CRect(1, 0, 180, 190)},
        {8, -16, CRect(0, 0, 199, 199), CRect(20, 20, 120, 120)},
        {0, -32, CRect(74, 32, 197, 223), CRect(74, 0, 197, 191)},
        // A source partly outside the client area: the same as outside the
        // clip.
        {0, -100, CRect(10, 100, 150, 299), CRect(10, 0, 150, 199)},
        // A source wholly outside the client: nothing happens at all, not
        // even where it would land. (With other sources that have nothing
        // inside the clip the system invalidates yet other parts.) The
        // window areas therefore hand the system only sources inside the
        // clip and invalidate the other destinations themselves.
        {0, -400, CRect(10, 400, 150, 599), CRect(10, 0, 150, 199)},
        {0, 400, CRect(10, -400, 150, -201), CRect(10, 0, 150, 199)},
    };
    for (const Case& k : cases) {
        ValidateRect(hwnd, nullptr);
        renderer.ScrollWindow(k.dx, k.dy, k.source, k.clip);
        HRGN real = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(hwnd, real, FALSE);

        FakeWindowSystem fake;
        fake.SetClientSize(200, 200);
        std::fill(fake.invalid.begin(), fake.invalid.end(), 0);
        CRenderer model(&fake);
        model.Initialise(nullptr, reinterpret_cast<HWND>(1), nullptr);
        model.ScrollWindow(k.dx, k.dy, k.source, k.clip);

        int differences = 0;
        std::string first;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if ((PtInRegion(real, x, y) != 0) != fake.IsInvalid(x, y) && differences++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) +
                            (fake.IsInvalid(x, y) ? " only the model" : " only the system");
        DeleteObject(real);
        EXPECT_EQ(0, differences) << "scroll " << k.dx << "," << k.dy << ": first " << first;
    }
    // And the pin itself: the destination of the source's part outside the
    // clip is invalid.
    ValidateRect(hwnd, nullptr);
    renderer.ScrollWindow(0, -50, CRect(0, 50, 199, 149), CRect(0, 0, 199, 99));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, update, FALSE);
    EXPECT_TRUE(PtInRegion(update, 10, 75));
    EXPECT_TRUE(PtInRegion(update, 10, 50));
    DeleteObject(update);
}

// Real GDI: the editor painter into bitmaps with the measured cell.
class GdiPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // Bitmaps of GDI, the cell measured as the control measures it.
        c.parts.gdi = true;
        Inkwell::CCellMetrics::SetMeasurer(&Inkwell::CGdiTextMeasurer::Instance());
        Inkwell::CCellMetrics::ResetForTesting();
        c.system.paint = nullptr;
        c.hasFocus = true;
    }
    void TearDown() override { Inkwell::CCellMetrics::SetForTesting(8, 16); }
    std::uint32_t Pixel(int x, int y) {
        auto* bitmap =
            static_cast<Inkwell::CGdiBitmap*>(c.Area(EAreaRole::Editor)->GetFrontBitmap());
        return bitmap->GetBitmap()->Canvas()->Pixel(x, y);
    }
    TestControl c;
};

TEST_F(GdiPixels, SelectionMatchTabAndFill) {
    c.Start(500, 300, L"ab\tc\nx y z\n");
    const int cw = c.editor.GetCellWidth();
    const int ch = c.editor.GetCellHeight();
    ASSERT_GT(cw, 2);
    ASSERT_GT(ch, 4);
    // The tab of line 0 spans cells 2 and 3: its glyph in 0x9F9F9F.
    const int m = ch / 2 - 1;
    const int a = 3 * ch / 17;
    const int xe = cw * 4 - 1;
    const std::uint32_t glyph = fw::ColorToRGB(Inkwell::RGBToColor(0x9F9F9F));
    EXPECT_EQ(glyph, Pixel(cw * 2 + 1, m));
    EXPECT_EQ(glyph, Pixel(xe - 1, m));
    EXPECT_EQ(glyph, Pixel(xe, a));
    EXPECT_EQ(glyph, Pixel(xe, 2 * m - a - 1));
    EXPECT_NE(glyph, Pixel(xe, 2 * m - a)); // the end point is not drawn
    EXPECT_EQ(fw::ColorToRGB(fw::clWindow), Pixel(xe, m + 1 + (m - a)));
    // Below the last line: the control's colour.
    c.color = Inkwell::RGBToColor(0x446688);
    c.View([&] {});
    EXPECT_EQ(0x886644u, Pixel(5, ch * 2 + 3));
    // A selection past the end of line 1 keeps its background there.
    c.View([&] {
        c.editor.SelectionStart(0, 1);
        c.editor.SelectionEnd(9, 1);
    });
    EXPECT_EQ(fw::ColorToRGB(fw::clHighlight), Pixel(cw * 7 + 3, ch + ch / 2));
    EXPECT_EQ(fw::ColorToRGB(fw::clWindow), Pixel(cw * 9 + 3, ch + ch / 2));
    // The match (white on black) on "y": the space after it is outside.
    c.View([&] { c.editor.SelectionClear(); });
    c.View([&] { c.editor.SetSearchMatch(7, 2); }); // "y " of line 1
    EXPECT_EQ(0u, Pixel(cw * 3 + 2, ch + 1));
    EXPECT_EQ(fw::ColorToRGB(fw::clWindow), Pixel(cw * 4 + 2, ch + 1));
    // The border column right of the last cell is never painted by text.
    const int width = c.Area(EAreaRole::Editor)->GetWidth();
    EXPECT_EQ(0x886644u, Pixel(width - 1, 1));
}

// Whatever font the system substitutes, the GDI measurer finds a cell, the
// same without a control (a memory device context of the screen) as on a
// canvas; a null device context measures nothing.
TEST(GdiText, MeasurerFindsTheCellWithAndWithoutACanvas) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    int w = 0, h = 0;
    EXPECT_TRUE(Inkwell::CGdiTextMeasurer::MeasureOn(dc, &w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 1);
    int mw = 0, mh = 0;
    EXPECT_TRUE(Inkwell::CGdiTextMeasurer::Instance().MeasureCell(nullptr, &mw, &mh));
    EXPECT_EQ(w, mw);
    EXPECT_EQ(h, mh);
    EXPECT_FALSE(Inkwell::CGdiTextMeasurer::MeasureOn(nullptr, &w, &h));
    int dx = 0, dy = 0;
    Inkwell::CGdiTextMeasurer::Instance().ScreenDpi(&dx, &dy);
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// Text on the grid of cells: every character takes exactly its cell, a
// surrogate pair as one, whatever the width of its glyph, and nothing is
// drawn outside the clip. Cells of 20 pixels, far wider than the font's own
// advance, show where each character was put: each cell must look as its
// character drawn alone in it.
TEST(GdiText, CharactersTakeExactlyTheirCellsInsideTheClip) {
    const int cell = 20, height = 20, width = 200;
    Inkwell::CGdiBitmap line, alone;
    for (Inkwell::CGdiBitmap* b : {&line, &alone}) {
        b->SetSize(width, height);
        Inkwell::ICanvas* canvas = b->GetCanvas();
        canvas->SetFontName("Courier New");
        canvas->SetFontSize(10);
        canvas->SetFontColor(fw::clBlack);
        canvas->SetBrushColor(fw::clWhite);
    }
    auto pixels = [&](Inkwell::CGdiBitmap& b, int x0, int x1) {
        std::vector<std::uint32_t> out;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < height; ++y)
                out.push_back(b.GetBitmap()->Canvas()->Pixel(x, y));
        return out;
    };
    const std::vector<std::uint32_t> blank(static_cast<size_t>(cell * height),
                                           fw::ColorToRGB(fw::clWhite));
    const std::vector<std::wstring> cases[] = {
        {L"|", L"|", L"|"},
        {L"|", L"\xD83D\xDE00", L"|", L"x"},
        {L"\xD83D\xDE00", L"\xD83D\xDE00", L"|"},
        {L"|", L"\x4E00", L"|", L"W"},
    };
    for (const std::vector<std::wstring>& chars : cases) {
        // The clip holds every character but the last.
        const int shown = static_cast<int>(chars.size()) - 1;
        std::wstring text;
        for (const std::wstring& c : chars)
            text += c;
        line.GetCanvas()->FillRect(fw::TRect(0, 0, width, height));
        line.GetCanvas()->TextOutCells(0, 0, text.data(), static_cast<int>(text.size()), cell,
                                       fw::TRect(0, 0, cell * shown, height));
        for (int i = 0; i < shown; ++i) {
            const int x = cell * i;
            alone.GetCanvas()->FillRect(fw::TRect(0, 0, width, height));
            alone.GetCanvas()->TextOutCells(x, 0, chars[i].data(),
                                            static_cast<int>(chars[i].size()), cell,
                                            fw::TRect(x, 0, x + cell, height));
            EXPECT_EQ(pixels(alone, x, x + cell), pixels(line, x, x + cell)) << "cell " << i;
        }
        for (int x = cell * shown; x < width; x += cell)
            EXPECT_EQ(blank, pixels(line, x, x + cell)) << "outside the clip, at " << x;
    }
}

// The margin writes its numbers into a field of five text cells that ends
// 6 pixels left of its edge: its font must advance by the editor's cell.
TEST_F(GdiPixels, MarginDigitsAdvanceByTheTextCell) {
    c.Start(500, 300, L"a\n");
    const int cw = c.editor.GetCellWidth();
    for (auto* canvas : {c.Area(EAreaRole::Margin)->GetFrontCanvas(),
                         c.Area(EAreaRole::Margin)->GetBackCanvas()}) {
        EXPECT_EQ(5 * cw, canvas->TextExtent(" +001").cx);
        EXPECT_EQ(5 * cw, canvas->TextExtent("12345").cx);
    }
}

} // namespace
} // namespace InkwellTest

namespace InkwellTest {
namespace {

// The framework canvas over the paint DC of the window.
class PaintDcCanvas : public fw::TCanvas {
public:
    void Attach(HDC dc) { SetHandle(dc); }
};

TestControl* paintedControl = nullptr;
PaintDcCanvas* paintCanvas = nullptr;

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (paintedControl && paintedControl->layout.IsBuilt() &&
            ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
            paintCanvas->Attach(dc);
            try {
                paintedControl->layout.Paint(CRect(ps.rcPaint.left, ps.rcPaint.top,
                                                   ps.rcPaint.right - 1, ps.rcPaint.bottom - 1));
            } catch (...) {
            }
            paintCanvas->Attach(nullptr);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// After random edits, scrolls, bars and resizes on a visible window with
// the real ScrollWindowEx, the window's pixels equal a fresh full repaint
// of the same state into a bitmap.
class RealWindowPixels : public ::testing::TestWithParam<unsigned> {};

TEST_P(RealWindowPixels, WindowEqualsFullRepaintAfterRandomSteps) {
    RegisterTestWindowClass(L"InkviewPixelTest", ControlProc);
    HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST, L"InkviewPixelTest", L"pixels", WS_POPUP | WS_VISIBLE, 0, 0,
                        420, 320, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, hwnd);
    PaintDcCanvas canvas;
    Inkwell::CGdiCanvas windowCanvas(&canvas);
    {
        TestControl c(&Inkwell::CWin32WindowSystem::Instance());
        c.parts.gdi = true;
        c.realWindow = hwnd;
        c.windowCanvas = &windowCanvas;
        Inkwell::CCellMetrics::SetMeasurer(&Inkwell::CGdiTextMeasurer::Instance());
        Inkwell::CCellMetrics::ResetForTesting();
        paintedControl = &c;
        paintCanvas = &canvas;
        std::mt19937 rng(GetParam());
        SScriptOptions options;
        options.supplementary = false;
        c.Start(420, 320, RandomText(rng, 60, options));
        for (int step = 0; step < 400; ++step) {
            std::string what = RandomStep(c, rng, options);
            ::UpdateWindow(hwnd);
            const int width = c.layout.GetClientWidth();
            const int height = c.layout.GetClientHeight();
            if (width == 0 || height == 0)
                continue;
            // The caret is drawn over the window: out of the picture.
            bool caret = c.renderer.IsCaretShown();
            if (caret)
                ::HideCaret(hwnd);
            HDC windowDc = GetDC(hwnd);
            std::vector<std::uint32_t> shown = InkwellFuzz::GrabPixels(windowDc, width, height);
            ReleaseDC(hwnd, windowDc);
            if (caret)
                ::ShowCaret(hwnd);

            fw::TBitmap reference;
            reference.SetSize(width, height);
            Inkwell::CGdiCanvas referenceCanvas(reference.Canvas());
            c.layout.RedrawAll();
            c.layout.PaintTo(referenceCanvas, CRect(0, 0, width - 1, height - 1));
            std::vector<std::uint32_t> expected =
                InkwellFuzz::GrabPixels(reference.Canvas()->Handle(), width, height);

            int differences = 0;
            std::string first;
            for (int i = 0; i < width * height; ++i)
                if (shown[i] != expected[i] && differences++ == 0)
                    first = std::to_string(i % width) + "," + std::to_string(i / width);
            ASSERT_EQ(0, differences) << "step " << step << " (" << what << "), first at " << first
                                      << ", seed " << GetParam();
        }
        paintedControl = nullptr;
    }
    DestroyWindow(hwnd);
    Inkwell::CCellMetrics::SetForTesting(8, 16);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RealWindowPixels, ::testing::Values(4u, 7u, 77u));

} // namespace
} // namespace InkwellTest
