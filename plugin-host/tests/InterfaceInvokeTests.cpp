// Interface 0.3: Invoke from workers: requests processed one at a time
// under stress with nested message loops, a second request not posted
// before the first is answered, requests held for a document in use, and
// waiting requests refused when their plug-in or the host goes.
#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "framework/Application.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>

namespace {

// The framework's message boxes answered by a script that pumps messages for
// a while before it answers: a nested modal loop, as a real box runs one.
class CScriptedBoxes {
public:
    explicit CScriptedBoxes(std::function<int()> script) {
        fw::Application().SetMessageBoxHandler(
            [script](const std::wstring&, const std::wstring&, UINT) { return script(); });
    }
    ~CScriptedBoxes() { fw::Application().SetMessageBoxHandler(nullptr); }
    CScriptedBoxes(const CScriptedBoxes&) = delete;
    CScriptedBoxes& operator=(const CScriptedBoxes&) = delete;
};

// Dispatches every message that arrives within `milliseconds`.
void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } while (GetTickCount() - start < milliseconds);
}

} // namespace

// Many operations invoke at once, with random counts, pauses and hostile
// indexes, while the user-interface thread pumps and now and then shows a
// box whose nested loop pumps too: sometimes a box inside a box, sometimes a
// box shown as a plug-in call on one of the documents would show it (that
// document's requests wait until the box is gone). No two requests may ever
// be processed at once, each completion is signalled once, and each
// document ends as a model built from the seed says.
TEST_F(InterfaceTest, ConcurrentInvokesAreSerialised) {
    const unsigned seed = static_cast<unsigned>(GetTickCount());
    SCOPED_TRACE("seed " + std::to_string(seed));
    const int documents = 8;
    std::vector<CDocument*> docs;
    std::map<uint32_t, int> countByKey;
    std::map<uint32_t, unsigned> seedByKey;
    std::mt19937 random(seed);
    for (int i = 0; i < documents; i++)
        docs.push_back(NewDocument(L"\n"));
    std::atomic<int> refused{0}, posted{0};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            std::mt19937 local(seedByKey[call.key]);
            for (int i = 0; i < countByKey[call.key]; i++) {
                if (local() % 5 == 0) {
                    // A hostile index, refused on the calling thread.
                    SBlockDocument block{call.handle};
                    try {
                        call.functions->Invoke(pfGetTextLength, &block);
                    } catch (...) {
                        refused++;
                    }
                }
                posted++;
                InvokeInsert(call, 0, std::wstring(1, wchar_t(L'a' + i % 26)));
                if (local() % 3 == 0)
                    Sleep(local() % 3);
            }
        }
        return 0;
    };

    // The boxes: each pumps 2 to 20 ms (the first at least 20), one in three
    // holds a document as a plug-in call on it would, one in four shows
    // another box from inside (two deep at most).
    int boxes = 0, depth = 0, heldDocuments = 0;
    int completedInBoxes = 0;
    CScriptedBoxes scripted([&] {
        boxes++;
        depth++;
        int completedBefore = Handler03().invokesCompleted.load();
        std::unique_ptr<CPluginCallGuard> use;
        CDocument* held = docs[random() % documents];
        // An outer box may already hold that document: its guard would refuse.
        if (random() % 3 == 0 && !CPluginCallGuard::IsDocumentInUse(held)) {
            use.reset(new CPluginCallGuard(nullptr, held));
            heldDocuments++;
        }
        PumpFor(boxes == 1 ? 20 + random() % 20 : 2 + random() % 18);
        if (depth < 2 && random() % 4 == 0)
            fw::Application().MessageBox(L"Inner", L"Quillbox", MB_OK);
        PumpFor(random() % 10);
        if (depth == 1) // an inner box's requests count once, in the outer one
            completedInBoxes += Handler03().invokesCompleted.load() - completedBefore;
        depth--;
        return IDOK;
    });

    CPluginInstance* plugin = Start(L"cpp03");
    int completedBefore = Handler03().invokesCompleted.load();
    // Three rounds of operations on the same documents; each round's letters
    // go in front of the last round's.
    std::map<uint32_t, std::wstring> model;
    for (int round = 0; round < 3; round++) {
        for (CDocument* document : docs) {
            uint32_t key = access.GetDocumentKey(document);
            countByKey[key] = 5 + static_cast<int>(random() % 20);
            seedByKey[key] = random();
            for (int i = 0; i < countByKey[key]; i++)
                model[key].insert(model[key].begin(), wchar_t(L'a' + i % 26));
        }
        for (CDocument* document : docs)
            ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        DWORD start = GetTickCount();
        bool first = true;
        while (Handler03().GetRunningOperations() > 0) {
            ASSERT_LT(GetTickCount() - start, 60000u) << "the operations did not end";
            if (first || random() % 2 == 0)
                fw::Application().MessageBox(L"Outer", L"Quillbox", MB_OK);
            first = false;
            PumpFor(random() % 5);
        }
    }
    EXPECT_EQ(0, Handler03().invokeOverlaps.load());
    EXPECT_EQ(posted.load(), Handler03().invokesCompleted.load() - completedBefore)
        << "one completion per request";
    EXPECT_EQ(0, Handler03().GetHeldInvokes());
    EXPECT_GT(refused.load(), 0);
    EXPECT_GT(boxes, 0);
    EXPECT_GT(completedInBoxes, 0) << "requests were processed inside the boxes' loops";
    for (CDocument* document : docs) {
        uint32_t key = access.GetDocumentKey(document);
        EXPECT_EQ(model[key] + L"\n", Text(document)) << "document " << key;
    }
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_TRUE(access.pluginErrors.empty());
    std::printf("stress: %d boxes, %d holding a document, %d of %d requests completed in boxes\n",
                boxes, heldDocuments, completedInBoxes, posted.load());
}

