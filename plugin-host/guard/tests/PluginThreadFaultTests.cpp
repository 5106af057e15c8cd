// Host faults outside any trap, with plug-ins loaded, on threads where an
// earlier plug-in call left its return addresses in the stack's memory: on a
// thread the host started with a start routine of its own, on the host's
// foreground thread after a plug-in's background operation, and on the
// user-interface thread. A later host function's uninitialised buffer lies
// over that memory. Each fault is the host's: the program ends, as it would
// without the guard, and no plug-in is blamed. (Threads a plug-in started
// are contained: OutsideFaultTest.) A stack overflow of the host's ends the
// program too, with the overflow's code, whatever ran before.
#include "PluginFaultFixture.h"

#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/guard/CPluginModules.h"
#include "plugin-host/guard/CThreadFaultFilter.h"

#include "tests/support/MessagePump.h"

#include <thread>

namespace {

const int kAccessViolation = static_cast<int>(0xC0000005);
// How a death test's child ends when the fault ended only its thread: with
// a plug-in blamed for it, or without.
const int kThreadEndedPluginBlamed = 2;
const int kThreadEndedAlone = 3;

// A host function with an uninitialised local buffer of 1 KiB (what earlier
// calls left in that memory stays there) that writes through a null pointer.
__attribute__((noinline)) void HostFunctionThatFaults() {
    volatile char buffer[1024];
    buffer[0] = 1;
    *static_cast<volatile int*>(nullptr) = buffer[0];
}

// Calls the plug-in's export once (it calls the test's hook, a host
// function, back and returns), then the faulting host function from the
// same frame: its buffer lies where the plug-in's frames were.
__attribute__((noinline)) void CallThePluginThenFault(void* pluginExport) {
    reinterpret_cast<void(__stdcall*)()>(pluginExport)();
    HostFunctionThatFaults();
}

DWORD WINAPI HostThread(void* pluginExport) {
    CallThePluginThenFault(pluginExport);
    return 0;
}

const int kStackOverflow = static_cast<int>(0xC00000FD);

// Host code that recurses without end, a kilobyte a level.
__attribute__((noinline, optimize("no-optimize-sibling-calls"))) int
HostRecursion(volatile char* up, unsigned depth) {
    volatile char frame[1024];
    frame[0] = up ? up[0] : 1;
    if (depth > 1000000000u)
        return frame[0];
    return HostRecursion(frame, depth + 1) + frame[1];
}

DWORD WINAPI HostThreadThatOverflows(void*) {
    HostRecursion(nullptr, 0);
    return 0;
}

// A window of the host's whose procedure overflows the stack at WM_APP.
LRESULT CALLBACK OverflowingHostWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        HostRecursion(nullptr, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Waits (without dispatching anything) until one of the plug-ins' libraries
// is marked faulted, or a few seconds went.
bool PluginBlamed(const std::vector<HMODULE>& modules) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20))
        for (HMODULE module : modules)
            if (CPluginModules::IsFaulted(module))
                return true;
    return false;
}

} // namespace

class HostThreadFaultTest : public PluginFaultTest {
public:
    void SetUp() override {
        PluginFaultTest::SetUp();
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        document = NewDocument(L"typed\n");
        hostile = StartHostile(L"hostile03");
        c03 = Plugin(*handler, L"c03");
        ASSERT_NE(nullptr, c03);
        // Both loaded and behaving.
        ASSERT_EQ(PLUGIN_DONE, hostile->MenuCommand(document));
        ASSERT_EQ(PLUGIN_DONE, c03->MenuCommand(document));
        pluginExport = reinterpret_cast<void*>(GetProcAddress(hostile->GetModule(), "PluginClose"));
        ASSERT_NE(nullptr, pluginExport);
    }
    // The child's end when the fault did not end it.
    [[noreturn]] void ExitAfterTheThreadEnded() {
        std::exit(PluginBlamed({hostile->GetModule(), c03->GetModule()}) ? kThreadEndedPluginBlamed
                                                                         : kThreadEndedAlone);
    }
    CDocument* document = nullptr;
    CPluginInstance* hostile = nullptr;
    CPluginInstance* c03 = nullptr;
    void* pluginExport = nullptr;
};

// A thread the host started (its start routine is the host's own) called
// into the plug-in once; then the host's own code faults there. Without that
// call the program ends too (PluginFaultTest's
// AFaultOnAThreadWithNoPluginCodeOnItsStackIsNotSwallowed).
TEST_F(HostThreadFaultTest, OnAThreadTheHostStartedTheProgramEnds) {
    EXPECT_EXIT(
        {
            HANDLE thread = CreateThread(nullptr, 0, &HostThread, pluginExport, 0, nullptr);
            WaitForSingleObject(thread, 10000);
            ExitAfterTheThreadEnded();
        },
        ::testing::ExitedWithCode(kAccessViolation), "");
}

