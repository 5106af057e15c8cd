// The kit against a fake host: event dispatch, the save protocol, the error
// path, string ownership and background operations on a worker thread.
#include "FakeHost.h"
#include "TestPlugin.h"

#include "plugin-sdk/CPlugin.h"
#include "plugin-sdk/CSinkWrapper.h"
#include "plugin-sdk/Exports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

namespace {

// Both handles share the first field 7, so only their object ids (0 and 42) separate the plug-in
// from the document in CountCalls.
const SObjectHandle PluginHandle = {7, 0};
const SObjectHandle DocHandle = {7, 42};
// The only key most tests create; Key + 1 and Key + 5 are never created and stand for unknown
// keys.
const uint32_t Key = 1001;

// Narrows each wide unit to char for gtest failure messages only.
std::string N(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class KitTest : public ::testing::Test {
protected:
    FakeHost host;
    long liveAtStart = 0;

    // The script is reset before the live count is taken, so leftovers from an earlier test don't
    // shift the baseline; ASSERT stops the test at once if initialisation left no manager.
    void SetUp() override {
        Script().Reset();
        liveAtStart = QPlugin::CObject::LiveCount();
        PluginInitialise(&host.table, PluginHandle);
        ASSERT_NE(QPlugin::GetPluginManager(), nullptr);
    }

    // Closes only when the test has not already done so, then checks that every wrapper, document,
    // handler and operation is gone and that each host string was freed exactly once.
    void TearDown() override {
        if (QPlugin::GetPluginManager())
            PluginClose();
        EXPECT_EQ(QPlugin::CObject::LiveCount(), liveAtStart) << "wrappers left behind";
        EXPECT_EQ(Script().documentsAlive.load(), 0);
        EXPECT_EQ(Script().handlersAlive.load(), 0);
        EXPECT_EQ(Script().operationsAlive.load(), 0);
        EXPECT_TRUE(host.stringsOut.empty()) << "host strings not freed";
        EXPECT_EQ(host.badFrees, 0);
    }

    // Defaults to Key, so tests pass another key only to reach a missing table entry.
    void Event(uint32_t event, void* data, uint32_t key = Key) {
        PluginDocumentEvent(key, event, data);
    }
    void Click(const wchar_t* item) {
        // The length comes from wcslen, so the terminator is not part of the item name the
        // document sees.
        SPluginString name = {static_cast<uint32_t>(wcslen(item)), item};
        Event(deMenuItemClick, &name);
    }
};

// Events 9, 10 and 0xFFFFFFFF are ones the test document has no case for, so they must log nothing
// and raise nothing.
TEST_F(KitTest, EachEventReachesItsVirtualAndUnknownEventsDoNothing) {
    PluginDocumentCreate(Key, DocHandle);
    SPluginString item = {4, L"Item"};
    SCheckItemData check = {{5, L"Check"}, 1, {0, 0, 0}};
    SCheckItemData uncheck = {{5, L"Check"}, 0, {0, 0, 0}};
    SRadioItemData radio = {{3, L"Two"}, {3, L"One"}};
    struct Case {
        uint32_t event;
        void* data;
        const wchar_t* logged;
    } cases[] = {
        {deMenuCommand, nullptr, L"MenuCommand"},
        {deMenuItemClick, &item, L"MenuItemClick:Item"},
        {deCheckItemClick, &check, L"CheckItemClick:Check:1"},
        {deCheckItemClick, &uncheck, L"CheckItemClick:Check:0"},
        {deRadioItemClick, &radio, L"RadioItemClick:Two:One"},
        {deReload, nullptr, L"Reload"},
        {9, &item, nullptr},
        {10, nullptr, nullptr},
        {0xFFFFFFFFu, &item, nullptr},
    };
    for (const Case& c : cases) {
        // Reset per case, so each log holds only that case's entry.
        Script().Reset();
        Event(c.event, c.data);
        std::vector<std::wstring> expected;
        if (c.logged)
            expected.push_back(c.logged);
        EXPECT_EQ(Script().log, expected) << "event " << c.event;
    }
    EXPECT_TRUE(host.errors.empty());
    PluginDocumentDelete(Key);
}

TEST_F(KitTest, WrappersCallTheHostWithTheDocumentHandleAndFreeEveryString) {
    // The smiley is a surrogate pair, so reading it back checks that both units of a line come
    // through.
    host.lines = {L"alpha", L"", L"\U0001F600 smile"};
    PluginDocumentCreate(Key, DocHandle);
    Click(L"read-lines");
    std::vector<std::wstring> expected = {L"line:alpha", L"line:", L"line:\U0001F600 smile"};
    EXPECT_EQ(Script().log, expected);
    // One GetLine per line on the document's id, and each returned string freed once.
    EXPECT_EQ(host.CountCalls(pfGetLine, DocHandle.objectId), 3);
    EXPECT_EQ(host.CountCalls(pfFreeString), 3);

    Click(L"edit");
    std::vector<std::wstring> lines = {L"x", L"", L"new", L"", L"\U0001F600 smile"};
    EXPECT_EQ(host.lines, lines);
    // A depth of zero shows that BeginModify and EndModify stayed balanced.
    EXPECT_EQ(host.modifyDepth, 0);
    EXPECT_EQ(host.CountCalls(pfBeginModify, DocHandle.objectId), 1);
    EXPECT_TRUE(host.checks[L"Mark"]);
    EXPECT_EQ(host.boxes, std::vector<std::wstring>{L"Done"});
    PluginDocumentDelete(Key);
}

TEST_F(KitTest, ErrorsReachTheHostThroughPluginError) {
    PluginDocumentCreate(Key, DocHandle);
    struct Case {
        const wchar_t* item;
        const wchar_t* reported; // text given to PluginError, or null
        const wchar_t* raised;   // the host error leaving the export
    } cases[] = {
        {L"throw-cq-empty", L"", L""},
        {L"throw-cq", L"Charbackify failed", L"Charbackify failed"},
        {L"throw-tex", L"Thing::Do() - Broken 7", L"Thing::Do() - Broken 7"},
        // The host's own error passes back out untouched.
        {L"host-fail", nullptr, L"Fake::GetLine() - Invalid line"},
    };
    for (const Case& c : cases) {
        host.errors.clear();
        // The fake PluginError throws FakeHostError, so the raised text is what the export let
        // out; Click is wrapped so that an exception of another type still escapes.
        EXPECT_EQ(HostErrorOf([&] { Click(c.item); }), c.raised) << N(c.item);
        if (c.reported)
            EXPECT_EQ(host.errors, std::vector<std::wstring>{c.reported}) << N(c.item);
        else
            EXPECT_TRUE(host.errors.empty()) << N(c.item);
    }
    // Anything else leaves the export as it is.
    EXPECT_THROW(Click(L"throw-int"), int);
    PluginDocumentDelete(Key);
}

// Covers a duplicate key, a throwing CreateDocument and unknown keys for event and delete, each
// reaching the host as a host error.
TEST_F(KitTest, DocumentTableErrors) {
    PluginDocumentCreate(Key, DocHandle);
    long live = QPlugin::CObject::LiveCount();
    EXPECT_EQ(HostErrorOf([] { PluginDocumentCreate(Key, DocHandle); }),
              L"THashTable::Add() - Key already exists");
    // A refused duplicate must free the wrappers built for it and leave the first document in
    // place.
    EXPECT_EQ(QPlugin::CObject::LiveCount(), live) << "the refused entry's wrappers leak";
    EXPECT_EQ(Script().documentsAlive.load(), 1);

    Script().throwInCreate = true;
    EXPECT_EQ(HostErrorOf([] { PluginDocumentCreate(Key + 1, DocHandle); }), L"No document today");
    EXPECT_EQ(QPlugin::CObject::LiveCount(), live);

    // Events and deletes for a key never created fail in the table lookup, not inside a document.
    EXPECT_EQ(HostErrorOf([] { PluginDocumentEvent(Key + 1, deMenuCommand, nullptr); }),
              L"THashTable::operator []() - Key does not exist");
    EXPECT_EQ(HostErrorOf([] { PluginDocumentDelete(Key + 1); }),
              L"THashTable::operator []() - Key does not exist");
    PluginDocumentDelete(Key);
}

class KitSaveTest : public KitTest {
protected:
    // Registers source s and sink s + 100 with the fake host.
    SSaveProcessData Data(uint32_t index, uint32_t s) {
        // operator[] default-constructs the source and sink, so the fake host knows both ids
        // before any read or write.
        host.sources[s];
        host.sinks[s + 100];
        // For example, Data(1, 11) gives index 1, source {7, 11} and sink {7, 111}.
        return SSaveProcessData{index, {7, s}, {7, s + 100}};
    }
    uint32_t BeginSave(int handlers) {
        Script().handlersToAdd = handlers;
        // Starts at a value no test expects, so a result of 0 or 2 proves the kit wrote the count.
        uint32_t count = 0xDEAD;
        Event(deGetSaveHandlers, &count);
        return count;
    }
};

TEST_F(KitSaveTest, CountIsWrittenAndEventThreeFreesEverything) {
    PluginDocumentCreate(Key, DocHandle);
    EXPECT_EQ(BeginSave(0), 0u);
    EXPECT_EQ(BeginSave(2), 2u);
    EXPECT_EQ(Script().handlersAlive.load(), 2);
    // A second request while two handlers are held is refused, and the two it holds are kept.
    EXPECT_EQ(HostErrorOf([&] { BeginSave(1); }), L"Save handlers array not empty");
    EXPECT_EQ(Script().handlersAlive.load(), 2);

    // Index 1 first: only its reader and writer are built.
    SSaveProcessData second = Data(1, 11);
    // Only index 1 is processed, so source 10 is never read and sink 110 never appears: the kit
    // builds a reader and writer per index only when that index is used.
    host.sources[11].text = L"second";
    Event(deSaveProcess, &second);
    EXPECT_EQ(host.sinks[111].written, L"SECOND");
    EXPECT_GT(host.CountCalls(pfSourceReadData, 11), 0);
    EXPECT_EQ(host.CountCalls(pfSourceReadData, 10), 0);
    EXPECT_EQ(host.sinks.count(110), 0u);

    // With two handlers, index 2 is past the end.
    SSaveProcessData outOfRange = Data(2, 12);
    EXPECT_EQ(HostErrorOf([&] { Event(deSaveProcess, &outOfRange); }),
              L"CArrayIndex::Item() - Item index out of bounds");

    // deSaveFinished frees both handlers and the two wrappers made for index 1, hence live minus
    // 2.
    long live = QPlugin::CObject::LiveCount();
    Event(deSaveFinished, nullptr);
    EXPECT_EQ(Script().handlersAlive.load(), 0);
    EXPECT_EQ(QPlugin::CObject::LiveCount(), live - 2) << "source and sink wrappers of index 1";
    // A new save may begin.
    EXPECT_EQ(BeginSave(1), 1u);
    Event(deSaveFinished, nullptr);
    PluginDocumentDelete(Key);
}

TEST_F(KitSaveTest, HandlerResumesAfterFullAndAfterTheSourceRefills) {
    PluginDocumentCreate(Key, DocHandle);
    ASSERT_EQ(BeginSave(1), 1u);
    SSaveProcessData data = Data(0, 20);
    FakeSource& source = host.sources[20];
    FakeSink& sink = host.sinks[120];
    // A fixed seed keeps the input the same on every run.
    std::mt19937 random(5);
    std::wstring input;
    for (int i = 0; i < 30000; i++)
        input += static_cast<wchar_t>("abc \n\tXYZ"[random() % 9]);
    input += L"\U0001F600";
    // Only the first 20,000 units are there at first; 777-unit blocks and a 3,000-byte sink (1,500
    // units) make the handler stop and resume many times.
    source.text = input.substr(0, 20000);
    source.blockUnits = 777; // pairs may split across blocks
    sink.capacityBytes = 3000;
    int events = 0;
    std::wstring expected;
    for (wchar_t c : input)
        expected += (c >= 'a' && c <= 'z') ? static_cast<wchar_t>(c - 32) : c;
    // The cap of 1000 events ends the loop if the output stops growing.
    for (; events < 1000 && sink.written.size() < expected.size(); events++) {
        // Once the first part is used up, the rest of the input appears, as a save stream would
        // deliver it later.
        if (source.position == source.text.size() && source.text.size() < input.size())
            source.text = input; // the save stream delivers the rest later
        Event(deSaveProcess, &data);
        // Drain empties the sink between events, so each event may write up to 3,000 more bytes.
        sink.Drain();
    }
    EXPECT_EQ(sink.written, expected);
    // No write reached the sink after it answered full.
    EXPECT_EQ(sink.writesAfterFull, 0);
    // Writes are gathered: nowhere near one host call per character.
    EXPECT_LT(sink.writes, 20);
    Event(deSaveFinished, nullptr);
    PluginDocumentDelete(Key);
}

// The sink's capacity equals FlushBytes, so the one gathered host write is the one that answers
// full.
TEST_F(KitTest, GatheringSinkAnswersFullOnlyWhenTheHostDoes) {
    host.sinks[5].capacityBytes = QPlugin::CSinkWrapper::FlushBytes;
    QPlugin::CSinkWrapper sink(SObjectHandle{7, 5});
    wchar_t unit = L'a';
    uint32_t written = 0;
    bool full = false;
    while (!full) {
        // Each call passes one unit (2 bytes); the writes are gathered until FlushBytes, so the
        // host sees a single write.
        full = sink.WriteData(&unit, 2);
        written += 2;
        // Stops the loop if full never arrives before FlushBytes.
        ASSERT_LE(written, QPlugin::CSinkWrapper::FlushBytes);
    }
    EXPECT_EQ(written, QPlugin::CSinkWrapper::FlushBytes);
    EXPECT_EQ(host.sinks[5].writes, 1);
    // The full answer came from the gathered write itself, so Flush has nothing left to send and
    // sends no second write.
    EXPECT_FALSE(sink.Flush()) << "nothing pending after a full answer";
    EXPECT_EQ(host.sinks[5].writes, 1);
}

TEST_F(KitTest, BackgroundOperationRunsWithAsyncWrappersAndIsFreed) {
    host.lines = {L"one", L"two"};
    PluginDocumentCreate(Key, DocHandle);
    Click(L"start");
    ASSERT_EQ(host.startedOperations.size(), 1u);
    // The first field is the value the fake host recorded when the kit started the operation.
    SBackgroundOperationData data = {host.startedOperations[0], nullptr};
    // The event runs on its own thread, as an operation does, and the join waits for it to finish.
    std::thread([&] { Event(deBackgroundOperation, &data); }).join();
    EXPECT_EQ(Script().operationsAlive.load(), 0);

    // An operation that edits through Invoke, then fails.
    auto* op =
        new TestOperation([](HANDLE, QPlugin::CQBEditorAsync* e, QPlugin::CQBDocumentAsync* d) {
            e->BeginModify();
            d->InsertLine(0, tlib::TString(4, L"zero"));
            d->ReplaceLine(2, tlib::TString(3, L"TWO"));
            e->EndModify();
            throw QPlugin::CQException(L"Stopped halfway");
        });
    SBackgroundOperationData failing = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(op)),
                                        nullptr};
    std::wstring raised;
    std::thread([&] {
        raised = HostErrorOf([&] { Event(deBackgroundOperation, &failing); });
    }).join();
    // The kit reports the failure through PluginError inside Invoke, and the fake Invoke turns
    // that into "Invoke error".
    EXPECT_EQ(raised, L"Invoke error");
    EXPECT_EQ(host.errors, std::vector<std::wstring>{L"Stopped halfway"});
    // The failure is reported exactly once.
    EXPECT_EQ(host.CountCalls(pfPluginError), 1);
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"zero", L"one", L"TWO"}));
    EXPECT_EQ(Script().operationsAlive.load(), 0);

    // An unknown key frees the operation and reports through Invoke.
    auto* orphan = new TestOperation(
        [](HANDLE, QPlugin::CQBEditorAsync*, QPlugin::CQBDocumentAsync*) { FAIL(); });
    SBackgroundOperationData lost = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(orphan)),
                                     nullptr};
    std::thread([&] {
        raised = HostErrorOf([&] { Event(deBackgroundOperation, &lost, Key + 5); });
    }).join();
    EXPECT_EQ(raised, L"Invoke error");
    EXPECT_EQ(Script().operationsAlive.load(), 0);

    // A refused start frees the operation too.
    host.failStart = true;
    EXPECT_EQ(HostErrorOf([&] { Click(L"start"); }),
              L"Fake::StartBackgroundOperation() - Document is busy");
    EXPECT_EQ(Script().operationsAlive.load(), 0);
    PluginDocumentDelete(Key);
}

