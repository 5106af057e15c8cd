// The hostile plug-in's thread started through std::thread (plugins/Hostile.c,
// place "stdthread"): its start routine is the C runtime's, and it faults
// 200 ms later inside a runtime function (strlen of a bad pointer), with the
// plug-in's own code only on its stack.
#include <windows.h>

#include <cstring>
#include <thread>

extern "C" void HostileStdThread(void) {
    std::thread([] {
        Sleep(200);
        const char* volatile bad = reinterpret_cast<const char*>(16);
        size_t (*volatile length)(const char*) = &strlen;
        length(bad);
    }).detach();
}
