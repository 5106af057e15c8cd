// Interface 0.3: background operations on a worker thread: the busy state,
// failures of the worker, thread creation, unloading while a worker runs, a
// host error beneath a frame without unwind information, and a modify block
// owned by an operation.
#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "base/TArray.h"

#include <algorithm>
#include <atomic>

// ---------------------------------------------------------------------------
// Background operations

TEST_F(InterfaceTest, BackgroundOperationKeepsTheWindowBusyUntilItEnds) {
    CDocument* document = NewDocument(L"a\n");
    // A manual-reset event that starts unset: once the test sets it, it stays set, so the worker's
    // wait returns whether the set comes before or after the worker reaches it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Atomic because the worker thread writes it and the main thread reads it only after the
    // operation has ended.
    std::atomic<bool> sawValue{false};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 42);
        if (IsEvent(call, deBackgroundOperation)) {
            auto* data = static_cast<SBackgroundOperationData*>(call.data);
            sawValue = data->value == 42;
            // The text reaches "1a\n" only while the main thread pumps in PumpUntil, so this
            // insert lands while the operation is still running.
            InvokeInsert(call, 0, L"1");
            // Stop sets the interrupt event; the operation ends on its own.
            WaitForSingleObject(data->interruptEvent, 10000);
            // Holds the worker until the main thread has checked the busy state and the first
            // insert. The second insert then goes in at index 0, ahead of "1", so "1a\n" becomes
            // "21a\n".
            WaitForSingleObject(release, 10000);
            InvokeInsert(call, 0, L"2");
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    // MenuCommand returns PLUGIN_DONE as soon as the operation has started. The worker is still
    // blocked, so the document stays busy under the plug-in's display name and one operation is
    // counted.
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(access.documents[document].busy);
    EXPECT_EQ("Test Plug-in", access.documents[document].busyName);
    EXPECT_EQ(1, Handler03().GetRunningOperations());
    ASSERT_TRUE(PumpUntil([&] { return Text(document) == L"1a\n"; }));
    // Stop twice: the event stays signalled.
    SetEvent(access.documents[document].interrupt);
    SetEvent(access.documents[document].interrupt);
    SetEvent(release);
    // Pumping lets the worker's second insert complete and lets the host see the thread end. The
    // count reaching zero is the signal that the busy state was cleared.
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_TRUE(sawValue);
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_EQ(L"21a\n", Text(document));
    // After a normal end the plug-in stays enabled and no error is recorded, unlike the failure
    // rows below.
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_TRUE(access.pluginErrors.empty());
    CloseHandle(release);
}

// One failure row: name becomes the test-case suffix, work runs on the worker inside
// deBackgroundOperation, and error is the expected lastCallError text, or nullptr when that text
// is not compared.
struct SWorkerFailure {
    const char* name;
    std::function<void(const SQbTestCall&)> work;
    const char* error;
};

class WorkerFailureTest : public InterfaceTest,
                          public ::testing::WithParamInterface<SWorkerFailure> {};

// Whatever goes wrong on the worker, exactly one plug-in error is recorded, the plug-in is
// disabled, any modify block is closed and the document stops being busy.
TEST_P(WorkerFailureTest, FailedOperationDisablesOnce) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            GetParam().work(call);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(1u, access.pluginErrors.size());
    EXPECT_FALSE(plugin->IsEnabled());
    // Covers the BlockLeftOpen row: a block opened on the worker does not outlive the operation.
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(access.documents[document].busy);
    // A null error skips the text check, so BlockLeftOpen is judged by its side effects only.
    if (GetParam().error) {
        EXPECT_EQ(GetParam().error, Handler03().lastCallError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workers, WorkerFailureTest,
    ::testing::Values(SWorkerFailure{"InvokePluginError",
                                     [](const SQbTestCall& call) {
                                         static const std::wstring text = L"worker says no";
                                         SPluginString message = S(text);
                                         call.functions->Invoke(pfPluginError, &message);
                                     },
                                     "Invoke error"},
                      SWorkerFailure{"BlockLeftOpen",
                                     [](const SQbTestCall& call) {
                                         // Opens a modify block and returns without ending it; the
                                         // host has to end it when the operation finishes.
                                         SBlockDocument block{call.handle};
                                         call.functions->Invoke(pfBeginModify, &block);
                                     },
                                     nullptr},
                      SWorkerFailure{
                          "DirectCallFromWorker",
                          [](const SQbTestCall& call) { call.functions->GetNumLines(call.handle); },
                          "Incorrect thread"},
                      SWorkerFailure{"TemporaryFileFromWorker",
                                     [](const SQbTestCall& call) {
                                         static const std::wstring extension = L"txt";
                                         call.functions->CreateTemporaryFileSink(call.handle,
                                                                                 S(extension));
                                     },
                                     "Incorrect thread"}),
    [](const ::testing::TestParamInfo<SWorkerFailure>& info) { return info.param.name; });

// failThreadCreation makes creating the worker thread fail. MenuCommand then reports
// PLUGIN_FAILED, and the busy state started for the operation is undone with the text unchanged
// and nothing counted as running.
TEST_F(InterfaceTest, ThreadCreationFailureEndsTheBusyState) {
    CDocument* document = NewDocument(L"a\n");
    Handler03().failThreadCreation = [] { return true; };
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CForegroundThread::CForegroundThread() - CreateThread() failed",
              Handler03().lastCallError);
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_FALSE(Editor(document)->GetTextChanged());
    EXPECT_EQ(0, Handler03().GetRunningOperations());
}

