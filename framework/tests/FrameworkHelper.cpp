// A second program for the framework tests and for looking at the framework:
//   framework_helper find <title>
//       Exit code 0 when a top-level window of class "TApplication" with this
//       title exists (another process's application window), else 1.
//   framework_helper demo [seconds]
//       A small form with a menu, buttons, a list box, a drop-down list and a
//       status bar; closes itself after the given seconds when given.
#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/Edit.h"
#include "framework/Form.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/ListBox.h"
#include "framework/MainMenu.h"
#include "framework/Panel.h"
#include "framework/RadioButton.h"
#include "framework/Screen.h"
#include "framework/SpinEdit.h"
#include "framework/StatusBar.h"
#include "framework/Strings.h"
#include "framework/Timer.h"
#include "base/WinApi.h"

#include <shellapi.h>

#include <cstdlib>
#include <string>

using namespace fw;

namespace {

int Find(const std::wstring& title) {
    // FindWindowW matches class and title exactly, so the title given must be the whole window
    // text.
    return FindWindowW(L"TApplication", title.c_str()) ? 0 : 1;
}

// Demo form built entirely in its constructor; every control is created with the form as owner and
// parented to the form or to its group box.
class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* owner) : TForm(owner) {
        SetCaption("Framework demo - Quillbox");
        SetBorderStyle(bsSizeable);
        Font().SetName("Arial");
        Font().SetHeight(-ScaleY(13));

        auto* menu = new TMainMenu(this);
        AddMenu(menu, "&File", {"&New\tCtrl+N", "&Open...", "-", "&Close"});
        AddMenu(menu, "&Edit", {"&Undo", "&Redo", "-", "Select &All"});
        AddMenu(menu, "&Help", {"Help &Contents"});
        // The first File item's tab text is replaced by a real Ctrl+N shortcut.
        menu->Items()->Item(0)->Item(0)->SetCaption("&New");
        menu->Items()->Item(0)->Item(0)->SetShortCut(ShortCut('N', ssCtrl));
        SetMenu(menu);
        // Set after the menu is attached, the same order the form test of client size uses.
        SetClientSize(ScaleX(420), ScaleY(300));

        auto* label = new TLabel(this);
        label->SetParent(this);
        label->SetBounds(ScaleX(12), ScaleY(12), 0, 0);
        label->SetText("Recent Documents:");

        auto* list = new TListBox(this);
        list->SetParent(this);
        list->SetBounds(ScaleX(12), ScaleY(30), ScaleX(220), ScaleY(150));
        // The last name holds a narrow non-ASCII byte, shown through the same conversion as
        // captions.
        for (const char* name : {"notes.txt", "Readme.md", "main.cpp", "Caf\xE9 menu.txt"})
            list->Add(name);
        // Index 1 selects the second name.
        list->SetItemIndex(1);

        auto* encodingLabel = new TLabel(this);
        encodingLabel->SetParent(this);
        encodingLabel->SetBounds(ScaleX(248), ScaleY(12), 0, 0);
        encodingLabel->SetText("Character encoding:");

        auto* combo = new TComboBox(this);
        combo->SetParent(this);
        combo->SetBounds(ScaleX(248), ScaleY(30), ScaleX(160), ScaleY(21));
        for (const char* name : {"ANSI", "UTF-16", "UTF-16 (Big endian)", "UTF-8"})
            combo->Add(name);
        // Index 3 selects the fourth entry.
        combo->SetItemIndex(3);

        auto* group = new TGroupBox(this);
        group->SetParent(this);
        group->SetBounds(ScaleX(248), ScaleY(62), ScaleX(160), ScaleY(70));
        group->SetText("Newlines");
        // Owned by the form but parented to the group box, so their bounds are relative to the box
        // and the two act as one group inside it.
        auto* unix = new TRadioButton(this);
        unix->SetParent(group);
        unix->SetBounds(ScaleX(10), ScaleY(20), ScaleX(140), ScaleY(17));
        unix->SetText("&Unix (\\n)");
        unix->SetChecked(true);
        auto* windows = new TRadioButton(this);
        windows->SetParent(group);
        windows->SetBounds(ScaleX(10), ScaleY(42), ScaleX(140), ScaleY(17));
        windows->SetText("&Windows (\\r\\n)");

        auto* check = new TCheckBox(this);
        check->SetParent(this);
        check->SetBounds(ScaleX(248), ScaleY(140), ScaleX(160), ScaleY(17));
        check->SetText("Include trailing newline");
        check->SetChecked(true);

        auto* spin = new TSpinEdit(this);
        spin->SetParent(this);
        spin->SetBounds(ScaleX(248), ScaleY(164), ScaleX(60), ScaleY(21));
        // Range 1 to 64, starting at 4.
        spin->SetMinValue(1);
        spin->SetMaxValue(64);
        spin->SetValue(4);

        auto* ok = new TButton(this);
        ok->SetParent(this);
        ok->SetBounds(ScaleX(252), ScaleY(230), ScaleX(75), ScaleY(25));
        ok->SetText("OK");
        // OK is the default button and Cancel the cancel button; both close the form, which as the
        // main form ends Run.
        ok->SetDefault(true);
        // Anchored right and bottom so they keep their distance to those edges when the sizeable
        // form is resized.
        ok->SetAnchors(akRight | akBottom);
        ok->OnClick = [this](TObject*) { Close(); };
        auto* cancel = new TButton(this);
        cancel->SetParent(this);
        cancel->SetBounds(ScaleX(333), ScaleY(230), ScaleX(75), ScaleY(25));
        cancel->SetText("Cancel");
        cancel->SetCancel(true);
        cancel->SetAnchors(akRight | akBottom);
        cancel->OnClick = [this](TObject*) { Close(); };

        auto* status = new TStatusBar(this);
        status->SetParent(this);
        // Two panels of the given widths.
        status->AddPanel(ScaleX(240), "Line: 1      Char: 0      Col: 0");
        status->AddPanel(ScaleX(200), "UTF-8");
    }

private:
    // Adds one top-level menu with an item for each text, in order; the items are owned by the
    // form, not by the menu.
    void AddMenu(TMainMenu* menu, const char* caption, std::initializer_list<const char*> items) {
        auto* top = new TMenuItem(this);
        top->SetCaption(caption);
        for (const char* text : items) {
            auto* item = new TMenuItem(this);
            item->SetCaption(text);
            top->Add(item);
        }
        menu->Items()->Add(top);
    }
};

// The form made by CreateForm becomes the main form, and Run returns when it is closed or when the
// timer terminates the application; seconds of 0 or less keep it open until closed.
int Demo(int seconds) {
    Application().SetTitle("Framework demo");
    TDemoForm* form = nullptr;
    Application().CreateForm(form);
    TTimer* timer = nullptr;
    if (seconds > 0) {
        timer = new TTimer(nullptr);
        // Seconds to milliseconds: 30 gives 30000.
        timer->SetInterval(static_cast<unsigned>(seconds) * 1000);
        timer->OnTimer = [](TObject*) { Application().Terminate(); };
    }
    Application().Run();
    // The timer has no owner, so it is deleted here; when none was made, deleting null does
    // nothing.
    delete timer;
    return 0;
}

} // namespace

// Reads the wide command line itself: argv[1] is the mode, argv[2] its argument; no mode, an
// unknown one, or find without a title exits with 2.
int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"find" && argc > 2)
        return Find(argv[2]);
    if (mode == L"demo")
        return Demo(argc > 2 ? _wtoi(argv[2]) : 0);
    return 2;
}
