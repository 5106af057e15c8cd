/*
 * Runs the editor, layout, renderer and search over a fake window system so tests can drive the
 * control and compare the incrementally painted screen with a full repaint. TestControl owns these
 * parts, and Start must run before anything else uses them. View and Change bracket each action so
 * the view position and mode are captured first, and the layout is told only the differences
 * afterwards. Search workers report to a hidden window, and FinishSearch pumps those reports.
 */
#include "PaintTestSupport.h"

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CSearchWorkerThread.h"
#include "framework/Exception.h"

#include <cstdio>

namespace InkwellTest {

using Inkwell::EAreaRole;
using Inkwell::INKEditMode;

// Returns an empty string when the screen matches a fresh full repaint. Otherwise it returns the
// number of differing pixels and a description of the first one, followed by every area's
// rectangle.
std::string CompareScreenWithRepaint(Inkwell::CWindowLayout& layout, FakeWindowSystem& system) {
    const int w = system.screen.Width();
    const int h = system.screen.Height();
    if (w != layout.GetClientWidth() || h != layout.GetClientHeight())
        return "screen size differs from the layout's client size";
    // Pending invalidations mean the screen has not caught up yet, so comparing pixels would blame
    // the wrong thing.
    if (system.HasInvalid())
        return "the update region is not empty (" + std::to_string(system.InvalidCount()) +
               " pixels)";
    FakeCanvas reference;
    reference.Resize(w, h);
    layout.RedrawAll();
    // The guard keeps a zero-sized client from producing a rectangle with negative corners.
    if (w > 0 && h > 0)
        layout.PaintTo(reference, RectLib::CRect(0, 0, w - 1, h - 1));
    int differences = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (system.screen.At(x, y) != reference.At(x, y)) {
                // Only the first difference is described; later ones are just counted.
                if (differences++ == 0) {
                    char b[64];
                    std::snprintf(b, sizeof b, "pixel (%d,%d): screen ", x, y);
                    first = b + FakeCanvas::Describe(system.screen.At(x, y)) + ", repaint " +
                            FakeCanvas::Describe(reference.At(x, y));
                    // The names are indexed by EAreaRole value, from 0 up to AreaCount - 1.
                    static const char* names[] = {"margin", "editor", "search bar",
                                                  "go-to-line bar"};
                    for (int i = 0; i < Inkwell::AreaCount; ++i) {
                        Inkwell::CWindowArea* area = layout.GetArea(static_cast<EAreaRole>(i));
                        RectLib::CRect r = area->GetRect();
                        std::snprintf(b, sizeof b, "; %s (%d,%d %dx%d%s)", names[i], area->GetX(),
                                      area->GetY(), area->GetWidth(), area->GetHeight(),
                                      r.IsEmpty() ? " hidden" : "");
                        first += b;
                    }
                }
            }
    if (differences == 0)
        return std::string();
    return std::to_string(differences) + " pixels differ; first " + first;
}

// Returns early if the class already exists, so every TestControl in one process reuses the same
// registration.
void RegisterTestWindowClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (GetClassInfoW(instance, name, &wc))
        return;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

namespace {

LRESULT CALLBACK SearchWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// HWND_MESSAGE makes a message-only window; it only receives the WM_USER posts that FinishSearch
// reads.
HWND CreateMessageWindow() {
    RegisterTestWindowClass(L"InkviewTestSearchWindow", SearchWindowProc);
    return CreateWindowExW(0, L"InkviewTestSearchWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace

TestControl::TestControl(Inkwell::IWindowSystem* windowSystem)
    : renderer(windowSystem ? windowSystem : &system) {
    // Fixed cell metrics make every pixel position the tests expect predictable.
    Inkwell::CCellMetrics::SetForTesting(CellWidth, CellHeight);
    text.reset(new Inkwell::CText(&editor));
    window = CreateMessageWindow();
    // Paint requests from the fake system are routed into the layout, so invalidated areas are
    // painted through the same code as a real paint.
    system.paint = [this](const RectLib::CRect& clip) { layout.Paint(clip); };
}

TestControl::~TestControl() {
    // Workers are joined before the window they post to is destroyed.
    search.StopAndJoinWorkers();
    if (window)
        DestroyWindow(window);
}

void TestControl::Start(int width, int height, const std::wstring& content) {
    if (!content.empty())
        text.reset(
            new Inkwell::CText(&editor, content.data(), static_cast<int>(content.size()), nullptr));
    renderer.Initialise(this, realWindow ? realWindow : reinterpret_cast<HWND>(this),
                        windowCanvas ? windowCanvas : &system.screen);
    layout.Build(this, parts);
    editor.Initialise(this, &frames, false);
    search.Initialise(static_cast<Inkwell::IInkEdit*>(this), window);
    // The fake client size is set before InitialSize so that the screen and the layout agree,
    // which CompareScreenWithRepaint checks first.
    if (!realWindow)
        system.SetClientSize(width, height);
    layout.InitialSize(width, height, true);
}

void TestControl::SetBuffer(const std::wstring& content) {
    // Running workers read the current text, and the old CText is freed when next goes out of
    // scope after the swap.
    search.StopAndJoinWorkers();
    std::unique_ptr<Inkwell::CText> next(
        new Inkwell::CText(&editor, content.data(), static_cast<int>(content.size()), nullptr));
    text.swap(next);
    editor.SetText(text.get(), false);
    layout.InitialSize(layout.GetClientWidth(), layout.GetClientHeight(), false);
}

void TestControl::BeginViewChange() {
    // depth makes nested brackets count as one change: only the outermost call records the view
    // and mode. For example, scrolling from view Y 0 to 1 reports a delta of 1.
    if (depth++ > 0)
        return;
    frames.Reset();
    savedX = editor.GetViewX();
    savedY = editor.GetViewY();
    savedMode = mode;
}

void TestControl::EndViewChange() {
    if (--depth > 0)
        return;
    // Passes the deltas, whether the mode changed, and the old mode so the layout can invalidate
    // only what moved.
    layout.ViewChanged(editor.GetViewX() - savedX, editor.GetViewY() - savedY, mode != savedMode,
                       savedMode);
}

void TestControl::Change(const std::function<void()>& action) {
    // The editor operation runs inside the view bracket, and EndOperation runs even when the
    // action throws.
    View([&] {
        editor.BeginOperation(0);
        try {
            action();
        } catch (...) {
            editor.EndOperation();
            throw;
        }
        editor.EndOperation();
    });
}

void TestControl::View(const std::function<void()>& action) {
    // Stopping the workers first keeps a completion from landing in the middle of the change.
    search.StopAndJoinWorkers();
    BeginViewChange();
    try {
        action();
    } catch (...) {
        EndViewChange();
        throw;
    }
    EndViewChange();
}

void TestControl::Resize(int width, int height) {
    if (realWindow)
        SetWindowPos(realWindow, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        system.SetClientSize(width, height);
    layout.Resize(width, height);
}

void TestControl::Focus() {
    hasFocus = true;
    View([&] { layout.FocusGained(); });
}

void TestControl::Unfocus() {
    hasFocus = false;
    View([&] { layout.FocusLost(); });
}

// EnableSearch and DisableSearch do not bracket themselves; OpenSearch and CloseBar wrap them in
// View.
void TestControl::EnableSearch() {
    if (mode == Inkwell::INKEditMode_Search)
        throw fw::Exception("CINKControl::EnableSearch() - Already in search mode");
    mode = Inkwell::INKEditMode_Search;
    search.SearchStart(editor.GetCursorIndex(), false);
    layout.ShowSearchBar();
}

void TestControl::DisableSearch() {
    if (mode != Inkwell::INKEditMode_Search)
        throw fw::Exception("CINKControl::DisableSearch() - Not in search mode");
    mode = Inkwell::INKEditMode_Edit;
    search.SearchFinish();
    layout.ShowEditor();
}

void TestControl::ToggleGotoLineMode() {
    View([&] {
        // Leaving search mode first lets the check below switch to goto-line. Coming from
        // goto-line, the mode returns to edit instead.
        if (mode == Inkwell::INKEditMode_Search) {
            mode = Inkwell::INKEditMode_Edit;
            search.SearchFinish();
        }
        if (mode == Inkwell::INKEditMode_Edit) {
            mode = Inkwell::INKEditMode_GotoLine;
            gotoLine = 0;
            layout.ShowGotoLineBar();
        } else {
            mode = Inkwell::INKEditMode_Edit;
            layout.ShowEditor();
        }
    });
}

// The number is one-based, and 0 means nothing has been typed, so the cursor stays put.
void TestControl::SetGotoLine(int number) {
    gotoLine = number;
    if (number != 0)
        editor.GotoLine(number - 1);
}

void TestControl::OpenSearch() {
    View([&] { EnableSearch(); });
}

void TestControl::SetSearchString(const std::wstring& pattern) {
    View([&] {
        search.SetString(tlib::TString(static_cast<uint32_t>(pattern.size()), pattern.data()));
    });
}

void TestControl::ToggleCase() {
    View([&] { search.SetCaseSensitive(!search.GetCaseSensitive()); });
}

void TestControl::FinishSearch() {
    // Polls for at most about 2000 rounds with a 1 ms sleep between them. Each message's wParam
    // carries the finished worker, and its result is applied inside a view bracket so the bar's
    // invalidations go through ViewChanged.
    for (int guard = 0; guard < 2000 && search.IsRunning(); ++guard) {
        MSG msg;
        while (PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE)) {
            auto* worker = reinterpret_cast<Inkwell::CSearchWorkerThread*>(msg.wParam);
            BeginViewChange();
            try {
                search.OnWorkerDone(worker);
            } catch (...) {
                EndViewChange();
                throw;
            }
            EndViewChange();
        }
        if (search.IsRunning())
            Sleep(1);
    }
}

void TestControl::CloseBar() {
    if (mode == Inkwell::INKEditMode_Search)
        View([&] { DisableSearch(); });
    else if (mode == Inkwell::INKEditMode_GotoLine)
        ToggleGotoLineMode();
}

void TestControl::OpenGotoLine() {
    if (mode != Inkwell::INKEditMode_GotoLine)
        ToggleGotoLineMode();
}

void TestControl::TypeGotoDigit(int digit) {
    // Digits accumulate in decimal: typing 1, 2, 3, 4 gives 1, 12, 123, 1234.
    View([&] { SetGotoLine(gotoLine * 10 + digit); });
}

} // namespace InkwellTest
