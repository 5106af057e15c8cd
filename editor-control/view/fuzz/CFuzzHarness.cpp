/*
 * Drives a JInkwell control hosted on a form, one fuzzer operation at a time, either as a call of
 * its exported API or as window messages, and reports a step's fault as a string that is empty
 * when none is found. Message boxes are caught by the handler the constructor installs and judged
 * after each step. Replays are kept repeatable: Pump drops system timers, the control gets the
 * harness's clock, search-worker reports can be held and reposted, and Start resets everything for
 * a fresh control. Apply runs an op and then Settle. Check compares text with lines, bounds the
 * cursor and view, round-trips undo and redo, and can compare pixels with a full repaint. With
 * trace set, each step appends the op and a state digest or its fault.
 */
#include "CFuzzHarness.h"

#include "ScreenGrab.h"

#include "base/TException.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CGdiCanvas.h"
#include "editor-control/view/CINKControl.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/CWindowLayout.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Bitmap.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace InkwellFuzz {

namespace {

// Built from an explicit length, so the text may hold any characters, terminators included.
tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.GetData() + s.length);
}

// Only shift, control and alt (generic and left) and the left button are overwritten; 0x80, the
// high bit, marks a key as down.
void SetKeys(int mods, bool leftButton) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = (mods & ModShift) ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = (mods & ModCtrl) ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = (mods & ModAlt) ? 0x80 : 0;
    state[VK_LBUTTON] = leftButton ? 0x80 : 0;
    SetKeyboardState(state);
}

// The system's own timers: the caret's blink among them.
constexpr UINT WmSysTimer = 0x0118;

// FNV-1a over count elements, for the trace.
template <typename T> std::uint32_t Hash(const T* p, size_t count) {
    // FNV-1a offset basis and prime; each element is folded in as one 32-bit value, so a UTF-16
    // unit or a pixel counts once, not byte by byte.
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i)
        h = (h ^ static_cast<std::uint32_t>(p[i])) * 16777619u;
    return h;
}

std::string Hex(std::uint32_t v) {
    // Eight hex digits and the terminator fit in the buffer.
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
    return buf;
}

// Cuts s at each U+0001 into exactly count strings: missing pieces come out empty and text past
// the count-th piece is dropped. "a\x01b" with count 3 gives "a", "b", "". A count of zero or less
// gives an empty vector.
std::vector<tlib::TString> SplitLines(const std::wstring& s, int count) {
    std::vector<tlib::TString> lines;
    size_t from = 0;
    for (int i = 0; i < count; ++i) {
        size_t at = s.find(L'\x0001', from);
        lines.push_back(
            T(s.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from)));
        from = at == std::wstring::npos ? s.size() : at + 1;
    }
    return lines;
}

// Only these two clipboard messages are tolerated by Apply and Check; any other box is a fault.
bool ExpectedBox(const std::wstring& text) {
    return text == L"Clipboard Error" || text == L"Not enough memory to perform copy operation.";
}

} // namespace

