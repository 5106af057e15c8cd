// The document window: where new ones go, the formats of a new document, the
// format items, F5, Open Recent, the status bar and the close question.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/WindowPlacement.h"
#include "app/logic/CRegistryOptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/MainMenu.h"
#include "framework/MenuItem.h"
#include "framework/Screen.h"
#include "framework/StatusBar.h"
#include "tests/support/TStringText.h"

namespace {

// Each call builds a new options object on the key the environment names; the tests write settings
// through it before the code under test reads them.
CRegistryOptions Options() {
    return CRegistryOptions(CRegistryOptions::KeyFromEnvironment());
}

} // namespace

TEST_F(AppTest, NewDocumentsTakeTheirFormatsFromTheRegistry) {
    // Encoding and Newline are the stored values, and the Checked fields are the indexes of the
    // menu items expected to be checked. Out-of-range values fall back to index 0: {7, -1} checks
    // ANSI and Unix, and so does {-2, 3}.
    struct SCase {
        int Encoding, Newline;
        bool Trailing;
        int CheckedEncoding, CheckedNewline;
    } cases[] = {
        {0, 0, false, 0, 0}, {1, 1, true, 1, 1},   {2, 2, false, 2, 2},
        {3, 0, true, 3, 0},  {7, -1, false, 0, 0}, {-2, 3, true, 0, 0},
    };
    for (const SCase& c : cases) {
        Options().SetInt("DefaultCharEncoding", c.Encoding);
        Options().SetInt("DefaultNewline", c.Newline);
        Options().SetInt("DefaultTrailingNewline", c.Trailing ? 1 : 0);
        TForm1* form = NewDocument()->Form;
        // The array order matches the stored encoding values: 0 ANSI, 1 UTF-16, 2 UTF-16 big
        // endian, 3 UTF-8. The case {3, 0} expects UTF-8 and Unix, so the newline order is 0 Unix,
        // 1 Windows, 2 Mac.
        fw::TMenuItem* encodings[] = {form->ANSICharsetItem, form->UTF_16CharsetItem,
                                      form->UTF_16_BECharsetItem, form->UTF_8CharsetItem};
        fw::TMenuItem* newlines[] = {form->UnixNewlinesItem, form->WindowsNewlinesItem,
                                     form->MacNewlinesItem};
        // Exactly one item per group may be checked: the one at the expected index, and no other.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i == c.CheckedEncoding, encodings[i]->Checked()) << c.Encoding << " " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i == c.CheckedNewline, newlines[i]->Checked()) << c.Newline << " " << i;
        EXPECT_EQ(c.Trailing, form->TrailingNewlineItem->Checked());
        EXPECT_EQ("Untitled - Quillbox", form->Caption());
        EXPECT_FALSE(form->ReloadFileItem->Enabled());
        // A new document that was never changed closes with no question, which is why the box list
        // is still empty after the loop.
        form->Close(); // unchanged: no question
        Pump();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AppTest, EveryNewWindowGoesExactlyWhereThePlacementPutsIt) {
    const fw::TRect area = fw::WorkArea();
    // The place is computed once from the work area and the screen's pixels per inch. Each of the
    // three windows must match it exactly, so a second or third window is neither offset nor
    // re-centred.
    const qb::SWindowPlace centred = qb::ComputeWindowPlace(
        area.Left, area.Top, area.Right, area.Bottom, fw::PixelsPerInchX(), fw::PixelsPerInchY());
    // The first show must not centre the window again by a rounding of its own.
    for (int i = 0; i < 3; i++) {
        RECT r;
        GetWindowRect(NewDocument()->Form->Handle(), &r);
        EXPECT_EQ(centred.Left, r.left) << "window " << i;
        EXPECT_EQ(centred.Top, r.top) << "window " << i;
        EXPECT_EQ(centred.Width, r.right - r.left) << "window " << i;
        EXPECT_EQ(centred.Height, r.bottom - r.top) << "window " << i;
    }
}

TEST_F(AppTest, FormatItemsMarkTheDocumentChangedOnlyWhenTheyChangeSomething) {
    TForm1* form = NewDocument()->Form;
    // Both clicks pick the item that is already checked, so the caption keeps no change star. Only
    // the switch to UTF-8 below changes the format and marks the document.
    form->ANSICharsetItem->Click(); // already checked
    form->UnixNewlinesItem->Click();
    EXPECT_EQ("Untitled - Quillbox", form->Caption());
    form->UTF_8CharsetItem->Click();
    EXPECT_TRUE(form->UTF_8CharsetItem->Checked());
    EXPECT_FALSE(form->ANSICharsetItem->Checked());
    EXPECT_EQ("Untitled* - Quillbox", form->Caption());

    // The trailing-newline item toggles once per click and never clears the
    // newline radio item that shares its group.
    TForm1* second = NewDocument()->Form;
    // The Windows newline is chosen first so the test can show that toggling the trailing-newline
    // item leaves it checked. This click is also what puts the star in the second window's
    // caption.
    second->WindowsNewlinesItem->Click();
    const bool before = second->TrailingNewlineItem->Checked();
    second->TrailingNewlineItem->Click();
    EXPECT_EQ(!before, second->TrailingNewlineItem->Checked());
    second->TrailingNewlineItem->Click();
    EXPECT_EQ(before, second->TrailingNewlineItem->Checked());
    EXPECT_TRUE(second->WindowsNewlinesItem->Checked());
    EXPECT_EQ("Untitled* - Quillbox", second->Caption());
}

TEST_F(AppTest, F5GoesWhereTheRegistrySays) {
    // The cases map stored values to F5: 0 gives neither item the key, 1 gives it to Reload, and 2
    // gives it to Time/Date. Any other value, such as 5 or -1, also gives it to Time/Date.
    struct SCase {
        int Stored;
        bool Reload, TimeDate;
    } cases[] = {
        {0, false, false}, {1, true, false}, {2, false, true}, {5, false, true}, {-1, false, true}};
    TForm1* form = NewDocument()->Form;
    for (const SCase& c : cases) {
        Options().SetInt("F5Function", c.Stored);
        // Writing the registry alone does not move the key; the window takes the stored value only
        // when ApplyF5Shortcut re-reads it.
        form->ApplyF5Shortcut();
        EXPECT_EQ(c.Reload ? VK_F5 : 0, form->ReloadFileItem->ShortCut()) << c.Stored;
        EXPECT_EQ(c.TimeDate ? VK_F5 : 0, form->TimeDateItem->ShortCut()) << c.Stored;
    }
    // Options re-applies it in every window, also when cancelled.
    TForm1* other = NewDocument()->Form;
    Options().SetInt("F5Function", 1);
    // The queued call closes whatever window is active once the options dialog is up. ShowOptions
    // therefore returns as cancelled, and both windows must still carry F5 on Reload, the stored
    // value 1.
    RunLater([] { SendMessageW(GetActiveWindow(), WM_CLOSE, 0, 0); });
    App->ShowOptions();
    EXPECT_EQ(VK_F5, form->ReloadFileItem->ShortCut());
    EXPECT_EQ(VK_F5, other->ReloadFileItem->ShortCut());
}

TEST_F(AppTest, OpenRecentListsTheRecentDocuments) {
    TForm1* form = NewDocument()->Form;
    // An empty recent list shows a single disabled "Empty" item.
    ASSERT_EQ(1, form->OpenRecentMenu->Count());
    EXPECT_EQ("Empty", form->OpenRecentMenu->Item(0)->Caption());
    EXPECT_FALSE(form->OpenRecentMenu->Enabled());

    // The paths are added from f9 down to f1, and the latest one added stands first. Item 0 is
    // therefore "&1 f1.txt" with tag 0 and the full path of f1.txt as its hint.
    for (int i = 9; i >= 1; --i)
        App->AddRecentDocument(qb::ToTString(folder.PathOf(L"f") + std::to_wstring(i) + L".txt"));
    ASSERT_EQ(9, form->OpenRecentMenu->Count());
    EXPECT_TRUE(form->OpenRecentMenu->Enabled());
    for (int i = 0; i < 9; ++i) {
        fw::TMenuItem* item = form->OpenRecentMenu->Item(i);
        EXPECT_EQ("&" + std::to_string(i + 1) + " f" + std::to_string(i + 1) + ".txt",
                  item->Caption());
        EXPECT_EQ(i, item->Tag());
        EXPECT_EQ(qb::WideToAnsiString(qb::ToTString(folder.PathOf())) + "f" +
                      std::to_string(i + 1) + ".txt",
                  item->Hint());
    }
}

TEST_F(AppTest, StatusBarFollowsTheCursor) {
    folder.Write(L"tabs.txt", "ab\n\tx\n");
    TForm1* form = Open(L"tabs.txt")->Form;
    form->Inkwell->SetCursorLocation(Inkwell::CTextLocation(1, 0));
    Pump();
    // The panel holds fixed-width fields for line, character and column.
    EXPECT_EQ("Line: 1      Char: 1      Col: 1     ", form->StatusBar->PanelText(0));
    // Down from column 1 lands inside the cells of the tab.
    SendMessageW(form->Inkwell->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    Pump();
    // Inside the cells of the tab: six blanks after "Char:".
    EXPECT_EQ("Line: 2      Char:        Col: 1     ", form->StatusBar->PanelText(0));
}

TEST_F(AppTest, CloseQuestionNoCancelAndYes) {
    std::wstring path = folder.Write(L"q.txt", "one\n");
    CDocument* document = Open(L"q.txt");
    ASSERT_NE(nullptr, document);
    Type(document->Form, L"x");
    ASSERT_EQ("q.txt* - Quillbox", document->Form->Caption());

    // The queued answers reply to the message boxes in order. Cancel keeps the window open, and
    // the box's text, caption and flags are checked.
    answers = {IDCANCEL};
    document->Form->Close();
    Pump();
    ASSERT_EQ(1, DocumentCount());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Save changes to q.txt?", boxes[0].Text);
    EXPECT_EQ("Quillbox", boxes[0].Caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION), boxes[0].Flags);

    // Yes saves before closing: the "x" typed at the start of "one\n" gives "xone\n".
    answers = {IDYES};
    document->Form->Close();
    Pump();
    EXPECT_EQ(0, DocumentCount());
    EXPECT_EQ("xone\n", testsupport::ReadBytes(path));

    CDocument* again = Open(L"q.txt");
    Type(again->Form, L"y");
    // No closes without saving, so the file keeps "xone\n" and does not get the typed "y".
    answers = {IDNO};
    again->Form->Close();
    Pump();
    EXPECT_EQ(0, DocumentCount());
    EXPECT_EQ("xone\n", testsupport::ReadBytes(path));
}

TEST_F(AppTest, YesWithAFailingSaveKeepsTheWindowAndItsChanges) {
    testsupport::CTempFolder gone;
    std::wstring path = gone.Write(L"g.txt", "text\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    Type(document->Form, L"z");
    // A folder takes the file's place while the document is open: no save
    // can write the file.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    answers = {IDYES};
    document->Form->Close();
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_EQ("g.txt* - Quillbox", document->Form->Caption());
    EXPECT_EQ((std::vector<std::string>{"Save changes to g.txt?",
                                        "Failed to save document: \"" + testsupport::Narrow(path) +
                                            "\" is a folder, not a file."}),
              BoxTexts());
    // After the failed save no document is left marked as being saved.
    EXPECT_EQ(nullptr, App->GetSavingDocument());
}

TEST_F(AppTest, ADocumentBeingSavedRefusesEveryClose) {
    CDocument* document = NewDocument();
    // While a save is in progress, each kind of close below is refused: Close, WM_CLOSE, the
    // end-session query and the file-change Close action.
    App->BeginSave(document, 1, 1, false);
    document->Form->Close();
    Pump();
    SendMessageW(document->Form->Handle(), WM_CLOSE, 0, 0);
    Pump();
    // A return of 0 to WM_QUERYENDSESSION means the window refuses to let the session end.
    EXPECT_EQ(0, SendMessageW(document->Form->Handle(), WM_QUERYENDSESSION, 0, 0));
    document->ApplyFileChangeAction(fcaClose);
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_TRUE(document->Form->Visible());
    // The Close action chosen meanwhile applies once the save has ended.
    App->EndSave(false);
    Pump();
    EXPECT_EQ(0, DocumentCount());
}

// The viewer is not started for a help file that is not there (it would
// start and show nothing).
TEST_F(AppTest, AMissingHelpFileIsNotOpened) {
    const std::wstring file = folder.PathOf(L"Quillbox.chm");
    const std::wstring parameters = L"mk:@MSITStore:" + file + L"::/Files/Contents.html";
    // The check expects 32 or less, the range of failing results.
    EXPECT_GE(32, reinterpret_cast<INT_PTR>(HelpStarter(parameters, folder.PathOf())));
}

TEST_F(AppTest, HelpThatCannotStartSaysSo) {
    TForm1* form = NewDocument()->Form;
    std::wstring parameters;
    THelpStarter saved = HelpStarter;
    // The replacement starter records its parameters through a property on the desktop window
    // rather than a capture. It returns 2, which the form treats as a failure to start and reports
    // in a box.
    HelpStarter = [](const std::wstring& p, const std::wstring&) {
        *reinterpret_cast<std::wstring*>(GetPropW(GetDesktopWindow(), L"qbtest")) = p;
        return reinterpret_cast<HINSTANCE>(2);
    };
    SetPropW(GetDesktopWindow(), L"qbtest", &parameters);
    form->HelpContentsItem->Click();
    // The property and the original starter are restored before any assertion, so a failing check
    // cannot leave them in place for later tests.
    RemovePropW(GetDesktopWindow(), L"qbtest");
    HelpStarter = saved;
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unable to display help.", boxes[0].Text);
    EXPECT_EQ("Quillbox", boxes[0].Caption);
    EXPECT_EQ(0u, parameters.find(L"mk:@MSITStore:"));
    EXPECT_NE(std::wstring::npos, parameters.find(L"Quillbox.chm::/Files/Contents.html"));
}

namespace {
// The walk is depth-first, indenting two spaces per level. The children of Open Recent are skipped
// because they change with the recent list.
void Flatten(fw::TMenuItem* item, const std::string& prefix, std::vector<std::string>& out) {
    for (int i = 0; i < item->Count(); ++i) {
        fw::TMenuItem* child = item->Item(i);
        out.push_back(prefix + child->Caption());
        if (child->Count() > 0 && child->Caption() != "O&pen Recent")
            Flatten(child, prefix + "  ", out);
    }
}
} // namespace

TEST_F(AppTest, MenusInTheOrderTheUserSeesThem) {
    TForm1* form = NewDocument()->Form;
    std::vector<std::string> menus;
    Flatten(form->MainMenu1->Items(), "", menus);
    const std::vector<std::string> expected = {
        "&File",
        "  &New",
        "  &Open...",
        "  O&pen Recent",
        "  -",
        "  &Save",
        "  Save &As...",
        "  &Reload File...",
        "  C&haracter Encoding",
        "    &ANSI",
        "    UTF-1&6",
        "    UTF-16 (&Big Endian)",
        "    UTF-&8",
        "  N&ewline Format",
        "    &Unix (\\n)",
        "    &Windows (\\r\\n)",
        "    &Mac (\\r)",
        "    -",
        "    &Include Trailing Newline",
        "  -",
        "  O&ptions...",
        "  -",
        "  &Close",
        "&Edit",
        "  &Undo (Ctrl+Z)",
        "  &Redo (Shift+Ctrl+Z)",
        "  -",
        "  Cu&t (Ctrl+X)",
        "  &Copy (Ctrl+C)",
        "  &Paste (Ctrl+V)",
        "  De&lete (Del)",
        "  -",
        "  Select &All (Ctrl+A)",
        "  Time/&Date",
        "  -",
        "  &Search (Ctrl+E)",
        "  &Go To Line (Ctrl+G)",
        "  -",
        "  Convert Leading Spaces",
        "    2 Spaces/Tab",
        "    4 Spaces/Tab",
        "    8 Spaces/Tab",
        "    Custom...",
        "  Convert Tabs",
        "    2 Spaces/Tab",
        "    4 Spaces/Tab",
        "    8 Spaces/Tab",
        "    Custom...",
        "  -",
        "  Clear Undo &Buffers",
        "&Plug-ins",
        "  &Manage Plug-ins",
        "  -",
        "&Help",
        "  Help &Contents",
    };
    // The entries of the plug-ins installed beside the test program follow
    // the fixed items of the Plug-ins menu; they are not the window's own.
    auto first = std::find(menus.begin(), menus.end(), "  &Manage Plug-ins");
    auto help = std::find(menus.begin(), menus.end(), "&Help");
    // The plug-in entries sit between the separator that follows "  &Manage Plug-ins" and "&Help";
    // first + 2 skips both fixed items. For example, "  &Manage Plug-ins", "  -", "  X", "&Help"
    // loses only "  X".
    if (first != menus.end() && first + 2 < help)
        menus.erase(first + 2, help);
    EXPECT_EQ(expected, menus);
    // Short-cuts of the File and Help items; the Edit items carry none.
    EXPECT_EQ(fw::scCtrl | 'N', form->NewItem->ShortCut());
    EXPECT_EQ(fw::scCtrl | 'O', form->OpenItem->ShortCut());
    EXPECT_EQ(fw::scCtrl | 'S', form->SaveItem->ShortCut());
    EXPECT_EQ(fw::scCtrl | 'Q', form->QuitItem->ShortCut());
    EXPECT_EQ(VK_F1, form->HelpContentsItem->ShortCut());
    // The Edit items show their keys in their captions but carry no short-cut.
    EXPECT_EQ(0, form->CutItem->ShortCut());
    // A new document cannot undo yet.
    EXPECT_FALSE(form->UndoItem->Enabled());
    EXPECT_FALSE(form->RedoItem->Enabled());
    EXPECT_FALSE(form->ClearUndoBuffersItem->Enabled());
    // Typing one character gives the document something to undo, which enables Undo and Clear Undo
    // Buffers.
    Type(form, L"a");
    EXPECT_TRUE(form->UndoItem->Enabled());
    EXPECT_TRUE(form->ClearUndoBuffersItem->Enabled());
}