// A worker's Invoke for a document that a plug-in call on the stack is
// using waits until that use has ended, then runs.
TEST_F(InterfaceTest, InvokeForADocumentInUseIsHeld) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            InvokeInsert(call, 0, L"w");
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    {
        // As a click's call does while a box of the plug-in is up.
        CPluginCallGuard use(nullptr, document);
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetHeldInvokes() == 1; }));
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(L"a\n", Text(document)) << "held while the document is in use";
    }
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(L"wa\n", Text(document));
    EXPECT_TRUE(plugin->IsEnabled());
}

// Two workers invoke at once while the user-interface thread is not pumping:
// the second's request is not even posted until the first request has been
// processed and its worker released, so the first worker reads its own
// answer before anyone can post another request.
TEST_F(InterfaceTest, ASecondInvokeIsNotPostedUntilTheFirstHasCompleted) {
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    std::atomic<int> invoking{0};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            invoking++;
            InvokeInsert(call, 0, L"w");
        }
        return 0;
    };
    // The number of completed requests as each request is posted.
    std::mutex postsLock;
    std::vector<int> completedAtPost;
    CPluginInstance* plugin = Start(L"cpp03");
    const int completedBefore = Handler03().invokesCompleted.load();
    access.beforePost = [&](UINT message) {
        if (message != WM_PLUGIN_INVOKE_MESSAGE)
            return;
        std::lock_guard<std::mutex> lock(postsLock);
        completedAtPost.push_back(Handler03().invokesCompleted.load() - completedBefore);
    };
    auto posts = [&] {
        std::lock_guard<std::mutex> lock(postsLock);
        return completedAtPost.size();
    };
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(first));
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(second));
    // Both workers enter Invoke; nothing is processed while this thread
    // only sleeps, so a second post now would be one made too early.
    DWORD start = GetTickCount();
    while ((invoking.load() < 2 || posts() < 1) && GetTickCount() - start < 10000)
        Sleep(5);
    ASSERT_EQ(2, invoking.load());
    start = GetTickCount();
    while (posts() < 2 && GetTickCount() - start < 300)
        Sleep(5);
    EXPECT_EQ(1u, posts()) << "only the first request may be posted";
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    access.beforePost = nullptr;
    ASSERT_EQ(2u, completedAtPost.size());
    EXPECT_EQ(0, completedAtPost[0]);
    EXPECT_EQ(1, completedAtPost[1]) << "the second request was posted before the first completed";
    EXPECT_EQ(L"wa\n", Text(first));
    EXPECT_EQ(L"wb\n", Text(second));
    EXPECT_TRUE(plugin->IsEnabled());
}

