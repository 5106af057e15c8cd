/*
 * Uses thread timers with no window. A static map from each timer id to its TTimer lets the shared
 * TimerProc find the object to call. Each change of Enabled or Interval kills the old timer and
 * starts a new one with a new id.
 */
#include "Timer.h"

#include "Application.h"
#include "Exception.h"

#include <unordered_map>

namespace fw {

namespace {

std::unordered_map<UINT_PTR, TTimer*>& Timers() {
    static std::unordered_map<UINT_PTR, TTimer*> map;
    return map;
}

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    Restart();
}

TTimer::~TTimer() {
    Stop();
}

void TTimer::SetEnabled(bool value) {
    enabled = value;
    Restart();
}

void TTimer::SetInterval(unsigned value) {
    interval = value;
    Restart();
}

void TTimer::Stop() {
    if (id) {
        KillTimer(nullptr, id);
        Timers().erase(id);
        id = 0;
    }
}

void TTimer::Restart() {
    Stop();
    // An interval of 0 counts as off.
    if (!enabled || interval == 0)
        return;
    id = SetTimer(nullptr, 0, interval, &TimerProc);
    if (!id)
        throw Exception("TTimer - SetTimer() failed");
    Timers()[id] = this;
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    Guarded([id]() -> LRESULT {
        auto& timers = Timers();
        auto it = timers.find(id);
        // An id that is missing from the map, as for a timer already stopped, is ignored.
        if (it != timers.end() && it->second->OnTimer)
            it->second->OnTimer(it->second);
        return 0;
    });
}

} // namespace fw
