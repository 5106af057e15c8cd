// Interface 0.3: workers that race the end of the host. A worker never reads
// the host outside the state lock (the host may go on the user-interface
// thread at any moment), never gets the host object handed to it, and a
// worker still running when the host goes is deleted, with its handles,
// when it ends. The fixture gives the host's memory back to the system when
// it goes, so a late read faults on the worker and shows.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CForegroundThread.h"

#include "framework/Exception.h"

#include <atomic>
#include <thread>

namespace {

// Waits up to `milliseconds` for `done`, without pumping messages.
bool WaitFor(const std::function<bool()>& done, DWORD milliseconds = 5000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > milliseconds)
            return false;
        Sleep(5);
    }
    return true;
}

} // namespace

// The host object is for the user-interface thread, which is the one that
// ends it: another thread asking for it is refused.
TEST_F(InterfaceTest, TheHostIsNotHandedToAnotherThread) {
    std::string error = "(handed out)";
    std::thread([&] {
        try {
            CPluginInterfaceHandler_0_3::Instance();
        } catch (const fw::Exception& e) {
            error = e.Message();
        }
    }).join();
    EXPECT_EQ("CPluginInterfaceHandler_0_3::Instance() - Incorrect thread", error);
    EXPECT_EQ(&Handler03(), &CPluginInterfaceHandler_0_3::Instance());
}

// A worker enters Invoke, and the host goes before Invoke has looked at
// anything: the request is refused on the worker ("Invoke error"), which
// reads nothing of the gone host.
TEST_F(InterfaceTest, AWorkerInvokingAsTheHostGoesIsRefused) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hostGone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> refused{false}, returned{false};
    std::string error;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            try {
                InvokeInsert(call, 0, L"w");
            } catch (const fw::Exception& e) {
                error = e.Message();
                refused = true;
            }
            returned = true;
        }
        return 0;
    };
    DWORD uiThread = GetCurrentThreadId();
    CPluginInterfaceHandler_0_3::invokeBegins = [&] {
        if (GetCurrentThreadId() == uiThread)
            return;
        SetEvent(entered);
        WaitForSingleObject(hostGone, 5000);
    };
    CPluginInstance* plugin = Start(L"cpp03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 5000));
    EndHost();
    SetEvent(hostGone);
    EXPECT_TRUE(WaitFor([&] { return returned.load(); }))
        << "the worker faulted reading the gone host";
    EXPECT_TRUE(refused.load());
    EXPECT_EQ("Invoke error", error);
    CPluginInterfaceHandler_0_3::invokeBegins = nullptr;
    EXPECT_EQ(L"a\n", Text(document));
    CloseHandle(entered);
    CloseHandle(hostGone);
}

// The host goes while a worker still runs (its end not yet posted), or after
// the worker posted its end but before that message was handled: either way
// the worker's object, its thread handle and its interrupt event go when
// the worker has ended.
struct SHostEndCase {
    const char* name;
    bool endPosted;
};

class WorkerAtHostEndTest : public InterfaceTest,
                            public ::testing::WithParamInterface<SHostEndCase> {};

TEST_P(WorkerAtHostEndTest, TheWorkerIsDeletedWhenItEnds) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ScriptOperationWaitingFor(release);
    std::atomic<bool> posting{false};
    access.beforePost = [&](UINT message) {
        if (message == WM_PLUGIN_THREAD_DONE_MESSAGE)
            posting = true;
    };
    CPluginInstance* plugin = Start(L"c03");
    const int before = CForegroundThread::GetLiveCount();
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_EQ(before + 1, CForegroundThread::GetLiveCount());
    if (GetParam().endPosted) {
        SetEvent(release);
        // Posted and left in the queue: this thread does not pump.
        ASSERT_TRUE(WaitFor([&] { return posting.load(); }));
        Sleep(50);
    }
    EndHost();
    SetEvent(release);
    EXPECT_TRUE(WaitFor([&] { return CForegroundThread::GetLiveCount() == before; }))
        << "the worker is never deleted";
    access.beforePost = nullptr;
    CloseHandle(release);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerAtHostEndTest,
                         ::testing::Values(SHostEndCase{"StillRunning", false},
                                           SHostEndCase{"EndPosted", true}),
                         [](const ::testing::TestParamInfo<SHostEndCase>& info) {
                             return info.param.name;
                         });
