// A small program that shows the editor control as the editor program will
// use it: a framework form with one JInkwell filling its client area, linked
// against Inkwell.dll. It loads a sample text (tabs, a few thousand lines),
// scrolls so that the margin shows its number forms, selects some text and
// then, by the command line, opens one of the bars:
//
//   inkwell_demo.exe            the search bar, a pattern typed into it (the
//                               match it shows replaces the selection)
//   inkwell_demo.exe --goto     the go-to-line bar, a line number typed
//   inkwell_demo.exe --edit     no bar: the selection as the editor shows it
//   --quit-after=<ms>           closes the form after that time
//
// demo/screenshot.sh runs it on a desktop under Xvfb and takes the picture.
//
// Keys and characters reach the control through its window procedure, as
// typed ones do: WM_KEYDOWN with the keyboard state holding Shift, WM_CHAR
// posted to the window.
#include "base/WinApi.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/Timer.h"

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

enum class EShow { Search, GotoLine, Edit };

struct SOptions {
    EShow show = EShow::Search;
    unsigned quitAfter = 0;
};

SOptions ParseOptions() {
    SOptions o;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--goto")
            o.show = EShow::GotoLine;
        else if (a == L"--edit")
            o.show = EShow::Edit;
        else if (a.rfind(L"--quit-after=", 0) == 0)
            o.quitAfter = static_cast<unsigned>(std::wcstoul(a.c_str() + 13, nullptr, 10));
    }
    LocalFree(argv);
    return o;
}

// A C-like source of count lines, indented with tabs, with tabs inside the
// lines too; every seventh line calls "render".
std::wstring SampleText(int count) {
    std::wstring text;
    for (int i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        switch (i % 7) {
        case 0:
            text += L"static int step" + n + L"(int a, int b)\n";
            break;
        case 1:
            text += L"{\n";
            break;
        case 2:
            text += L"\tint total = a * " + n + L";\t// scaled\n";
            break;
        case 3:
            text += L"\tif (b > 0)\n";
            break;
        case 4:
            text += L"\t\ttotal += render(b, \"row\t" + n + L"\");\n";
            break;
        case 5:
            text += L"\treturn total;\t\t// line " + n + L"\n";
            break;
        default:
            text += L"}\n";
            break;
        }
    }
    return text;
}

void PumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        fw::Application().ProcessMessages();
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

void SetShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void Key(HWND window, WPARAM key) {
    SendMessageW(window, WM_KEYDOWN, key, 1);
    SendMessageW(window, WM_KEYUP, key, 0xC0000001);
}

void Type(HWND window, const wchar_t* text) {
    for (const wchar_t* p = text; *p; ++p) {
        PostMessageW(window, WM_CHAR, *p, 1);
        PumpFor(60);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    try {
        const SOptions options = ParseOptions();
        fw::TApplication& app = fw::Application();
        app.SetTitle("Inkwell demo");
        app.Initialize();
        fw::TForm* form = nullptr;
        app.CreateForm(form);
        form->SetCaption("sample.c - Inkwell demo");
        form->SetBounds(24, 24, 976, 700);

        JInkwell* editor = new JInkwell(form);
        editor->SetParent(form);
        editor->SetAlign(fw::alClient);
        const std::wstring text = SampleText(3000);
        editor->SetBuffer(text.c_str(), static_cast<int>(text.size()));

        form->Show();
        editor->SetFocus();
        PumpFor(300);

        // The view starts a little before line 1,000, so that the margin
        // shows the first row's full number, "1k" and the "+nnn" forms.
        editor->SetViewLine(989);
        // A selection from inside line 1,000 over two line ends.
        editor->SetCursorLocation(Inkwell::CTextLocation(6, 998));
        HWND window = editor->Handle();
        SetShift(true);
        Key(window, VK_DOWN);
        Key(window, VK_DOWN);
        Key(window, VK_RIGHT);
        Key(window, VK_RIGHT);
        Key(window, VK_RIGHT);
        SetShift(false);
        PumpFor(200);

        if (options.show == EShow::Search) {
            // Ctrl+E opens the search bar; the pattern is typed into it.
            editor->ToggleSearchMode();
            PumpFor(200);
            Type(window, L"render");
        } else if (options.show == EShow::GotoLine) {
            editor->ToggleGotoLineMode();
            PumpFor(200);
            Type(window, L"1012");
        }
        PumpFor(500);

        fw::TTimer* quit = nullptr;
        if (options.quitAfter > 0) {
            quit = new fw::TTimer(form);
            quit->SetInterval(options.quitAfter);
            quit->OnTimer = [form](fw::TObject*) { form->Close(); };
        }
        app.Run();
        return 0;
    } catch (const fw::Exception& e) {
        MessageBoxA(nullptr, e.Message().c_str(), "Inkwell demo", MB_ICONERROR);
    } catch (...) {
        MessageBoxW(nullptr, L"Unexpected failure", L"Inkwell demo", MB_ICONERROR);
    }
    return 1;
}