// A worker's request that is waiting (held for a document in use, or still
// in the queue) is answered with a refusal when the plug-in its handle names
// goes, or when the whole host goes: the worker never waits for ever.
struct SWaitingInvokeCase {
    const char* name;
    bool held;       // the document is in use by a call on the stack
    bool pluginGoes; // only the plug-in named by the handle is unloaded
};

class WaitingInvokeTest : public InterfaceTest,
                          public ::testing::WithParamInterface<SWaitingInvokeCase> {};

TEST_P(WaitingInvokeTest, IsRefusedWhenItsPluginOrTheHostGoes) {
    const SWaitingInvokeCase& c = GetParam();
    CDocument* worked = NewDocument(L"a\n");
    CDocument* named = NewDocument(L"b\n");
    // The handle the worker writes through: its own plug-in's, or (when
    // only that plug-in is to go) another plug-in's document object.
    SObjectHandle target{~0u, ~0u};
    const uint32_t namedKey = access.GetDocumentKey(named);
    const uint32_t workedKey = access.GetDocumentKey(worked);
    std::atomic<bool> invoking{false}, refused{false}, returned{false};
    hookScript = [&](const SQbTestCall& call) {
        std::string plugin = call.plugin;
        if (IsEvent(call, deMenuCommand) && call.key == namedKey)
            target = call.handle;
        if (plugin == "cpp03" && IsEvent(call, deMenuCommand) && call.key == workedKey)
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            SBlockIndexText block{target, 0, S(L"w")};
            invoking = true;
            try {
                call.functions->Invoke(pfInsert, &block);
            } catch (...) {
                refused = true;
            }
            returned = true;
        }
        return 0;
    };
    Install(L"c03", L"c03");
    CPluginInstance* worker = Start(L"cpp03");
    CPluginInstance* other = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(PLUGIN_DONE, (c.pluginGoes ? other : worker)->MenuCommand(named));
    ASSERT_NE(~0u, target.objectId);
    auto waitFor = [](const std::atomic<bool>& flag) {
        DWORD start = GetTickCount();
        while (!flag.load() && GetTickCount() - start < 3000)
            Sleep(5);
        return flag.load();
    };
    std::unique_ptr<CPluginCallGuard> use;
    if (c.held)
        use.reset(new CPluginCallGuard(nullptr, named));
    ASSERT_EQ(PLUGIN_DONE, worker->MenuCommand(worked));
    if (c.held) {
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetHeldInvokes() == 1; }));
    } else {
        ASSERT_TRUE(waitFor(invoking)); // posted; this thread does not pump
    }
    Sleep(50);
    EXPECT_FALSE(returned.load()) << "the request waits";
    if (c.pluginGoes)
        SetEnabled(other, false);
    else
        EndHost();
    EXPECT_TRUE(waitFor(returned)) << "the worker still waits";
    EXPECT_TRUE(refused.load());
    use.reset();
    if (handler) {
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    }
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(L"b\n", Text(named)) << "nothing ran for the refused request";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitingInvokeTest,
    ::testing::Values(SWaitingInvokeCase{"HeldWhenThePluginGoes", true, true},
                      SWaitingInvokeCase{"HeldWhenTheHostGoes", true, false},
                      SWaitingInvokeCase{"QueuedWhenTheHostGoes", false, false}),
    [](const ::testing::TestParamInfo<SWaitingInvokeCase>& info) { return info.param.name; });

// The message window can be reached from outside: a request message whose
// record is not one a worker is waiting on (forged, or left in the queue by
// a host that went) is ignored, whatever its address.
TEST_F(InterfaceTest, ARequestMessageWithoutAWaitingWorkerIsIgnored) {
    CDocument* document = NewDocument(L"a\n");
    Start(L"cpp03");
    std::vector<unsigned char> garbage(64, 0xCC);
    for (LPARAM record : {LPARAM(0), LPARAM(0x10), reinterpret_cast<LPARAM>(garbage.data())})
        EXPECT_TRUE(Handler03().HandleMessage(WM_PLUGIN_INVOKE_MESSAGE, pfInsert, record));
    EXPECT_EQ(0, Handler03().invokesCompleted.load());
    EXPECT_EQ(0, Handler03().GetHeldInvokes());
    EXPECT_EQ(L"a\n", Text(document));
}