CFuzzHarness::CFuzzHarness() {
    // Answering IDOK at once keeps a box from blocking; its text is kept for the current step to
    // judge.
    fw::Application().SetMessageBoxHandler(
        [this](const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    form = new fw::TForm(nullptr);
    // The client area is fixed at FormWidth by FormHeight, which CheckPixels uses as the largest
    // size it compares.
    form->SetBounds(0, 0, FormWidth + 40, FormHeight + 60);
    form->SetClientSize(FormWidth, FormHeight);
    NewControl(600, 400);
    form->Show();
    // Creation and show messages are delivered before the window is brought forward and the
    // control takes focus.
    Pump();
    SetForegroundWindow(form->Handle());
    ink->SetFocus();
    Pump();
}

CFuzzHarness::~CFuzzHarness() {
    // Clears the key and button state that SetKeys may have left down.
    SetKeys(0, false);
    delete form;
    fw::Application().SetMessageBoxHandler(nullptr);
}

void CFuzzHarness::NewControl(int width, int height) {
    if (ink)
        ink->Free(); // the form forgets it
    // If building the new control throws, ink stays null rather than pointing at the freed one;
    // Pump checks ink for null.
    ink = nullptr;
    ink = new JInkwell(form);
    // The harness's clock, which only Start and Clock steps change.
    ink->SetInputEnvironment(&clock);
    ink->SetParent(form);
    ink->SetBounds(0, 0, width, height);
}

void CFuzzHarness::Start(const std::wstring& text, int width, int height) {
    if (startHook)
        startHook();
    // No key held or toggled, no mouse captured.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    ReleaseCapture();
    // What was queued or held for the old control goes with it.
    holdReports = false;
    heldReports.clear();
    NewControl(width, height);
    Pump();
    // Emptying the clipboard keeps a Paste in one run from seeing text copied in an earlier run.
    if (OpenClipboard(form->Handle())) {
        EmptyClipboard();
        CloseClipboard();
    }
    // Resetting the clock and the State seed makes a replay of the same ops give the same values.
    clock.now = 100000;
    stateSeed = 1;
    ink->SetBuffer(text.c_str(), static_cast<int>(text.size()));
    ink->ClearUndoBuffers();
    ink->SetFocus();
    // Boxes raised while loading the text and settling are dropped, not charged to the first op.
    Settle();
    boxes.clear();
}

// Delivers everything queued. Timers are the fuzzer's to send (Timer
// steps); the system's would make a replay depend on the wall clock, so
// the control's own WM_TIMER and the caret's blink are dropped. The bound
// only guards against a message that comes back for ever.
void CFuzzHarness::Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_TIMER || msg.message == WmSysTimer)
            continue;
        // While reports are held, WM_USER messages to the control are kept aside; HoldReports with
        // a zero argument reposts them in the order they came.
        if (holdReports && msg.message == WM_USER && ink && msg.hwnd == ink->Handle()) {
            heldReports.push_back(msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string CFuzzHarness::Settle(DWORD* waited) {
    Pump();
    // A search worker reports by posting to the window: wait for each, so
    // that its report lands after this step and not after a later one.
    Inkwell::CINKControl* c = ink->GetController();
    Inkwell::CTextSearch* search = c ? c->GetTextSearch() : nullptr;
    const DWORD started = GetTickCount();
    // Held reports: wait until every worker has ended (its report posted).
    auto waiting = [&] {
        return holdReports ? !search->AllWorkersEnded() : search->GetLiveWorkerCount() > 0;
    };
    DWORD inWait = 0;
    while (search && waiting()) {
        // A wall-clock limit of 30 s per Settle, counted from its start.
        if (GetTickCount() - started > 30000)
            return "a search worker never reported";
        const DWORD before = GetTickCount();
        // Waits up to 10 ms or until input arrives, then delivers what came.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        // The total time spent waiting goes back to Apply, which leaves it out of the slow-step
        // measure.
        inWait += GetTickCount() - before;
        Pump();
    }
    if (waited)
        *waited = inWait;
    Pump();
    return "";
}

std::wstring CFuzzHarness::Text() {
    const wchar_t* p = ink->GetText();
    return std::wstring(p, p + ink->GetTextSize());
}

SFuzzState CFuzzHarness::State() {
    SFuzzState s;
    s.lines = ink->GetNumLines();
    s.length = ink->GetTextLength();
    // A linear congruential step from a seed reset by Start, so the probed line depends only on
    // how many States came before. The modulus lines + 1 lets it pick the end line: with 3 lines,
    // index 0 to 3.
    stateSeed = stateSeed * 1103515245u + 12345u;
    // The end line (index lines) is always there, empty.
    s.lineLength = ink->GetLineLength(static_cast<int>((stateSeed >> 8) % (s.lines + 1)));
    Inkwell::CWindowLayout* layout = ink->GetController()->GetLayout();
    s.width = layout->GetClientWidth();
    s.height = layout->GetClientHeight();
    return s;
}

std::string CFuzzHarness::ApplyApi(const SFuzzOp& o) {
    using Inkwell::CTextLocation;
    // Snapshot used to check that a refused call left the text alone.
    const std::wstring before = Text();
    try {
        switch (o.op) {
        case EOp::Insert:
            ink->Insert(o.a, T(o.text));
            break;
        case EOp::InsertAt:
            ink->Insert(CTextLocation(o.a, o.b), T(o.text));
            break;
        case EOp::Remove:
            ink->Remove(o.a, o.b);
            break;
        case EOp::RemoveAt:
            ink->Remove(CTextLocation(o.a, o.b), CTextLocation(o.c, o.d));
            break;
        case EOp::RemoveLength:
            ink->RemoveLength(CTextLocation(o.a, o.b), o.c);
            break;
        case EOp::RemoveLengthAt:
            ink->RemoveLength(o.a, o.c);
            break;
        case EOp::Replace:
            ink->Replace(o.a, o.b, T(o.text));
            break;
        case EOp::ReplaceAt:
            ink->Replace(CTextLocation(o.a, o.b), CTextLocation(o.c, o.d), T(o.text));
            break;
        case EOp::ReplaceLength:
            ink->ReplaceLength(CTextLocation(o.a, o.b), o.c, T(o.text));
            break;
        case EOp::ReplaceLengthAt:
            ink->ReplaceLength(o.a, o.c, T(o.text));
            break;
        case EOp::InsertLine:
            ink->InsertLine(o.a, T(o.text));
            break;
        case EOp::InsertLines: {
            std::vector<tlib::TString> lines = SplitLines(o.text, o.c);
            // A null array when no lines were split, that is when o.c is zero or less.
            ink->InsertLines(o.a, lines.empty() ? nullptr : lines.data(), o.c);
            break;
        }
        case EOp::RemoveLine:
            ink->RemoveLine(o.a);
            break;
        case EOp::RemoveLines:
            ink->RemoveLines(o.a, o.b);
            break;
        case EOp::ReplaceLine:
            ink->ReplaceLine(o.a, T(o.text));
            break;
        case EOp::ReplaceLines: {
            std::vector<tlib::TString> lines = SplitLines(o.text, o.c);
            ink->ReplaceLines(o.a, o.b, lines.empty() ? nullptr : lines.data(), o.c);
            break;
        }
        case EOp::Write:
            ink->Write(T(o.text), o.b != 0);
            break;
        case EOp::BeginModify:
            ink->BeginModify();
            break;
        case EOp::EndModify:
            ink->EndModify();
            break;
        case EOp::SetBuffer:
            ink->SetBuffer(o.a < 0 ? o.text.c_str() : o.text.data(), o.a);
            break;
        case EOp::SetViewLine:
            ink->SetViewLine(o.a);
            break;
        case EOp::SetCursor:
            ink->SetCursorLocation(CTextLocation(o.a, o.b));
            break;
        case EOp::Undo:
            ink->Undo();
            break;
        case EOp::Redo:
            ink->Redo();
            break;
        case EOp::SelectAll:
            ink->SelectAll();
            break;
        case EOp::Cut:
            ink->Cut();
            break;
        case EOp::Copy:
            ink->CopySelection();
            break;
        case EOp::Paste:
            ink->Paste(o.a != 0);
            break;
        case EOp::RemoveSelected:
            ink->RemoveSelectedText();
            break;
        case EOp::ToggleSearch:
            ink->ToggleSearchMode();
            break;
        case EOp::ToggleGoto:
            ink->ToggleGotoLineMode();
            break;
        case EOp::SetBlocked:
            ink->SetBlocked(o.a != 0);
            break;
        case EOp::ClearUndo:
            ink->ClearUndoBuffers();
            break;
        case EOp::ResetChanged:
            ink->ResetChanged();
            break;
        case EOp::SetChanged:
            ink->SetChanged();
            break;
        default:
            // Reached by op values below Key that no case lists, since Apply sends only those
            // here.
            return "not an exported call";
        }
    } catch (const fw::Exception&) {
        // Refused with the library's error: nothing may have changed.
        if (o.op != EOp::SetBuffer && Text() != before)
            return "a refused call changed the text";
    } catch (const tlib::TException&) {
        // SetBuffer is exempt from the unchanged-text rule, for both exception types.
        if (o.op != EOp::SetBuffer && Text() != before)
            return "a refused call changed the text";
    } catch (const std::exception& e) {
        // Any other standard exception is a fault in itself.
        return std::string("unexpected exception: ") + e.what();
    }
    return "";
}

void CFuzzHarness::ApplyMessage(const SFuzzOp& o) {
    HWND w = ink->Handle();
    switch (o.op) {
    case EOp::Key:
        // The modifiers in o.b go into the keyboard state before the key is posted; lParam 1 is a
        // repeat count of one.
        SetKeys(o.b, false);
        // As the message loop delivers a key: WM_KEYDOWN, then the
        // character TranslateMessage makes of it, if any.
        PostMessageW(w, WM_KEYDOWN, static_cast<WPARAM>(o.a), 1);
        {
            MSG msg;
            // Only key messages for this window are taken, so the WM_CHAR that TranslateMessage
            // posts is delivered within this step.
            while (PeekMessageW(&msg, w, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        break;
    case EOp::Char:
        SetKeys(o.b, false);
        // With alt held the character goes as WM_SYSCHAR with bit 29 (the context code) set; the
        // low 16 bits of o.c are the repeat count.
        SendMessageW(w, (o.b & ModAlt) ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(o.a),
                     static_cast<LPARAM>(o.c & 0xFFFF) | ((o.b & ModAlt) ? (1 << 29) : 0));
        break;
    case EOp::Mouse:
        // o.a is the mouse message, o.b and o.c the client coordinates, o.d the MK_ flags,
        // mirrored into the keyboard state so key-state queries agree with wParam.
        SetKeys((o.d & MK_SHIFT ? ModShift : 0) | (o.d & MK_CONTROL ? ModCtrl : 0),
                (o.d & MK_LBUTTON) != 0);
        SendMessageW(w, static_cast<UINT>(o.a), static_cast<WPARAM>(o.d), MAKELPARAM(o.b, o.c));
        break;
    case EOp::Wheel:
        // o.a is the wheel delta in the high word and o.b the key flags in the low word.
        SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(o.b, static_cast<WORD>(o.a)), 0);
        break;
    case EOp::Scroll:
        SendMessageW(w, o.a ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(o.b, o.c), 0);
        break;
    case EOp::Timer:
        // The only way WM_TIMER reaches the control, since Pump drops the system's.
        SendMessageW(w, WM_TIMER, static_cast<WPARAM>(o.a), 0);
        break;
    case EOp::Clock:
        clock.now += static_cast<DWORD>(o.a);
        break;
    case EOp::Size:
        ink->SetBounds(0, 0, o.a, o.b);
        break;
    case EOp::Focus:
        if (o.a)
            ink->SetFocus();
        else
            ::SetFocus(form->Handle());
        break;
    case EOp::HoldReports:
        // Reposted reports are delivered by the Settle that follows this op.
        holdReports = o.a != 0;
        if (!holdReports) {
            for (const MSG& held : heldReports)
                PostMessageW(held.hwnd, held.message, held.wParam, held.lParam);
            heldReports.clear();
        }
        break;
    default:
        break;
    }
    // Every message op ends with no key or button down.
    SetKeys(0, false);
}

std::string CFuzzHarness::Apply(const SFuzzOp& op) {
    std::string fault;
    // current points to the op only during the step, and stepHook brackets it even when an
    // exception was caught.
    current = &op;
    if (stepHook)
        stepHook(true);
    const DWORD started = GetTickCount();
    DWORD waited = 0;
    try {
        if (op.op == EOp::Check) {
            fault = Check();
        } else {
            // Ops below Key are API calls, the rest messages. Settle runs even after a fault, but
            // its own fault counts only when there is no earlier one.
            fault = op.op < EOp::Key ? ApplyApi(op) : (ApplyMessage(op), std::string());
            const std::string settled = Settle(&waited);
            if (fault.empty())
                fault = settled;
        }
    } catch (const std::exception& e) {
        fault = std::string("exception reached the fuzzer: ") + e.what();
    } catch (const tlib::TException&) {
        fault = "exception reached the fuzzer (tlib::TException)";
    }
    if (stepHook)
        stepHook(false);
    current = nullptr;
    // Time spent waiting for search workers is taken out; a slowLimit of 0 turns the measure off,
    // and Check steps are never slow faults.
    const DWORD took = GetTickCount() - started - waited;
    if (fault.empty() && op.op != EOp::Check && slowLimit != 0 && took > slowLimit)
        fault = "slow step: " + std::to_string(took) + " ms";
    // A second BeginModify is the host's mistake: reported, then refused.
    if (op.op == EOp::BeginModify && boxes.size() == 1 &&
        boxes[0] == L"CINKControl::BeginModifyBlock() - Modify block already open")
        boxes.clear();
    // The first unexpected box becomes the fault if there is none yet; all boxes are cleared
    // either way.
    for (const std::wstring& box : boxes)
        if (fault.empty() && !ExpectedBox(box))
            fault = "message box: " + std::string(box.begin(), box.end());
    boxes.clear();
    if (trace)
        trace->push_back(FormatFuzzOp(op) + " -> " +
                         (fault.empty() ? Digest() : "fault: " + fault));
    return fault;
}

std::string CFuzzHarness::Digest() {
    try {
        Inkwell::CINKControl* c = ink->GetController();
        Inkwell::CTextEditor* e = c->GetTextEditor();
        Inkwell::CWindowLayout* layout = c->GetLayout();
        Inkwell::CTextSearch* search = c->GetTextSearch();
        // Text hash over the UTF-16 units, then the cursor's line, index and x.
        std::string d = "text " + Hex(Hash(ink->GetText(), ink->GetTextSize())) + " lines " +
                        std::to_string(ink->GetNumLines());
        d += " cursor " + std::to_string(ink->GetCursorY()) + "," +
             std::to_string(ink->GetCursorIP()) + "," + std::to_string(ink->GetCursorX());
        // The selection's ends appear only when its state is 2.
        d += " selection " + std::to_string(e->GetSelState()) +
             (e->GetSelState() == 2
                  ? " " + std::to_string(e->GetSelFirstY()) + "," +
                        std::to_string(e->GetSelFirstIP()) + "-" +
                        std::to_string(e->GetSelLastY()) + "," + std::to_string(e->GetSelLastIP())
                  : std::string());
        d += " view " + std::to_string(e->GetViewX()) + "," + std::to_string(e->GetViewY());
        // Eight flags written as adjacent 0 or 1 digits, in this fixed order.
        d += " mode " + std::to_string(static_cast<int>(ink->GetEditMode())) + " flags " +
             std::to_string(ink->IsModifyBlock()) + std::to_string(e->GetOverwrite()) +
             std::to_string(e->GetBlocked()) + std::to_string(ink->GetCanUndo()) +
             std::to_string(ink->GetCanRedo()) + std::to_string(ink->GetChanged()) +
             std::to_string(ink->GetTextChanged()) + std::to_string(e->IsMarkOn());
        // Search details only while a search is started; a missing match shows as -1.
        if (search->IsStarted()) {
            const tlib::TString pattern = search->GetString();
            d += " search " + Hex(Hash(pattern.GetData(), pattern.length)) + " case " +
                 std::to_string(search->GetCaseSensitive()) + " found " +
                 std::to_string(search->GetMatchCount()) + "," +
                 std::to_string(search->IsFound() ? search->GetMatch() : -1);
        }
        d += " size " + std::to_string(layout->GetClientWidth()) + "x" +
             std::to_string(layout->GetClientHeight()) + " focus " +
             std::to_string(GetFocus() == ink->Handle()) + " held " +
             std::to_string(heldReports.size());
        return d;
    } catch (const fw::Exception& e) {
        return "no digest: " + e.Message();
    } catch (const tlib::TException&) {
        return "no digest";
    }
}

std::string CFuzzHarness::Check() {
    // Read once, so both pixel checks in this call follow the same setting.
    const bool pixels = checkPixels;
    try {
        // A modify block shows its changes when it ends.
        while (ink->IsModifyBlock())
            ink->EndModify();
        SetKeys(0, false);
        const std::wstring text = Text();
        const int lines = ink->GetNumLines();
        std::wstring joined;
        // Each line is followed by '\n', so lines "a" and "b" must equal the text "a\nb\n".
        for (int i = 0; i < lines; ++i)
            joined += W(ink->GetLine(i)) + L'\n';
        if (joined != text)
            return "the text differs from its lines joined";
        // The cursor may stand past its line's end (typed spaces there move
        // it without adding any), so its index may exceed the line's length.
        const int y = ink->GetCursorY(), ip = ink->GetCursorIP();
        // y may equal lines, the empty end line, and an index of -1 passes.
        if (y < 0 || y > lines || ip < -1 || ink->GetCursorX() < 0)
            return "cursor outside the text: line " + std::to_string(y) + " index " +
                   std::to_string(ip);
        const int view = ink->GetViewLine();
        if (view < 0 || view > lines)
            return "view line outside the text: " + std::to_string(view);
        if (pixels) {
            std::string p = CheckPixels();
            if (!p.empty())
                return p;
        }
        // Undo everything, redo everything: the same text again (in edit
        // mode, where Undo and Redo act).
        while (ink->IsModifyBlock())
            ink->EndModify();
        if (ink->GetEditMode() == Inkwell::INKEditMode_Search)
            ink->ToggleSearchMode();
        if (ink->GetEditMode() == Inkwell::INKEditMode_GotoLine)
            ink->ToggleGotoLineMode();
        // The blocked state is saved so that it can be put back after the round trip.
        const bool wasBlocked = ink->GetController()->GetTextEditor()->GetBlocked();
        ink->SetBlocked(false);
        // From the newest state (everything redone), all the way back and
        // forward again.
        const int limit = 5000;
        int guard = 0;
        // Redoing first makes now the newest text. Each loop stops after 4999 calls, and guard
        // then equals limit, which reads as never ending.
        while (ink->GetCanRedo() && ++guard < limit)
            ink->Redo();
        const std::wstring now = Text();
        guard = 0;
        while (ink->GetCanUndo() && ++guard < limit)
            ink->Undo();
        if (guard == limit)
            return "undo never ends";
        guard = 0;
        while (ink->GetCanRedo() && ++guard < limit)
            ink->Redo();
        if (guard == limit)
            return "redo never ends";
        if (Text() != now)
            return "undoing and redoing everything changed the text";
        ink->SetBlocked(wasBlocked);
        Pump();
        // Compared again, since undo and redo repaint.
        if (pixels) {
            std::string p = CheckPixels();
            if (!p.empty())
                return p + " (after undo and redo)";
        }
    } catch (const fw::Exception& e) {
        return "check failed: " + e.Message();
    } catch (const tlib::TException& e) {
        std::wstring m = e.GetMessage();
        return "check failed: " + std::string(m.begin(), m.end());
    } catch (const std::exception& e) {
        return std::string("check failed: ") + e.what();
    }
    // Boxes raised by the check itself; an unexpected one is a fault.
    for (const std::wstring& box : boxes)
        if (!ExpectedBox(box))
            return "message box: " + std::string(box.begin(), box.end());
    boxes.clear();
    return "";
}

std::string CFuzzHarness::CheckPixels() {
    Inkwell::CINKControl* c = ink->GetController();
    Inkwell::CWindowLayout* layout = c->GetLayout();
    const int width = layout->GetClientWidth(), height = layout->GetClientHeight();
    RECT client;
    GetClientRect(ink->Handle(), &client);
    // When the layout's size disagrees with the window's client area or exceeds the form's,
    // nothing is compared and no fault is returned.
    if (width <= 0 || height <= 0 || width != client.right || height != client.bottom ||
        width > FormWidth || height > FormHeight) {
        if (trace)
            trace->push_back("pixels not compared");
        return "";
    }
    ::UpdateWindow(ink->Handle());
    const bool caret = c->GetRenderer()->IsCaretShown();
    if (caret)
        ::HideCaret(ink->Handle());
    HDC windowDc = GetDC(ink->Handle());
    std::vector<std::uint32_t> shown = GrabPixels(windowDc, width, height);
    ReleaseDC(ink->Handle(), windowDc);
    if (caret)
        ::ShowCaret(ink->Handle());
    if (trace)
        trace->push_back("pixels " + Hex(Hash(shown.data(), shown.size())) + " " +
                         std::to_string(width) + "x" + std::to_string(height));

    // The reference is the whole layout painted afresh into an offscreen bitmap of the same size;
    // the paint rectangle's right and bottom bounds are inclusive.
    fw::TBitmap reference;
    reference.SetSize(width, height);
    Inkwell::CGdiCanvas referenceCanvas(reference.Canvas());
    layout->RedrawAll();
    layout->PaintTo(referenceCanvas, RectLib::CRect(0, 0, width - 1, height - 1));
    std::vector<std::uint32_t> expected = GrabPixels(reference.Canvas()->Handle(), width, height);
    int differences = 0, firstAt = -1;
    // All differing pixels are counted and the first kept in row-major order: with width 600,
    // firstAt 1205 is reported as 5,2.
    for (int i = 0; i < width * height; ++i)
        if (shown[i] != expected[i] && differences++ == 0)
            firstAt = i;
    if (differences == 0)
        return "";
    return "window differs from a full repaint: " + std::to_string(differences) +
           " pixels, first at " + std::to_string(firstAt % width) + "," +
           std::to_string(firstAt / width);
}

} // namespace InkwellFuzz