TEST_F(InterfaceTest, UnloadWaitsForTheWorker) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ScriptOperationWaitingFor(release);
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // The plug-in reads as disabled at once, while its unload waits for the running worker.
    SetEnabled(plugin, false);
    EXPECT_FALSE(plugin->IsEnabled());
    std::vector<std::string> log = Log("c03");
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "PluginClose"))
        << "no unload under a running operation";
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    log = Log("c03");
    // The last two entries are indexed below, so at least two must exist first.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("PluginDocumentDelete", log[log.size() - 2]);
    EXPECT_EQ("PluginClose", log.back());
    EXPECT_EQ(0, Handler03().GetInterfaceCount());
    CloseHandle(release);
}

// The plug-in here is the c03nounwind fixture. The host error raised inside GetNumLines on the
// worker is contained by CPluginCall: the call returns 0, the contained count rises by one, and
// the plug-in is disabled with a single error.
TEST_F(InterfaceTest, HostErrorOnAWorkerBeneathAFrameWithoutUnwindInformation) {
    CDocument* document = NewDocument(L"a\n");
    // Starts at -1 so that a 0 afterwards proves the call returned instead of never running.
    std::atomic<int> lines{-1};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            // A direct call from the worker: refused, recorded, zero result.
            lines = call.functions->GetNumLines(call.handle);
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03nounwind");
    // Read before the call, because the count is shared across tests and only the increase is
    // compared.
    int contained = CPluginCall::ContainedErrors();
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(0, lines.load());
    EXPECT_EQ(contained + 1, CPluginCall::ContainedErrors());
    EXPECT_EQ("Incorrect thread", Handler03().lastCallError);
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ(1u, access.pluginErrors.size());
}

// A block opened by a background operation belongs to it: another plug-in's
// save events leave it alone, and when the operation ends only the
// operation's plug-in is blamed.
TEST_F(InterfaceTest, ABlockOfAnOperationBlamesOnlyItsPlugin) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    hookScript = [&](const SQbTestCall& call) {
        // Copied into a std::string so == compares names by content, for whichever plug-in the
        // hook is running.
        std::string plugin = call.plugin;
        if (plugin == "cpp03" && IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (plugin == "cpp03" && IsEvent(call, deBackgroundOperation)) {
            SBlockDocument block{call.handle};
            call.functions->Invoke(pfBeginModify, &block);
            opened = true;
            WaitForSingleObject(release, 10000);
        }
        if (plugin == "c03" && IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        return 0;
    };
    Install(L"c03", L"c03");
    CPluginInstance* worker = Start(L"cpp03");
    CPluginInstance* saver = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, saver);
    ASSERT_EQ(PLUGIN_DONE, worker->MenuCommand(document));
    // Waits until the block is open on the worker, so the save below runs while the operation
    // holds it.
    ASSERT_TRUE(PumpUntil([&] { return opened.load(); }));
    tlib::TArray<ISaveHandler*> handlers;
    ASSERT_EQ(PLUGIN_DONE, saver->GetSaveHandlers(document, handlers));
    CBytesSource source(L"a\n");
    CBytesSink sink;
    // Process and End both fail while cpp03's block is open. Even so, c03 is not disabled and does
    // not close the block.
    EXPECT_FALSE(handlers[0]->Process(&source, &sink));
    EXPECT_FALSE(handlers[0]->End(false));
    delete handlers[0];
    EXPECT_TRUE(saver->IsEnabled());
    EXPECT_TRUE(Editor(document)->IsModifyBlock()) << "the operation's block stays open";
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    // The block still open when the operation ends is charged to cpp03 alone; c03 stays enabled.
    EXPECT_FALSE(worker->IsEnabled());
    EXPECT_TRUE(saver->IsEnabled());
    CloseHandle(release);
}