// The message window can be reached from outside: a finish message that
// names no running worker of this host is ignored, and the operation that
// does run still ends when its own worker finishes.
TEST_F(InterfaceTest, AFinishMessageWithoutARunningWorkerIsIgnored) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ScriptOperationWaitingFor(release);
    CPluginInstance* plugin = Start(L"cpp03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(1, Handler03().GetRunningOperations());
    std::vector<unsigned char> garbage(64, 0xCC);
    for (LPARAM record : {LPARAM(0), LPARAM(0x10), reinterpret_cast<LPARAM>(garbage.data())})
        EXPECT_TRUE(Handler03().HandleMessage(WM_PLUGIN_THREAD_DONE_MESSAGE, 0, record));
    EXPECT_EQ(1, Handler03().GetRunningOperations());
    SetEvent(release);
    EXPECT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_TRUE(plugin->IsEnabled());
    CloseHandle(release);
}

// A worker that hands Invoke a block it cannot read (a wild or freed
// pointer) fails its own call; the user-interface thread never reads it.
TEST_F(InterfaceTest, AnUnreadableBlockFailsOnTheWorker) {
    CDocument* document = NewDocument(L"a\n");
    // Freed, but kept reserved: nothing the test starts (a thread's stack)
    // can be placed there meanwhile and make it readable again.
    void* freed = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    VirtualFree(freed, 4096, MEM_DECOMMIT);
    std::vector<std::pair<uint32_t, void*>> calls = {
        {pfInsert, reinterpret_cast<void*>(0x10)}, {pfBeginModify, freed}, {pfPluginError, freed}};
    std::atomic<int> refused{0};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            for (auto& c : calls) {
                try {
                    call.functions->Invoke(c.first, c.second);
                } catch (...) {
                    refused++;
                }
            }
            InvokeInsert(call, 0, L"w");
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    int completedBefore = Handler03().invokesCompleted.load();
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(3, refused.load());
    EXPECT_EQ(1, Handler03().invokesCompleted.load() - completedBefore) << "only the good one";
    EXPECT_EQ(L"wa\n", Text(document));
    VirtualFree(freed, 0, MEM_RELEASE);
}

// A worker's block freed between its check and its copy (another thread of
// the plug-in frees it) faults on the worker: that plug-in's call fails,
// and no lock of the host is left held, so another plug-in's worker still
// invokes.
TEST_F(InterfaceTest, ABlockFreedAsItIsReadFailsItsCallAndHoldsNoLock) {
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    hookScript = [&](const SQbTestCall& call) {
        std::string plugin = call.plugin;
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (plugin == "cpp03" && IsEvent(call, deBackgroundOperation)) {
            void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            static const std::wstring text = L"w";
            *static_cast<SBlockIndexText*>(page) = SBlockIndexText{call.handle, 0, S(text)};
            call.functions->Invoke(pfInsert, page);
        }
        if (plugin == "c03" && IsEvent(call, deBackgroundOperation))
            InvokeInsert(call, 0, L"c");
        return 0;
    };
    CPluginInterfaceHandler_0_3::blockChecked = [](void* block) {
        VirtualFree(block, 0, MEM_RELEASE);
    };
    Install(L"c03", L"c03");
    CPluginInstance* freeing = Start(L"cpp03");
    CPluginInstance* other = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(PLUGIN_DONE, freeing->MenuCommand(first));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    CPluginInterfaceHandler_0_3::blockChecked = nullptr;
    EXPECT_EQ(std::vector<CPluginInstance*>{freeing}, access.pluginErrors);
    EXPECT_TRUE(freeing->HasFaulted());
    ASSERT_EQ(PLUGIN_DONE, other->MenuCommand(second));
    EXPECT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }))
        << "the other worker waits for a lock the fault left held";
    EXPECT_EQ(L"cb\n", Text(second));
    EXPECT_EQ(L"a\n", Text(first));
    EXPECT_TRUE(other->IsEnabled());
}