TEST_F(KitTest, DeleteDuringARunningOperationDefersTheFreeingToIt) {
    host.lines = {L"a"};
    PluginDocumentCreate(Key, DocHandle);
    long liveBefore = QPlugin::CObject::LiveCount();
    // Manual-reset events order the threads: the worker signals started, the main thread deletes
    // the document, then signals deleted.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE deleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<long> liveDuring{-1};
    auto* op =
        new TestOperation([&](HANDLE, QPlugin::CQBEditorAsync* e, QPlugin::CQBDocumentAsync* d) {
            SetEvent(started);
            // The timeout keeps a broken ordering from hanging the run.
            WaitForSingleObject(deleted, 10000);
            // The host deleted the document meanwhile; the wrappers still work.
            e->BeginModify();
            d->InsertLine(1, tlib::TString(1, L"b"));
            e->EndModify();
            // Taken while the operation still runs after the delete; matching liveBefore shows
            // nothing was freed under it.
            liveDuring = QPlugin::CObject::LiveCount();
        });
    SBackgroundOperationData data = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(op)),
                                     nullptr};
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        Event(deBackgroundOperation, &data);
    });
    ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    PluginDocumentDelete(Key);
    // The table no longer lists the document, but the object still exists.
    EXPECT_EQ(Script().documentsAlive.load(), 1) << "freed under the running operation";
    EXPECT_EQ(QPlugin::GetPluginManager()->GetDocumentCount(), 0);
    SetEvent(deleted);
    worker.join();
    EXPECT_EQ(liveDuring.load(), liveBefore);
    // Once the worker finishes, the live count drops by five and the document is freed on the
    // worker's thread.
    EXPECT_EQ(QPlugin::CObject::LiveCount(), liveBefore - 5);
    EXPECT_EQ(Script().documentsAlive.load(), 0);
    EXPECT_EQ(Script().documentDestroyedOn.load(), workerId);
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"a", L"b"}));
    CloseHandle(started);
    CloseHandle(deleted);
}

