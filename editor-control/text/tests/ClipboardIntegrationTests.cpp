// The engine with the real Windows clipboard, opened for a hidden window as
// the control opens it.
#include "EngineTestSupport.h"

#include "base/WinApi.h"
#include "editor-control/text/CWin32Clipboard.h"

namespace InkwellTest {
namespace {

// Opens the clipboard for a hidden window, as the controller does.
class ClipboardControl : public FakeInkEdit {
public:
    ClipboardControl() {
        window = CreateWindowExW(0, L"STATIC", L"clipboard test", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~ClipboardControl() override {
        if (window)
            DestroyWindow(window);
    }
    bool OpenClipboard() override {
        for (int i = 0; i < 20; ++i) {
            if (::OpenClipboard(window))
                return false;
            Sleep(50);
        }
        return true;
    }
    HWND window;
};

TEST_F(EngineTest, CopyAndPasteThroughTheWindowsClipboard) {
    ClipboardControl control;
    ASSERT_NE(nullptr, control.window);
    Inkwell::CTextEditor editor;
    {
        std::wstring initial = L"ab\ncd\n";
        Inkwell::CText text(&editor, initial.data(), static_cast<int>(initial.size()), nullptr);
        control.text = &text;
        Inkwell::CTextRenderer renderer;
        editor.Initialise(&control, &renderer, false);
        editor.SetWindowSize(640, 400);
        editor.MoveCursorToIP(1, 0, false);
        editor.MoveCursorToIP(1, 1, true);
        editor.CopySelection();

        // What another program reads: CR LF between the lines.
        ASSERT_FALSE(control.OpenClipboard());
        HANDLE h = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(nullptr, h);
        const wchar_t* units = static_cast<const wchar_t*>(GlobalLock(h));
        ASSERT_NE(nullptr, units);
        EXPECT_EQ(std::wstring(L"b\r\nc"), std::wstring(units));
        GlobalUnlock(h);
        CloseClipboard();

        editor.MoveCursorToIP(0, 2, false);
        editor.Paste(false);
        const wchar_t* p = text.GetBuffer();
        EXPECT_EQ(L"ab\ncd\nb\nc\n", std::wstring(p, static_cast<size_t>(text.GetTextSize())));
        editor.SetText(nullptr, false);
    }
}

} // namespace
} // namespace InkwellTest