// The host's foreground thread runs a plug-in's background operation (which
// calls the host back and returns), then the host's own code: a fault there
// ends the program and disables no plug-in.
TEST_F(HostThreadFaultTest, OnTheForegroundThreadAfterAnOperationTheProgramEnds) {
    hookScript = [](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        return 0;
    };
    const DWORD ui = GetCurrentThreadId();
    EXPECT_EXIT(
        {
            // The host's code on the worker once the operation returned: the
            // post of its end.
            access.beforePost = [ui](UINT message) {
                if (message == WM_PLUGIN_THREAD_DONE_MESSAGE && GetCurrentThreadId() != ui)
                    HostFunctionThatFaults();
            };
            c03->MenuCommand(document);
            // Nothing is dispatched meanwhile: a worker that ended there
            // would have left the host's lock held.
            ExitAfterTheThreadEnded();
        },
        ::testing::ExitedWithCode(kAccessViolation), "");
}

// The user-interface thread runs outside any trap between the guarded steps
// of its loop. A host fault there, with a plug-in's return address left on
// its stack, ends the program: that thread alone must never end. Here the
// user-interface thread is one the C runtime started (std::thread), whose
// stack the scan for plug-in code would otherwise serve.
TEST_F(HostThreadFaultTest, OnTheUserInterfaceThreadTheProgramEnds) {
    EXPECT_EXIT(
        {
            std::thread([this] {
                CThreadFaultFilter::Install(GetCurrentThreadId());
                CallThePluginThenFault(pluginExport);
            }).join();
            ExitAfterTheThreadEnded();
        },
        ::testing::ExitedWithCode(kAccessViolation), "");
}

// The host's own code overflows the stack: the program ends with the
// overflow's code, as with any fault of the host's, whatever ran before.
// Here a plug-in's fault was trapped and a thread of the program's ran and
// ended first: under Wine the unhandled-exception path has no stack left
// after an overflow and the thread then ended alone, so that the program
// ended with status 0, or lived on without its user-interface thread.
TEST_F(HostThreadFaultTest, AStackOverflowOfTheHostsEndsTheProgramWithItsCode) {
    struct SCase {
        const char* name;
        void (*overflow)(HostThreadFaultTest& test);
    };
    const SCase cases[] = {
        {"on the user-interface thread, outside any trap",
         [](HostThreadFaultTest&) { HostRecursion(nullptr, 0); }},
        {"in a guarded step of the loop, for a window of the host's",
         [](HostThreadFaultTest&) {
             HWND window = MakeTestWindow(&OverflowingHostWindow, L"QbOverflowingHostWindow", L"",
                                          WS_POPUP, 0, 0, 10, 10);
             PostMessageW(window, WM_APP, 0, 0);
             testsupport::Pump();
         }},
        {"on a thread the host started",
         [](HostThreadFaultTest& test) {
             HANDLE thread =
                 CreateThread(nullptr, 0, &HostThreadThatOverflows, nullptr, 0, nullptr);
             WaitForSingleObject(thread, 10000);
             test.ExitAfterTheThreadEnded();
         }},
    };
    for (const SCase& overflow : cases)
        EXPECT_EXIT(
            {
                {
                    CHostile fault("menu");
                    hostile->MenuCommand(document);
                }
                std::thread([] {}).join();
                overflow.overflow(*this);
                std::exit(0);
            },
            ::testing::ExitedWithCode(kStackOverflow), "")
            << overflow.name;
}

// The editor control starts its search workers with a start routine of its
// library's own: threads starting in the program's libraries are the host's
// as much as those starting in its executable.
TEST(HostThreads, ThreadsStartingInTheProgramsLibrariesAreTheHosts) {
    for (const char* name : {"Inkwell.dll", "Framework.dll"}) {
        SCOPED_TRACE(name);
        HMODULE module = GetModuleHandleA(name);
        ASSERT_NE(nullptr, module);
        EXPECT_TRUE(
            CThreadFaultFilter::IsHostThread(reinterpret_cast<const char*>(module) + 0x1000));
    }
    EXPECT_FALSE(CThreadFaultFilter::IsHostThread(
        reinterpret_cast<const char*>(GetModuleHandleW(L"kernel32.dll")) + 0x1000));
}