// An operation that fails after the host deleted its document: the kit must
// free the operation while the document and its wrappers still exist, as
// it does when the operation returns normally, so that the operation's own
// destructor may still use what it was given.
TEST_F(KitTest, AFailingOperationIsFreedBeforeTheDeletedDocument) {
    class RecordingOperation : public QPlugin::IBackgroundOperation {
    public:
        RecordingOperation(HANDLE started, HANDLE deleted, int* documentsAtDestruction)
            : started(started), deleted(deleted), documentsAtDestruction(documentsAtDestruction) {}
        // Copies documentsAlive into the test's int, so the test sees whether the document still
        // existed when the operation was destroyed.
        ~RecordingOperation() override { *documentsAtDestruction = Script().documentsAlive; }
        void Run(HANDLE, QPlugin::CQBEditorAsync*, QPlugin::CQBDocumentAsync*) override {
            SetEvent(started);
            WaitForSingleObject(deleted, 10000);
            throw QPlugin::CQException(L"Stopped after the delete");
        }

    private:
        HANDLE started;
        HANDLE deleted;
        int* documentsAtDestruction;
    };

    PluginDocumentCreate(Key, DocHandle);
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE deleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int documentsAtDestruction = -1;
    auto* op = new RecordingOperation(started, deleted, &documentsAtDestruction);
    SBackgroundOperationData data = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(op)),
                                     nullptr};
    std::wstring raised;
    std::thread worker([&] { raised = HostErrorOf([&] { Event(deBackgroundOperation, &data); }); });
    ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    PluginDocumentDelete(Key);
    SetEvent(deleted);
    worker.join();
    EXPECT_EQ(raised, L"Invoke error");
    // One means the operation was freed while its deleted document still existed.
    EXPECT_EQ(documentsAtDestruction, 1) << "the operation outlived its document";
    EXPECT_EQ(Script().documentsAlive.load(), 0);
    CloseHandle(started);
    CloseHandle(deleted);
}

