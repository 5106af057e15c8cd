// The real control on a visible form, driven one fuzz step at a time and
// checked between batches.
//
// Apply sends a step: an exported call of JInkwell (a failure the library
// raises, fw::Exception or tlib::TException, is a refusal and must leave the
// text as it was) or a window message through SendMessageW with the
// modifier keys set in the thread's keyboard state. Check then tests what
// must always hold: the text equals its lines joined, the cursor and the
// view are inside the text, no message box has shown an internal error,
// undoing everything and redoing everything gives back the same text, and
// the window's pixels equal a full repaint of the same state.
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

    // A fresh episode: the text, an empty undo history, the size.
    void Start(const std::wstring& text, int width, int height);
    // Sends one step; answers a fault's description or "".
    std::string Apply(const SFuzzOp& op);
    // The invariants; answers the first broken one or "". pixels: compare
    // the window with a full repaint too.
    std::string Check(bool pixels);
    SFuzzState State();
    JInkwell& Control() { return *ink; }

    // Called with true before and false after every step (the watchdog's
    // heartbeat).
    std::function<void(bool)> stepHook;
    // Called when a fresh start begins (an episode, or a replay).
    std::function<void()> startHook;
    // The step being applied (or null while checking).
    const SFuzzOp* current = nullptr;
    // A step that takes longer than this many milliseconds is a fault (0:
    // no limit).
    DWORD slowLimit = 0;

private:
    std::string ApplyApi(const SFuzzOp& op);
    void ApplyMessage(const SFuzzOp& op);
    std::string CheckAll(bool pixels);
    std::string CheckPixels();
    std::wstring Text();

    fw::TForm* form = nullptr;
    JInkwell* ink = nullptr;
    CFuzzClock clock;
    std::vector<std::wstring> boxes;
    unsigned stateSeed = 1;
};

// Runs ops from a fresh start on h; answers the first fault with the index
// of its step ("step N: ..."), or "". checkEvery: steps between checks (the
// end is always checked).
std::string RunFuzzOps(CFuzzHarness& h, const std::vector<SFuzzOp>& ops, int checkEvery,
                       bool pixels, int* failedStep = nullptr);

// Draws and applies steps steps on a fresh start of h (the first steps set
// a text and a size), checking every checkEvery steps and at the end. The
// applied steps land in done; answers the first fault or "".
std::string RunFuzzEpisode(CFuzzHarness& h, std::mt19937& rng, int steps, int checkEvery,
                           bool pixels, std::vector<SFuzzOp>& done);

// Shrinks a failing sequence while it still fails (any fault) when replayed
// on h: drops chunks, then single steps, then simplifies texts.
std::vector<SFuzzOp> ShrinkFuzzOps(CFuzzHarness& h, std::vector<SFuzzOp> ops, bool pixels);

} // namespace InkwellFuzz
