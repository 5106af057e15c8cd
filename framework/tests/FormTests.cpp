/*
 * Tests of form lifetime and behaviour: close actions and close queries, deferred freeing of
 * released forms, the main form ending Run, modal loops and their results, message boxes with
 * their owners and the focus after them, client size and placement, form events, dropped files and
 * application activation. Helper forms record their destruction or collect dropped file names.
 * Tests drive the real message loop through posted and sent messages and the fixture's pumping,
 * and a few use thread timers whose procedures run inside a modal or message box loop to act on it
 * from within.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/Edit.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/MainMenu.h"
#include "framework/Screen.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fw;

namespace {

// A form that reports its destruction.
class ProbeForm : public TForm {
public:
    // destroyed may be null; when given, it points at a flag the destructor sets, so the test can
    // see when the framework freed the form.
    ProbeForm(TComponent* owner, bool* destroyed = nullptr) : TForm(owner), destroyed(destroyed) {}
    ~ProbeForm() override {
        if (destroyed)
            *destroyed = true;
    }

private:
    // Not owned; the flag must outlive the form when one is given.
    bool* destroyed;
};

class FormTest : public FrameworkTest {};

// A form that takes dropped files itself, as the program's windows do.
class DropForm : public TForm {
public:
    using TForm::TForm;
    std::vector<std::wstring> dropped;

    // Handles WM_DROPFILES itself and passes every other message to TForm::Dispatch, so the form
    // keeps its normal behaviour.
    void Dispatch(TMessage& message) override {
        if (message.Msg != WM_DROPFILES) {
            TForm::Dispatch(message);
            return;
        }
        HDROP drop = reinterpret_cast<HDROP>(message.WParam);
        // An index of 0xFFFFFFFF asks DragQueryFileW for the number of files in the drop instead
        // of a name.
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // With a null buffer DragQueryFileW gives the name's length without its NUL; one more
            // character leaves room for the NUL it writes, so a 12-character name gets a
            // 13-character buffer.
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            DragQueryFileW(drop, i, &name[0], static_cast<UINT>(name.size()));
            // Drops the NUL slot so the stored name compares equal to plain expected text.
            name.resize(name.size() - 1);
            dropped.push_back(name);
        }
        // DragFinish frees the drop block, so the handle is not used after this.
        DragFinish(drop);
    }
};

// The drop block the shell hands to a window: a DROPFILES header, then the
// wide names, each ended by a NUL, and one more NUL.
HDROP MakeDrop(const std::vector<std::wstring>& names) {
    std::wstring list;
    for (const std::wstring& name : names)
        list += name + L'\0';
    // The extra NUL ends the list: two names give name1 NUL name2 NUL NUL.
    list += L'\0';
    // Header plus the whole list in wide characters; a list of 5 characters takes
    // sizeof(DROPFILES) + 10 bytes.
    const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GMEM_ZEROINIT leaves the header's other fields, the drop point and the non-client flag, at
    // zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the offset of the name list from the start of the block, which here is right after
    // the header.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    // header + 1 points just past the header, where pFiles says the list starts.
    memcpy(header + 1, list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    // The block is handed over as the HDROP; the receiver's DragFinish frees it.
    return static_cast<HDROP>(block);
}

} // namespace

// Each close action set in OnClose is checked for visibility right after Close and for destruction
// only after a pump, since caFree must not free the form while Close is still on the stack.
TEST_F(FormTest, CloseActionsHideMinimizeKeepOrFree) {
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freedAfterLoop;
    };
    const Case cases[] = {
        {caHide, false, false},
        {caNone, true, false},
        {caMinimize, true, false},
        {caFree, false, true},
    };
    for (const Case& c : cases) {
        bool destroyed = false;
        auto* form = new ProbeForm(nullptr, &destroyed);
        form->OnClose = [&](TObject*, TCloseAction& action) {
            // OnClose is expected to receive caHide as the default action.
            EXPECT_EQ(action, caHide);
            action = c.action;
        };
        form->Show();
        EXPECT_TRUE(IsWindowVisible(form->Handle()));
        HWND window = form->Handle();
        form->Close();
        EXPECT_EQ(IsWindowVisible(window) != 0, c.visibleAfter) << c.action;
        // Whatever the action, the form still exists when Close returns.
        EXPECT_FALSE(destroyed) << "freed under the caller";
        Pump();
        EXPECT_EQ(destroyed, c.freedAfterLoop) << c.action;
        // caMinimize leaves the window visible but iconic.
        if (c.action == caMinimize) {
            EXPECT_TRUE(IsIconic(window));
        }
        // Forms that caFree did not free are freed here, so every case ends with its window
        // destroyed.
        if (!destroyed)
            form->Free();
        EXPECT_FALSE(IsWindow(window));
    }
}

// OnCloseQuery is asked for the first WM_CLOSE and for both WM_QUERYENDSESSION messages, three
// times in all; the end-session answer follows canClose but hides nothing.
TEST_F(FormTest, CloseQueryCanRefuseAndAnswersTheEndOfTheSession) {
    ProbeForm form(nullptr);
    bool allow = false;
    int asked = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    form.Show();
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form.Visible());
    // The handler refuses, so the end-session query is answered FALSE.
    EXPECT_EQ(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);
    allow = true;
    EXPECT_EQ(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(form.Visible()) << "the end-session query closes nothing";
    // The query now allows it, and WM_CLOSE hides the form with the default caHide.
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form.Visible());
}

// A form freed by caFree from inside its own button's click handler must survive a nested
// ProcessMessages and anything the handler does after it; the free happens in the outer pump once
// the handler has returned.
TEST_F(FormTest, DeferredFreeWaitsUntilTheHandlerHasReturned) {
    bool destroyed = false;
    auto* form = new ProbeForm(nullptr, &destroyed);
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    auto* button = new TButton(form);
    button->SetParent(form);
    bool stillAliveAfterNestedPump = false;
    button->OnClick = [&](TObject*) {
        form->Close();
        // A nested loop while this handler is on the stack frees nothing.
        Application().ProcessMessages();
        stillAliveAfterNestedPump = !destroyed;
        // Touches the button after the nested loop, which would use freed memory had the form been
        // freed there.
        button->SetCaption("still here");
    };
    form->Show();
    PostClick(button->Handle());
    Pump();
    EXPECT_TRUE(stillAliveAfterNestedPump);
    EXPECT_TRUE(destroyed);
}

TEST_F(FormTest, ReleasedFormsThatOwnOneAnotherAreEachFreedOnce) {
    // The owner goes first: freeing it frees the form it owns, which must
    // then not be freed a second time from the list of released forms.
    int freed = 0;
    class CountingForm : public TForm {
    public:
        CountingForm(TComponent* owner, int* freed) : TForm(owner), freed(freed) {}
        ~CountingForm() override { ++*freed; }

    private:
        int* freed;
    };
    // owned has owner as its owner, so freeing owner also frees owned.
    auto* owner = new CountingForm(nullptr, &freed);
    auto* owned = new CountingForm(owner, &freed);
    auto* other = new CountingForm(nullptr, &freed);
    owner->Show();
    owned->Show();
    other->Show();
    // Release order matters: the owner first, so owned is already gone when its own entry in the
    // released list is reached.
    owner->Release();
    owned->Release();
    other->Release();
    // Release only queues the forms; nothing is freed until the loop runs.
    EXPECT_EQ(freed, 0);
    Pump();
    // Three destructors for three forms; 4 would mean owned was freed twice.
    EXPECT_EQ(freed, 3);
}

// A form released while its own modal loop runs (here from a timer
// procedure inside that loop) lives until ShowModal has returned; the loop's
// later passes free nothing, and the next pass after it frees the form.
class ModalReleaseForm : public TForm {
public:
    explicit ModalReleaseForm(int* freed) : TForm(nullptr), freed(freed) {}
    ~ModalReleaseForm() override {
        // Modal() still true in the destructor means the form was freed while ShowModal was
        // running.
        if (Modal())
            ADD_FAILURE() << "freed inside its own modal loop";
        ++*freed;
    }

private:
    int* freed;
};

// State shared with the timer procedure, which as a plain callback cannot capture the test's
// locals.
ModalReleaseForm* modalForm = nullptr;
int modalTicks = 0;
int freedWhenDone = -1;
int* modalFreed = nullptr;

// Runs inside the modal loop: the first tick releases the form, and the fifth records how many
// forms were freed by then and ends the loop with mrOk; ticks two to four are loop passes that
// must free nothing.
VOID CALLBACK ModalReleaseTick(HWND, UINT, UINT_PTR, DWORD) {
    ++modalTicks;
    if (*modalFreed != 0)
        return; // the fault: nothing of the form may be touched any more
    if (modalTicks == 1)
        modalForm->Release();
    if (modalTicks == 5) {
        freedWhenDone = *modalFreed;
        modalForm->SetModalResult(mrOk);
    }
}

TEST_F(FormTest, AFormReleasedInItsOwnModalLoopIsFreedAfterShowModalReturns) {
    int freed = 0;
    // Set before the timer starts, since the first tick already reads it.
    modalFreed = &freed;
    modalTicks = 0;
    modalForm = new ModalReleaseForm(&freed);
    // A thread timer with no window, so its procedure runs from whatever loop dispatches this
    // thread's messages, here the modal loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, ModalReleaseTick);
    const int result = modalForm->ShowModal();
    // Killed before anything else so no later tick touches the form, which the next pump frees.
    KillTimer(nullptr, timer);
    EXPECT_EQ(result, mrOk);
    // 0 here shows the modal loop freed nothing during its passes; freed still 0 after ShowModal
    // and 1 after the pump shows the next pass frees it.
    EXPECT_EQ(freedWhenDone, 0);
    EXPECT_EQ(freed, 0);
    Pump();
    EXPECT_EQ(freed, 1);
}

// CreateForm makes the first created form the main form; WM_CLOSE posted to it before Run makes
// Run end with Terminated set, and DestroyForms clears both the main form and the terminated state
// for later tests.
TEST_F(FormTest, FirstCreatedFormIsTheMainFormAndItsCloseEndsRun) {
    ProbeForm* main = nullptr;
    ProbeForm* other = nullptr;
    Application().CreateForm(main);
    Application().CreateForm(other);
    EXPECT_EQ(Application().MainForm(), main);
    Application().SetShowMainForm(true);
    PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(main->Visible());
    Application().DestroyForms();
    EXPECT_EQ(Application().MainForm(), nullptr);
    EXPECT_FALSE(Application().Terminated());
}

TEST_F(FormTest, RunHonoursACloseOfTheMainFormMadeBeforeIt) {
    ProbeForm* main = nullptr;
    Application().CreateForm(main);
    // Run would otherwise show the main form; here it must return at once because the main form
    // was closed beforehand.
    Application().SetShowMainForm(false);
    main->Close();
    Application().Run(); // returns at once
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(main->Visible());
    // Restores the setting on the application object that later tests use too.
    Application().SetShowMainForm(true);
}

// ShowModal disables the other forms while it runs and enables them after; the button's OnClick
// runs before its ModalResult reaches the form, which then ends the loop and hides the dialog.
TEST_F(FormTest, ShowModalDisablesTheOthersAndReturnsTheButtonsResult) {
    ProbeForm other(nullptr);
    other.Show();
    ProbeForm dialog(nullptr);
    auto* ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->SetModalResult(mrOk);
    bool otherEnabledDuringModal = true;
    bool handlerRanFirst = false;
    ok->OnClick = [&](TObject*) {
        otherEnabledDuringModal = IsWindowEnabled(other.Handle()) != 0;
        handlerRanFirst = dialog.ModalResult() == mrNone;
    };
    // Posted before ShowModal so the click is handled inside the modal loop.
    PostClick(ok->Handle());
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(otherEnabledDuringModal);
    EXPECT_TRUE(handlerRanFirst);
    EXPECT_TRUE(IsWindowEnabled(other.Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
    EXPECT_FALSE(dialog.Modal());
}

// The first WM_CLOSE is refused by the close query and the second allowed; a modal form closed
// this way reports mrCancel.
TEST_F(FormTest, TheCloseBoxOfAModalFormGivesCancelAfterTheCloseQuery) {
    ProbeForm dialog(nullptr);
    int asked = 0;
    dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    // The window must exist before messages can be posted to it.
    dialog.HandleNeeded();
    PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

// The OK handler throws, so the button's mrOk is not applied; the form stays open until the queued
// WM_CLOSE gives mrCancel, and the exception shows exactly one box.
TEST_F(FormTest, AnExceptionInTheOkHandlerKeepsTheModalFormOpen) {
    ProbeForm dialog(nullptr);
    auto* ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->SetModalResult(mrOk);
    ok->OnClick = [](TObject*) { throw Exception("Cannot save the options"); };
    PostClick(ok->Handle());
    PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"Cannot save the options");
}

TEST_F(FormTest, MessageBoxesAreAppModalAndCaptionedAsAsked) {
    ProbeForm other(nullptr);
    other.Show();
    bool enabledDuringBox = true;
    // Runs while the box is up, to record whether the other form was disabled then.
    onBox = [&] { enabledDuringBox = IsWindowEnabled(other.Handle()) != 0; };
    // The answer MessageBox is expected to return, checked next.
    answer = IDNO;
    EXPECT_EQ(Application().MessageBox("Save changes to a\xE9?", "Quillbox",
                                       MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    EXPECT_FALSE(enabledDuringBox);
    EXPECT_TRUE(IsWindowEnabled(other.Handle()));
    ASSERT_EQ(boxes.size(), 1u);
    // The narrow byte in the text is expected as the wide character written here, and the flags
    // pass through unchanged.
    EXPECT_EQ(boxes[0].Text, L"Save changes to a\u00E9?");
    EXPECT_EQ(boxes[0].Caption, L"Quillbox");
    EXPECT_EQ(boxes[0].Flags, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
}

namespace {

// Search state for EnumThreadWindows: the caption wanted, and the window found, left null when
// none matches.
struct SBoxSearch {
    const wchar_t* caption;
    HWND found;
};

// Stops the enumeration, by returning FALSE, at the first visible window of the dialog class with
// the wanted caption; text and class are cut to the buffer sizes, so a caption of 64 or more
// characters never matches.
BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<SBoxSearch*>(data);
    wchar_t text[64] = {}, kind[16] = {};
    GetWindowTextW(window, text, 64);
    GetClassNameW(window, kind, 16);
    if (IsWindowVisible(window) && std::wstring(kind) == L"#32770" &&
        std::wstring(text) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible message box of this thread captioned `caption`, or null.
HWND FindBox(const wchar_t* caption) {
    SBoxSearch search{caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Filled by AnswerBox from inside the box's loop and reset before each real box.
struct SBoxProbe {
    HWND owner = nullptr;
    bool seen = false;
};
SBoxProbe boxProbe;

// Runs inside the box's own loop: notes the box's owner and presses OK.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer may fire before the box exists, so a missing box only waits for the next tick.
    HWND box = FindBox(L"Owner probe");
    if (!box)
        return; // not up yet: the timer fires again
    // Killed before answering so the timer does not fire again while the box closes.
    KillTimer(nullptr, id);
    boxProbe.seen = true;
    // The owner the system gave the box, compared later with the window passed to MessageBox.
    boxProbe.owner = GetWindow(box, GW_OWNER);
    // Posting IDOK closes the box as if OK were pressed, so MessageBox returns IDOK.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

} // namespace

// A box for a given window is owned by it, not by whichever window is
// active; a handler that takes an owner is told it, and the default owner
// stays the active window.
TEST_F(FormTest, AMessageBoxIsOwnedByTheWindowItIsGiven) {
    ProbeForm first(nullptr), second(nullptr);
    second.Show();
    first.Show();
    SetActiveWindow(first.Handle());
    Pump();
    std::vector<HWND> owners;
    // The handler receives the owner each call chose: the given window, null, and with no owner
    // argument the active window.
    Application().SetMessageBoxHandler(
        [&](const std::wstring&, const std::wstring&, UINT, HWND owner) {
            owners.push_back(owner);
            return IDOK;
        });
    Application().MessageBox(L"For the second window", L"Quillbox", MB_OK, second.Handle());
    Application().MessageBox(L"For nobody", L"Quillbox", MB_OK, nullptr);
    // Read before the third call, which is expected to use it as owner.
    HWND active = GetActiveWindow();
    Application().MessageBox(L"For the active window", L"Quillbox", MB_OK);
    EXPECT_EQ((std::vector<HWND>{second.Handle(), nullptr, active}), owners);

    // A real box: the system's owner is the window given.
    Application().SetMessageBoxHandler(nullptr);
    boxProbe = SBoxProbe();
    UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerBox);
    int result = Application().MessageBox(L"Whose box?", L"Owner probe", MB_OK, second.Handle());
    KillTimer(nullptr, timer);
    EXPECT_EQ(IDOK, result);
    ASSERT_TRUE(boxProbe.seen);
    EXPECT_EQ(second.Handle(), boxProbe.owner);
    // The box disabled the other windows while it was up; both are enabled again after it.
    EXPECT_TRUE(IsWindowEnabled(first.Handle())) << "the other windows are enabled again";
    EXPECT_TRUE(IsWindowEnabled(second.Handle()));
}

// After a box the window the user came from is the active one again, with
// the focus on the control that had it: a real box owned by that window, a
// real box without an owner (the system activates nothing when it goes) and
// a box answered by the tests' handler (disabling the windows took the focus
// away).
TEST_F(FormTest, AfterABoxTheWindowTheUserCameFromHasTheFocusAgain) {
    ProbeForm form(nullptr);
    form.SetCaption("Came from");
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    first->SetBounds(10, 10, 100, 24);
    auto* second = new TEdit(&form);
    second->SetParent(&form);
    second->SetBounds(10, 40, 100, 24);
    if (!ShowAndFocus(&form, second))
        GTEST_SKIP() << "the display gives no focus";
    const struct {
        const char* name;
        bool real;
        bool owned;
    } cases[] = {
        {"answered by the handler", false, false},
        {"a real box owned by the window", true, true},
        {"a real box without an owner", true, false},
    };
    for (const auto& c : cases) {
        // Each case starts with the second edit focused, so the check after the box shows the
        // focus went back to that control and not just to the form's first one.
        ASSERT_TRUE(ShowAndFocus(&form, second)) << c.name;
        if (c.real) {
            Application().SetMessageBoxHandler(nullptr);
            boxProbe = SBoxProbe();
        }
        // Only real boxes need the timer; the handler answers the other case at once.
        UINT_PTR timer = c.real ? SetTimer(nullptr, 0, 20, AnswerBox) : 0;
        Application().MessageBox(L"Back to where I was?", L"Owner probe", MB_OK,
                                 c.owned ? form.Handle() : nullptr);
        if (timer)
            KillTimer(nullptr, timer);
        EXPECT_TRUE(!c.real || boxProbe.seen) << c.name;
        // Pumped so activation and focus messages sent as the box goes are handled before
        // checking.
        Pump();
        EXPECT_EQ(form.Handle(), GetActiveWindow()) << c.name;
        EXPECT_EQ(form.Handle(), GetForegroundWindow()) << c.name;
        EXPECT_EQ(second->Handle(), GetFocus()) << c.name;
    }
}

// SetClientSize must allow for the menu bar and the dialog border so the client area gets the size
// asked; poOwnerFormCenter then centres the dialog on its owner.
TEST_F(FormTest, ClientSizeIsKeptWithAMenuBarAndPlacementCentresOnTheOwner) {
    ProbeForm owner(nullptr);
    owner.SetPosition(poDesigned);
    owner.SetBounds(100, 120, ScaleX(500), ScaleY(400));
    owner.Show();
    ProbeForm dialog(&owner);
    auto* menu = new TMainMenu(&dialog);
    auto* file = new TMenuItem(&dialog);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    dialog.SetMenu(menu);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetClientSize(ScaleX(337), ScaleY(161));
    EXPECT_EQ(dialog.ClientWidth(), ScaleX(337));
    EXPECT_EQ(dialog.ClientHeight(), ScaleY(161));
    dialog.SetPosition(poOwnerFormCenter);
    dialog.Show();
    RECT o, d;
    GetWindowRect(owner.Handle(), &o);
    GetWindowRect(dialog.Handle(), &d);
    // Centres are compared within 1 pixel, since halving an odd width may round either way.
    EXPECT_NEAR((o.left + o.right) / 2, (d.left + d.right) / 2, 1);
    EXPECT_NEAR((o.top + o.bottom) / 2, (d.top + d.bottom) / 2, 1);
    // Owned by the owner form's window; forms without one by the
    // application window.
    EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), owner.Handle());
    EXPECT_EQ(GetWindow(owner.Handle(), GW_OWNER), Application().Handle());
}

// OnShow fires once though Show is called twice, and activation at least once; the narrow caption
// byte appears as a wide character in the window text while Caption() returns the narrow text
// unchanged.
TEST_F(FormTest, FormEventsShowActivateAndCaption) {
    ProbeForm form(nullptr);
    int shown = 0, activated = 0;
    form.OnShow = [&](TObject*) { ++shown; };
    form.OnActivate = [&](TObject*) { ++activated; };
    form.SetCaption("Untitled - Quillbox \x80");
    form.Show();
    form.Show();
    Pump();
    EXPECT_EQ(shown, 1);
    EXPECT_GE(activated, 1);
    wchar_t text[64];
    GetWindowTextW(form.Handle(), text, 64);
    EXPECT_EQ(std::wstring(text), L"Untitled - Quillbox \u20AC");
    EXPECT_EQ(form.Caption(), "Untitled - Quillbox \x80");
}

// The drop is posted as the shell would send it, with a name holding a space and non-ASCII
// characters, to check that wide names arrive intact and in order.
TEST_F(FormTest, DroppedFilesReachTheFormsOwnDispatch) {
    DropForm form(nullptr);
    form.HandleNeeded();
    // DragAcceptFiles sets WS_EX_ACCEPTFILES, which the next line checks.
    DragAcceptFiles(form.Handle(), TRUE);
    EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    PostMessageW(
        form.Handle(), WM_DROPFILES,
        reinterpret_cast<WPARAM>(MakeDrop({L"C:\\notes.txt", L"C:\\a b\\\u00E9t\u00E9.txt"})), 0);
    Pump();
    ASSERT_EQ(form.dropped.size(), 2u);
    EXPECT_EQ(form.dropped[0], L"C:\\notes.txt");
    EXPECT_EQ(form.dropped[1], L"C:\\a b\\\u00E9t\u00E9.txt");
}

// OnActivate and OnDeactivate fire only when the active state changes: the first FALSE fires
// nothing, so the application counts as inactive then; TRUE fires once, the repeat to the
// application window nothing, and the last FALSE once.
TEST_F(FormTest, ApplicationActivationEventsFireOnChangesOnly) {
    ProbeForm form(nullptr);
    form.HandleNeeded();
    int activated = 0, deactivated = 0;
    Application().OnActivate = [&](TObject*) { ++activated; };
    Application().OnDeactivate = [&](TObject*) { ++deactivated; };
    SendMessageW(form.Handle(), WM_ACTIVATEAPP, FALSE, 0);
    SendMessageW(form.Handle(), WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(Application().Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(activated, 1);
    SendMessageW(form.Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(deactivated, 1);
    EXPECT_FALSE(Application().Active());
    // Cleared because they capture this test's locals and the application object outlives the
    // test.
    Application().OnActivate = nullptr;
    Application().OnDeactivate = nullptr;
}
