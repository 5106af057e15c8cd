#include "plugin-host/guard/CSubclassCover.h"

#include "plugin-host/guard/CFaultBlame.h"
#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/guard/CPluginModules.h"

#include "framework/Control.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kLayers = CSubclassCover::kLayers;

// The plug-in's procedure that each layer covers (none: the layer passes
// on), and how many layers the window has.
const wchar_t* const kProcedure[kLayers] = {L"QbPluginProcedure0", L"QbPluginProcedure1",
                                            L"QbPluginProcedure2", L"QbPluginProcedure3"};
constexpr wchar_t kDepth[] = L"QbPluginProcedureLayers";

// Windows that have layers (reading a window's properties costs a call into
// the system, which the windows without any skip).
std::vector<HWND> layered;

WNDPROC LayerProcedure(HWND window, int layer) {
    return reinterpret_cast<WNDPROC>(GetPropW(window, kProcedure[layer]));
}

void SetLayerProcedure(HWND window, int layer, WNDPROC procedure) {
    if (procedure)
        SetPropW(window, kProcedure[layer], reinterpret_cast<HANDLE>(procedure));
    else
        RemovePropW(window, kProcedure[layer]);
}

int Depth(HWND window) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(window, kDepth)));
}

// Keeps the lowest `depth` layers.
void SetDepth(HWND window, int depth) {
    for (int layer = depth; layer < kLayers; layer++)
        RemovePropW(window, kProcedure[layer]);
    if (depth) {
        SetPropW(window, kDepth, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(depth)));
        if (std::find(layered.begin(), layered.end(), window) == layered.end())
            layered.push_back(window);
    } else {
        RemovePropW(window, kDepth);
        layered.erase(std::remove(layered.begin(), layered.end(), window), layered.end());
    }
}

// The messages that layers have handed to their procedures, innermost last,
// each with the frame that handed it on. A fault that a trap further out
// answers abandons such frames without their end: an entry whose frame
// lies below the current one on the stack is gone.
struct SHanded {
    uintptr_t frame;
    HWND window;
    int layer;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
constexpr int kHandedMax = 64;
SHanded handed[kHandedMax];
int handedCount = 0;

void DropAbandoned(uintptr_t frame) {
    while (handedCount > 0 && handed[handedCount - 1].frame < frame)
        handedCount--;
}

// The layer (at `layer` or below) whose procedure handed this message back
// round to `layer`, or -1.
int CameBackFrom(int layer, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (handedCount == 0)
        return -1;
    const SHanded& last = handed[handedCount - 1];
    bool same = last.window == window && last.message == message && last.wParam == wParam &&
                last.lParam == lParam && last.layer <= layer;
    return same ? last.layer : -1;
}

struct SCall {
    WNDPROC procedure;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

void CallProcedure(void* argument) {
    auto* call = static_cast<SCall*>(argument);
    call->result =
        CallWindowProcW(call->procedure, call->window, call->message, call->wParam, call->lParam);
}

// The message at `layer` and, as far as it is passed on, below.
LRESULT CallLayers(int layer, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto frame = reinterpret_cast<uintptr_t>(&layer);
    DropAbandoned(frame);
    int from = CameBackFrom(layer, window, message, wParam, lParam);
    if (from >= 0) {
        // That layer's procedure hands on to this layer or one above: it was
        // put on again higher up since. Its layer passes on from now on, and
        // the message goes on under it (the layers between had it already).
        SetLayerProcedure(window, from, nullptr);
        layer = from - 1;
    }
    auto top = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    for (; layer >= 0; layer--) {
        WNDPROC procedure = LayerProcedure(window, layer);
        HMODULE module =
            procedure ? CPluginModules::Find(reinterpret_cast<const void*>(procedure)) : nullptr;
        // Skipped: a layer that passes on, a library faulted or gone, and a
        // procedure on top of the window (put on top again, it had the
        // message already).
        if (!module || CPluginModules::IsFaulted(module) || procedure == top)
            continue;
        const int mark = handedCount;
        if (handedCount < kHandedMax)
            handed[handedCount++] = SHanded{frame, window, layer, message, wParam, lParam};
        SCall call{procedure, window, message, wParam, lParam, 0};
        CFaultBlame::STag tag{CFaultBlame::STag::Call, module};
        CFaultTrap::SFault fault;
        bool faulted = CFaultTrap::Run(&CallProcedure, &call, fault, &tag);
        handedCount = mark;
        if (!faulted) {
            if (message == WM_NCDESTROY)
                SetDepth(window, 0);
            return call.result;
        }
        CPluginFaultGuard::Report(module);
    }
    LRESULT result = CallWindowProcW(&fw::TControl::MainWndProc, window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        SetDepth(window, 0);
    return result;
}

template <int Layer>
LRESULT CALLBACK CoverAt(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallLayers(Layer, window, message, wParam, lParam);
}

static_assert(kLayers == 4, "one cover procedure per layer");
const WNDPROC kCovers[kLayers] = {&CoverAt<0>, &CoverAt<1>, &CoverAt<2>, &CoverAt<3>};

} // namespace

void CSubclassCover::Cover(HWND window) {
    if (!window || !fw::TControl::FromHandle(window))
        return;
    auto top = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (top == &fw::TControl::MainWndProc) {
        if (std::find(layered.begin(), layered.end(), window) != layered.end())
            SetDepth(window, 0); // every layer was taken off
        return;
    }
    for (int layer = 0; layer < kLayers; layer++) {
        if (top == kCovers[layer]) {
            // The procedures over it put back what they had replaced.
            if (Depth(window) > layer + 1)
                SetDepth(window, layer + 1);
            return;
        }
    }
    if (!CPluginModules::Find(reinterpret_cast<const void*>(top)))
        return;
    const int depth = Depth(window);
    // Put on top again: what it hands on now goes to the cover that lay on
    // top, so the layer that covers it already passes on.
    for (int layer = 0; layer < depth; layer++)
        if (LayerProcedure(window, layer) == top)
            SetLayerProcedure(window, layer, nullptr);
    if (depth >= kLayers)
        return;
    SetLayerProcedure(window, depth, top);
    SetDepth(window, depth + 1);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kCovers[depth]));
}
