// The real control on a visible form, driven one fuzz step at a time and
// checked at the sequence's Check steps.
//
// Apply sends a step: an exported call of JInkwell (a failure the library
// raises, fw::Exception or tlib::TException, is a refusal and must leave the
// text as it was) or a window message through SendMessageW with the
// modifier keys set in the thread's keyboard state. A Check step tests what
// must always hold: the text equals its lines joined, the cursor and the
// view are inside the text, no message box has shown an internal error,
// undoing everything and redoing everything gives back the same text, and
// the window's pixels equal a full repaint of the same state.
//
// Replays. A sequence must do the same thing whenever it runs, whatever ran
// before it. So Start makes a new control (its modes, bars, search string,
// click and wheel memory, timers and caret go with the old one), zeroes the
// keyboard state, releases the mouse, empties the clipboard and the message
// queue and sets the input clock back; after every step the harness waits
// until the search workers have reported (or, while HoldReports keeps their
// reports back, have ended) and the queue is empty; and the
// system's timers (the caret's blink among them) are never dispatched, so
// nothing depends on the wall clock. The trace (see below) shows it: two
// runs of one sequence give the same lines.
//
// Every message box goes to a handler that records it; the clipboard's own
// failure boxes are expected, any other box from ordinary input is a fault.
#pragma once

#include "FuzzOp.h"

#include "editor-control/view/IInputEnvironment.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class JInkwell;
namespace fw {
class TForm;
}

namespace InkwellFuzz {

class CFuzzClock : public Inkwell::IInputEnvironment {
public:
    DWORD now = 100000;
    DWORD TickCount() override { return now; }
    UINT DoubleClickTime() override { return 500; }
    int DoubleClickWidth() override { return 4; }
    int DoubleClickHeight() override { return 4; }
    UINT WheelScrollLines() override { return 3; }
};

class CFuzzHarness {
public:
    // The largest client size whose pixels are compared (the form's).
    static constexpr int FormWidth = 1100;
    static constexpr int FormHeight = 900;

    CFuzzHarness();
    ~CFuzzHarness();
    CFuzzHarness(const CFuzzHarness&) = delete;
    CFuzzHarness& operator=(const CFuzzHarness&) = delete;

    // A fresh start (see above) with the text and the size.
    void Start(const std::wstring& text, int width, int height);
    // Sends one step (a Check step checks); answers a fault's description
    // or "".
    std::string Apply(const SFuzzOp& op);
    // What the generator needs to know. Its random line comes from a
    // generator of the harness that Start sets back.
    SFuzzState State();
    JInkwell& Control() { return *ink; }

    // Called with true before and false after every step (the watchdog's
    // heartbeat).
    std::function<void(bool)> stepHook;
    // Called when a fresh start begins (an episode, or a replay).
    std::function<void()> startHook;
    // The step being applied (null between steps).
    const SFuzzOp* current = nullptr;
    // A step that keeps the user-interface thread longer than this many
    // milliseconds is a fault (0: no limit). The wait for the search
    // workers is not counted: they run beside the window, which answers
    // the user meanwhile.
    DWORD slowLimit = 0;
    // Check steps compare the window with a full repaint.
    bool checkPixels = true;
    // When set, every step adds a line: a digest of what the control holds
    // after it (text, cursor, selection, view, modes, undo state, search
    // string, size, focus), and a check adds the digest of the window's
    // pixels it compared.
    std::vector<std::string>* trace = nullptr;

private:
    void NewControl(int width, int height);
    std::string ApplyApi(const SFuzzOp& op);
    void ApplyMessage(const SFuzzOp& op);
    // Delivers what the step left queued and waits for the search
    // workers' reports; answers a fault or "". waited: the milliseconds
    // spent waiting for the workers.
    std::string Settle(DWORD* waited = nullptr);
    void Pump();
    std::string Check();
    std::string CheckPixels();
    std::wstring Text();
    std::string Digest();

    fw::TForm* form = nullptr;
    JInkwell* ink = nullptr;
    CFuzzClock clock;
    std::vector<std::wstring> boxes;
    unsigned stateSeed = 1;
    // Reports of search workers kept back (HoldReports).
    bool holdReports = false;
    std::vector<MSG> heldReports;
};

} // namespace InkwellFuzz