// A box shown from an event runs a message loop in which the host may close
// the document and delete it: the document object and its wrappers must
// last until the event has returned.
TEST_F(KitTest, DeleteInsideAnEventsMessageLoopDefersTheFreeingToTheEvent) {
    host.lines = {L"a", L"b"};
    PluginDocumentCreate(Key, DocHandle);
    long liveBefore = QPlugin::CObject::LiveCount();
    // Clears itself first so a second box would not delete again, then deletes the document from
    // inside the box's loop.
    host.duringBox = [&] {
        host.duringBox = nullptr;
        PluginDocumentDelete(Key);
    };
    Click(L"box-then-read");
    // The log shows that, after the box, the document was still alive and its two lines readable
    // within the event.
    EXPECT_EQ(Script().log, std::vector<std::wstring>{L"after the box: 1 alive, 2 lines"});
    EXPECT_EQ(Script().documentsAlive.load(), 0);
    EXPECT_EQ(QPlugin::CObject::LiveCount(), liveBefore - 5);
    EXPECT_EQ(QPlugin::GetPluginManager()->GetDocumentCount(), 0);
}

TEST_F(KitTest, WorkerLookUpsWhileTheUserInterfaceThreadCreatesAndDeletes) {
    PluginDocumentCreate(Key, DocHandle);
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    // The worker keeps running operations on Key's document, so lookups of Key run while the main
    // thread grows and shrinks the table.
    std::thread worker([&] {
        while (!stop) {
            auto* op = new TestOperation(
                [&](HANDLE, QPlugin::CQBEditorAsync*, QPlugin::CQBDocumentAsync*) { runs++; });
            SBackgroundOperationData data = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(op)),
                                             nullptr};
            Event(deBackgroundOperation, &data);
        }
    });
    const unsigned seed = 20261212;
    std::mt19937 random(seed);
    for (int round = 0; round < 40; round++) {
        // Enough documents at once to make the table grow several times.
        int n = 200 + static_cast<int>(random() % 400);
        for (int i = 0; i < n; i++)
            PluginDocumentCreate(5000 + i, SObjectHandle{7, static_cast<uint32_t>(100 + i)});
        for (int i = n - 1; i >= 0; i--)
            PluginDocumentDelete(5000 + i);
    }
    stop = true;
    worker.join();
    // The seed is printed so a failing run can be repeated.
    EXPECT_GT(runs.load(), 0) << "seed " << seed;
    EXPECT_EQ(Script().documentsAlive.load(), 1) << "seed " << seed;
    // After every round only Key's document is left.
    EXPECT_EQ(QPlugin::GetPluginManager()->GetDocumentCount(), 1);
    PluginDocumentDelete(Key);
}

TEST_F(KitTest, CloseFreesThePluginAndEverythingItHolds) {
    PluginDocumentCreate(Key, DocHandle);
    PluginDocumentDelete(Key);
    PluginClose();
    EXPECT_EQ(QPlugin::GetPluginManager(), nullptr);
    // After PluginClose the exports raise a host error instead of reaching a freed manager.
    EXPECT_EQ(HostErrorOf([] { PluginDocumentCreate(Key, DocHandle); }),
              L"QPlugin::GetPluginManager() - Plug-in not initialised");
}

} // namespace
