// The listener against the fake file system: change records, empty reads,
// failures and completions arrive exactly when each test says.
#include "CFakeFileWatchSystem.h"
#include "app/filewatch/CErrorTextCopies.h"
#include "CTestWindow.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace {

using Records = std::vector<CFakeFileWatchSystem::Record>;

using testsupport::T;

// Builds an expected path list to compare with a recorder's paths.
std::vector<std::wstring> Paths(std::initializer_list<const wchar_t*> paths) {
    return std::vector<std::wstring>(paths.begin(), paths.end());
}

// Returns the TException text the call raised, or (no error); other exceptions pass through and
// fail the test.
std::wstring ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (tlib::TException& e) {
        return e.GetMessage();
    }
    return L"(no error)";
}

// The folder as the fake is addressed, whose key drops the trailing backslash; the U names are the
// upper-cased forms the callbacks receive.
const wchar_t Docs[] = L"C:\\Docs\\";
const wchar_t A[] = L"C:\\Docs\\a.txt";
const wchar_t B[] = L"C:\\Docs\\b.txt";
const wchar_t C[] = L"C:\\Docs\\c.txt";
const wchar_t UA[] = L"C:\\DOCS\\A.TXT";
const wchar_t UB[] = L"C:\\DOCS\\B.TXT";
const wchar_t UC[] = L"C:\\DOCS\\C.TXT";

// Each test gets a started listener wired to the window, so its posted messages are handled
// whenever the test pumps.
class FakeListenerTest : public ::testing::Test {
protected:
    CFakeFileWatchSystem fake;
    CTestWindow window;
    std::unique_ptr<CFileChangeListener> listener;
    CRecorder r1, r2;

    void SetUp() override {
        listener.reset(new CFileChangeListener(&fake, 300));
        window.listener = listener.get();
        listener->Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    }
    // The window's pointer is cleared before the listener dies, so no later message reaches it;
    // destroying the listener must leave the fake with no problem and every folder closed.
    void TearDown() override {
        window.listener = nullptr;
        listener.reset();
        EXPECT_EQ(L"", fake.Problems());
        EXPECT_EQ(0, fake.OpenFolders());
    }
    void Add(const wchar_t* path, CRecorder& recorder) {
        listener->AddListener(T(path), recorder.Callback());
    }
    void Remove(const wchar_t* path, CRecorder& recorder) {
        listener->RemoveListener(T(path), recorder.Callback());
    }
    // Each Deliver waits until the worker has taken the records and started its next read, so the
    // changes are queued by the time Modified returns.
    void Modified(const std::wstring& folder, std::initializer_list<const wchar_t*> names) {
        Records records;
        for (const wchar_t* name : names)
            records.push_back({FILE_ACTION_MODIFIED, name});
        ASSERT_TRUE(fake.Deliver(folder, records));
    }
};

// Three reads arrive before the single pump, so one dispatch carries them all. a.txt appears four
// times in three spellings, yet each callback gets UA once; removing b.txt counts as a change, and
// x.txt has no registration.
TEST_F(FakeListenerTest, BurstIsMergedIntoOneDispatchWithOneChangePerPathAndCallback) {
    Add(A, r1);
    Add(A, r2);
    Add(A, r2); // the same callback twice still gives one change
    Add(B, r1);
    ASSERT_TRUE(fake.Deliver(Docs, {{FILE_ACTION_MODIFIED, L"a.txt"},
                                    {FILE_ACTION_MODIFIED, L"a.txt"},
                                    {FILE_ACTION_ADDED, L"x.txt"}}));
    ASSERT_TRUE(fake.Deliver(
        Docs, {{FILE_ACTION_RENAMED_NEW_NAME, L"A.TXT"}, {FILE_ACTION_REMOVED, L"b.txt"}}));
    Modified(Docs, {L"a.Txt"});
    window.Pump();
    EXPECT_EQ(1, window.dispatches);
    EXPECT_EQ(Paths({UA, UB}), r1.paths);
    EXPECT_EQ(Paths({UA}), r2.paths);
    // r2 was added twice for A, and each Add takes its own Remove.
    Remove(A, r2);
    Remove(A, r2);
    Remove(A, r1);
    Remove(B, r1);
}

TEST_F(FakeListenerTest, NamesThatAreNotRegisteredQueueNothing) {
    Add(A, r1);
    Add(B, r2); // the sentinel
    std::wstring longName(5000, L'q');
    // Each name differs from a.txt: another name, a longer one, a subfolder path, an empty one and
    // one of 5000 units; b.txt comes last to show the records after them were still read.
    Modified(Docs, {L"x.txt", L"a.txt.bak", L"sub\\a.txt", L"", longName.c_str(), L"b.txt"});
    window.Pump();
    EXPECT_TRUE(r1.paths.empty());
    EXPECT_EQ(Paths({UB}), r2.paths);
    EXPECT_TRUE(window.workerErrors.empty());
    Remove(A, r1);
    Remove(B, r2);
}

TEST_F(FakeListenerTest, ChangesWhileSuspendedAreDroppedNotKept) {
    Add(A, r1);
    Add(B, r2);
    Modified(Docs, {L"a.txt"}); // queued before the suspension: still delivered
    // The next read is delivered while A is suspended and must be dropped; the pump then hands
    // over only the earlier change.
    listener->SuspendListener(T(A), r1.Callback());
    Modified(Docs, {L"a.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA}), r1.paths);
    // A change delivered while suspended is not kept for the resume: after the next pump r1 still
    // has only its first path.
    Modified(Docs, {L"a.txt"});
    listener->ResumeListener(T(A), r1.Callback());
    Modified(Docs, {L"b.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA}), r1.paths);
    EXPECT_EQ(Paths({UB}), r2.paths);
    // Once resumed, new changes reach r1 again.
    Modified(Docs, {L"a.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA, UA}), r1.paths);
    Remove(A, r1);
    Remove(B, r2);
}

TEST_F(FakeListenerTest, RemoveDiscardsQueuedChangesOfThePathForEveryCallback) {
    Add(A, r1);
    Add(A, r2);
    Add(B, r1);
    Modified(Docs, {L"a.txt", L"b.txt"});
    // Removing A for r2 while its change is queued drops the queued entry for r1 as well, although
    // r1 stays registered for A.
    Remove(A, r2);
    window.Pump();
    EXPECT_EQ(Paths({UB}), r1.paths);
    EXPECT_TRUE(r2.paths.empty());
    Remove(A, r1);
    Remove(B, r1);
}

TEST_F(FakeListenerTest, CallsThatMatchNoRegistrationFailAndChangeNothing) {
    // One folder with A suspended and B active for r1, so each refused call can be checked against
    // counts that must not move.
    Add(A, r1);
    listener->SuspendListener(T(A), r1.Callback());
    Add(B, r1);
    struct Case {
        const wchar_t* what;
        std::function<void()> call;
        const wchar_t* error;
    } cases[] = {
        {L"unknown folder", [&] { listener->RemoveListener(T(L"D:\\a.txt"), r1.Callback()); },
         L"Listener not found"},
        {L"unknown file", [&] { listener->SuspendListener(T(C), r1.Callback()); },
         L"Listener not found"},
        {L"other callback", [&] { listener->RemoveListener(T(A), r2.Callback()); },
         L"Listener not found"},
        {L"suspended twice", [&] { listener->SuspendListener(T(A), r1.Callback()); },
         L"Listener already suspended"},
        {L"resumed while active", [&] { listener->ResumeListener(T(B), r1.Callback()); },
         L"Listener not suspended"},
        {L"no file name", [&] { listener->AddListener(T(Docs), r1.Callback()); },
         L"Invalid file path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.error, ErrorOf(c.call));
        // The wait handle count is two plus one per watched folder, as other tests show with 2 for
        // none and 64 for 62.
        EXPECT_EQ(1, listener->GetDirectoryCount());
        EXPECT_EQ(3, listener->GetWaitHandleCount());
    }
    listener->ResumeListener(T(A), r1.Callback());
    Modified(Docs, {L"a.txt", L"b.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA, UB}), r1.paths);
    Remove(A, r1);
    Remove(B, r1);
}

// A read the listener cannot parse, or one reporting that the kernel lost changes, is expected to
// mark every active file of the folder as changed: A for r1 and C for r2, but not the suspended B.
TEST_F(FakeListenerTest, EmptyOrMalformedReadsChangeEveryActiveFileOfTheFolder) {
    std::vector<unsigned char> valid = CFakeFileWatchSystem::Encode({{FILE_ACTION_MODIFIED, L"x"}});
    std::vector<unsigned char> nameTooLong = valid;
    // Byte 8 is the low byte of the name length: 40 bytes of name in a 16-byte entry.
    nameTooLong[8] = 40;
    std::vector<unsigned char> nextPastEnd = CFakeFileWatchSystem::Encode({{1, L"x"}, {1, L"y"}});
    // Byte 0 is the first entry's next offset; 200 points past the 32 bytes of two 16-byte
    // entries.
    nextPastEnd[0] = 200;
    std::vector<unsigned char> misaligned = nextPastEnd;
    // An offset of 6 lies inside the buffer but is not a multiple of 4.
    misaligned[0] = 6;
    // 8 bytes cannot hold the 12-byte header.
    std::vector<unsigned char> cutHeader(valid.begin(), valid.begin() + 8);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        DWORD error;
    } cases[] = {
        {"no bytes", {}, 0},
        {"the kernel's buffer overflowed", {}, ERROR_NOTIFY_ENUM_DIR},
        {"a name past the end", nameTooLong, 0},
        {"a next record past the end", nextPastEnd, 0},
        {"a misaligned next record", misaligned, 0},
        {"a cut header", cutHeader, 0},
    };
    Add(A, r1);
    Add(B, r1);
    Add(C, r2);
    listener->SuspendListener(T(B), r1.Callback());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r1.paths.clear();
        r2.paths.clear();
        window.dispatches = 0;
        // Both calls wait until the worker has served the read, so a single pump sees the
        // dispatch.
        if (c.error)
            ASSERT_TRUE(fake.DeliverError(Docs, c.error));
        else
            ASSERT_TRUE(fake.DeliverBytes(Docs, c.bytes));
        window.Pump();
        EXPECT_EQ(1, window.dispatches);
        EXPECT_EQ(Paths({UA}), r1.paths);
        EXPECT_EQ(Paths({UC}), r2.paths);
        EXPECT_TRUE(window.workerErrors.empty());
    }
    Remove(A, r1);
    Remove(B, r1);
    Remove(C, r2);
}

TEST_F(FakeListenerTest, FilesOfOneFolderShareOneWatch) {
    Add(A, r1);
    // Another spelling of the same folder shares its watch: still one open folder and three wait
    // handles.
    Add(L"c:\\docs\\B.TXT", r2);
    EXPECT_EQ(1, fake.OpenFolders());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    Remove(A, r1);
    EXPECT_TRUE(fake.IsOpen(Docs));
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    Remove(B, r2);
    // Removing the folder's last file closes it and frees its wait handle.
    EXPECT_FALSE(fake.IsOpen(Docs));
    EXPECT_EQ(2, listener->GetWaitHandleCount());
    EXPECT_EQ(0, listener->GetDirectoryCount());
    Add(A, r1); // the folder is watched again from its next file
    Modified(Docs, {L"a.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA}), r1.paths);
    Remove(A, r1);
}

TEST_F(FakeListenerTest, FolderThatCannotBeWatchedIsRefusedAndNothingStays) {
    fake.RefuseOpen(L"C:\\Locked");
    fake.FailNextRead(L"C:\\NoRead");
    // A refused open and a failed first read both surface as exceptions from AddListener, and
    // neither leaves a folder, handle or registration behind.
    EXPECT_EQ(L"CreateFile() failed", ErrorOf([&] { Add(L"C:\\Locked\\a.txt", r1); }));
    EXPECT_EQ(L"ReadDirectoryChangesW() failed", ErrorOf([&] { Add(L"C:\\NoRead\\a.txt", r1); }));
    EXPECT_EQ(0, listener->GetDirectoryCount());
    EXPECT_EQ(2, listener->GetWaitHandleCount());
    EXPECT_EQ(0, fake.OpenFolders());
    EXPECT_EQ(L"Listener not found", ErrorOf([&] { Remove(L"C:\\NoRead\\a.txt", r1); }));
    Add(L"C:\\NoRead\\a.txt", r1); // the failure was once only
    Remove(L"C:\\NoRead\\a.txt", r1);
}

TEST_F(FakeListenerTest, AtMostSixtyTwoFoldersAndTheLastOneIsServed) {
    std::vector<std::wstring> paths;
    // Fills every folder slot; the handle count reaches 64, two more than the folders.
    for (int i = 0; i < CFileChangeListener::MaxDirectories; ++i) {
        paths.push_back(L"C:\\F" + std::to_wstring(i) + L"\\a.txt");
        Add(paths.back().c_str(), r1);
    }
    EXPECT_EQ(64, listener->GetWaitHandleCount());
    EXPECT_EQ(L"Too many folders are watched (at most 62)",
              ErrorOf([&] { Add(L"C:\\F62\\a.txt", r1); }));
    EXPECT_EQ(62, listener->GetDirectoryCount());
    EXPECT_EQ(62, fake.OpenFolders());
    Add(L"C:\\F61\\b.txt", r1); // a known folder still takes files
    // The fake's key ignores the missing trailing backslash, so this reaches the folder however
    // the listener spelled it.
    Modified(L"C:\\F61", {L"a.txt"});
    window.Pump();
    EXPECT_EQ(Paths({L"C:\\F61\\A.TXT"}), r1.paths);
    Remove(L"C:\\F61\\b.txt", r1);
    // Freeing one slot lets a new folder in.
    Remove(paths[0].c_str(), r1);
    Add(L"C:\\F62\\a.txt", r1);
    Remove(L"C:\\F62\\a.txt", r1);
    for (size_t i = 1; i < paths.size(); ++i)
        Remove(paths[i].c_str(), r1);
    EXPECT_TRUE(window.workerErrors.empty());
}

// How a folder's watch can fail on the worker.
enum class Failure { ResultFails, NextReadFails };

// Runs each failing-folder test twice, once per Failure.
class FailingFolderTest : public FakeListenerTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailingFolderTest, OnlyThatFolderStopsAndItsFilesAreReported) {
    const wchar_t* lostA = L"C:\\Lost\\a.txt";
    const wchar_t* lostB = L"C:\\Lost\\b.txt";
    Add(lostA, r1);
    Add(lostB, r1);
    listener->SuspendListener(T(lostB), r1.Callback());
    Add(A, r2);
    // Either the read completes with an error, or the records arrive and the worker's next read on
    // the folder is refused.
    if (GetParam() == Failure::ResultFails) {
        ASSERT_TRUE(fake.DeliverError(L"C:\\Lost", ERROR_ACCESS_DENIED));
    } else {
        fake.FailNextRead(L"C:\\Lost");
        // Deliver still returns true: the refused read is not counted, so its wait ends when the
        // folder is closed.
        ASSERT_TRUE(fake.Deliver(L"C:\\Lost", {{FILE_ACTION_MODIFIED, L"x"}}));
    }
    // The worker posts the error message, so the test pumps until it arrives instead of pumping
    // once.
    ASSERT_TRUE(window.PumpUntil([&] { return !window.workerErrors.empty(); }));
    ASSERT_EQ(1u, window.workerErrors.size());
    EXPECT_NE(std::wstring::npos, window.workerErrors[0].find(L"C:\\Lost\\"));
    // The lost folder's active file is reported as changed; the suspended b.txt is not.
    EXPECT_EQ(Paths({L"C:\\LOST\\A.TXT"}), r1.paths);
    EXPECT_FALSE(fake.IsOpen(L"C:\\Lost"));
    // Only Docs is still watched.
    EXPECT_EQ(3, listener->GetWaitHandleCount());

    Modified(Docs, {L"a.txt"}); // the other folder is still served
    window.Pump();
    EXPECT_EQ(Paths({UA}), r2.paths);

    // The registrations stay: they can be resumed, suspended and removed,
    // and a new file opens the folder again.
    listener->ResumeListener(T(lostB), r1.Callback());
    listener->SuspendListener(T(lostA), r1.Callback());
    Add(L"C:\\Lost\\c.txt", r2);
    EXPECT_EQ(4, listener->GetWaitHandleCount());
    // The reopened folder serves all three names: r2 gets c.txt and r1 the resumed b.txt, while
    // the newly suspended a.txt is dropped.
    Modified(L"C:\\Lost", {L"c.txt", L"b.txt", L"a.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UA, L"C:\\LOST\\C.TXT"}), r2.paths);
    EXPECT_EQ(Paths({L"C:\\LOST\\A.TXT", L"C:\\LOST\\B.TXT"}), r1.paths);
    Remove(lostA, r1);
    Remove(lostB, r1);
    Remove(L"C:\\Lost\\c.txt", r2);
    Remove(A, r2);
    // Reopening the folder raised no second error.
    EXPECT_EQ(1u, window.workerErrors.size());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingFolderTest,
                         ::testing::Values(Failure::ResultFails, Failure::NextReadFails));

TEST_F(FakeListenerTest, ThrowingCallbackNeitherStopsTheOthersNorHoldsTheLocks) {
    CRecorder thrower;
    thrower.throwText = true;
    // The thrower is registered for two files, so it throws twice in one dispatch.
    Add(A, thrower);
    Add(B, r1);
    Add(C, thrower);
    Modified(Docs, {L"a.txt", L"b.txt", L"c.txt"});
    window.Pump();
    // Both throwing calls were still made, and the callback between them was not skipped.
    EXPECT_EQ(Paths({UA, UC}), thrower.paths);
    EXPECT_EQ(Paths({UB}), r1.paths);
    // Shown once, after the queue lock was left.
    EXPECT_EQ(Paths({L"Invalid file change"}), window.dispatchErrors);
    listener->DispatchChanges(); // the delivered entries are gone
    EXPECT_EQ(2u, thrower.paths.size());
    {
        // The removals must not block on a lock left taken by the throws; if they do, the watchdog
        // ends the run.
        CWatchdog watchdog(10000);
        Remove(A, thrower);
        Remove(C, thrower);
    }
    Modified(Docs, {L"b.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UB, UB}), r1.paths);
    Remove(B, r1);
}

// A callback that calls back into the listener is refused instead of
// deadlocking against a worker that waits for the queue lock.
class CReentrantCallback {
public:
    CFileChangeListener* listener = nullptr;
    std::wstring error;
    void FileChanged(tlib::TString path) {
        try {
            listener->RemoveListener(path, {this, &CReentrantCallback::FileChanged});
        } catch (tlib::TException& e) {
            error = e.GetMessage();
        }
    }
};

// The callback's RemoveListener is expected to throw at once; if it blocks instead, the watchdog
// ends the run.
TEST_F(FakeListenerTest, CallbackCannotCallIntoTheListener) {
    CReentrantCallback reentrant;
    reentrant.listener = listener.get();
    CFileChangeListener::FileChangeCallback callback(&reentrant, &CReentrantCallback::FileChanged);
    listener->AddListener(T(A), callback);
    Modified(Docs, {L"a.txt"});
    {
        CWatchdog watchdog(10000);
        window.Pump();
    }
    EXPECT_EQ(L"The file-change listener cannot be called from a change callback", reentrant.error);
    listener->RemoveListener(T(A), callback);
}

TEST_F(FakeListenerTest, WorkerFaultWithTheQueueLockHeldEndsOnlyTheWorker) {
    Add(A, r1);
    Add(L"C:\\Other\\b.txt", r1);
    Modified(Docs, {L"a.txt"}); // queued, not yet dispatched
    // The worker's next result fetch on C:\Other throws bad_alloc, which the test expects to be
    // reported as Out of memory.
    fake.ThrowOnNextResult(L"C:\\Other");
    // No waiting: the worker ends after the throw, so there is no next read for Deliver to wait
    // for.
    ASSERT_TRUE(fake.DeliverNoWait(L"C:\\Other", {{FILE_ACTION_MODIFIED, L"b.txt"}}));
    ASSERT_TRUE(window.PumpUntil([&] { return !window.workerErrors.empty(); }));
    EXPECT_EQ(Paths({L"Out of memory"}), window.workerErrors);
    // The change queued earlier is still dispatched while the test pumps for the error.
    EXPECT_EQ(Paths({UA}), r1.paths);
    // From here on every call must return within the bound even though the worker has stopped.
    CWatchdog watchdog(10000);
    listener->DispatchChanges();
    Add(B, r2); // the operations still work without a worker
    listener->SuspendListener(T(B), r2.Callback());
    Remove(B, r2);
    Remove(A, r1);
    Remove(L"C:\\Other\\b.txt", r1);
    // Stop must also return when the worker has already ended.
    listener->Stop();
}

// Destroying a stopped listener that still has registrations closes every folder; the fake then
// shows nothing left open or unsettled.
TEST(FileChangeListenerLifecycle, StopWithoutStartTwiceAndDestroyWithRegistrations) {
    CFakeFileWatchSystem fake;
    CRecorder recorder;
    {
        CFileChangeListener listener(&fake, 300);
        listener.Stop(); // never started: nothing happens
        CTestWindow window;
        listener.Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
        EXPECT_EQ(L"Listener already started", ErrorOf([&] {
                      listener.Start(window.Handle(), CTestWindow::ChangedMessage,
                                     CTestWindow::ErrorMessage);
                  }));
        listener.AddListener(T(A), recorder.Callback());
        listener.AddListener(T(L"C:\\Other\\b.txt"), recorder.Callback());
        listener.Stop();
        listener.Stop();
        // Registrations made after a stop still change the containers.
        listener.AddListener(T(B), recorder.Callback());
        // A and B share Docs and b.txt is in Other: two folders.
        EXPECT_EQ(2, listener.GetDirectoryCount());
    }
    EXPECT_EQ(0, fake.OpenFolders());
    EXPECT_EQ(L"", fake.Problems());
}

// A folder whose every read completes at once must not keep the worker from serving the folder
// registered after it.
TEST_F(FakeListenerTest, BusyFolderDoesNotStarveTheFoldersAfterIt) {
    fake.SetBusy(L"C:\\Busy");
    Add(L"C:\\Busy\\x.txt", r1); // registered first: the lowest wait index
    Add(A, r2);
    Modified(Docs, {L"a.txt"});
    // Pumps until r2 is served, because the busy folder keeps completing on its own; r1's empty
    // reads are not checked.
    ASSERT_TRUE(window.PumpUntil([&] { return !r2.paths.empty(); }));
    EXPECT_EQ(Paths({UA}), r2.paths);
    Remove(A, r2);
    Remove(L"C:\\Busy\\x.txt", r1);
}

TEST_F(FakeListenerTest, StartedAgainAfterAStopEveryActiveFileCountsAsChanged) {
    Add(A, r1);
    Add(B, r2);
    listener->SuspendListener(T(B), r2.Callback());
    listener->Stop(); // the worker cancels its reads and waits for them
    // Every read the stop cancelled completed before its folder closed.
    EXPECT_EQ(L"", fake.Problems());
    listener->Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    // Changes made while nothing watched were missed: the active file is
    // reported at once, the suspended one is not.
    ASSERT_TRUE(window.PumpUntil([&] { return !r1.paths.empty(); }));
    EXPECT_EQ(Paths({UA}), r1.paths);
    listener->ResumeListener(T(B), r2.Callback());
    Modified(Docs, {L"b.txt"});
    window.Pump();
    EXPECT_EQ(Paths({UB}), r2.paths);
    Remove(A, r1);
    Remove(B, r2);
}

// A cancelled read that never completes must not hold RemoveListener forever: the call is expected
// to take at least 150 ms yet end well before 5 s, and the folder is gone afterwards.
TEST(FileChangeListenerLifecycle, CancelledReadThatNeverCompletesIsWaitedForBoundedly) {
    CFakeFileWatchSystem fake;
    fake.SetCancelCompletes(false);
    CTestWindow window;
    CRecorder recorder;
    CFileChangeListener listener(&fake, 200);
    window.listener = &listener;
    listener.Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    listener.AddListener(T(A), recorder.Callback());
    DWORD start = GetTickCount();
    listener.RemoveListener(T(A), recorder.Callback());
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(0, listener.GetDirectoryCount());
    EXPECT_EQ(2, listener.GetWaitHandleCount());
    // The folder comes back with a record of its own.
    listener.AddListener(T(A), recorder.Callback());
    // The old folder is closed, so the fake delivers to the new handle's read.
    ASSERT_TRUE(fake.Deliver(Docs, {{FILE_ACTION_MODIFIED, L"a.txt"}}));
    window.Pump();
    EXPECT_EQ(Paths({UA}), recorder.paths);
    // Turned back on so that the final removal's cancel completes.
    fake.SetCancelCompletes(true);
    listener.RemoveListener(T(A), recorder.Callback());
}

// DirectoryKey keeps everything up to the last backslash, or up to a drive colon, and FileKey
// keeps the rest; both are upper-cased.
TEST(FileChangeListenerKeys, FolderAndFileKeys) {
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* file;
    } cases[] = {
        {L"C:\\Docs\\a.txt", L"C:\\DOCS\\", L"A.TXT"},
        {L"c:\\docs\\SUB\\Mixed.Txt", L"C:\\DOCS\\SUB\\", L"MIXED.TXT"},
        {L"C:a.txt", L"C:", L"A.TXT"},
        {L"a.txt", L"", L"A.TXT"},
        {L"\\\\server\\share\\x.log", L"\\\\SERVER\\SHARE\\", L"X.LOG"},
        {L"C:\\Docs\\", L"C:\\DOCS\\", L""},
        {L"C:\\\u00e4\u00f6\\\u00fc.txt", L"C:\\\u00c4\u00d6\\", L"\u00dc.TXT"},
        // Surrogate pairs are two units: the keys cut at the separator's unit.
        {L"C:\\d\\\U0001F642.txt", L"C:\\D\\", L"\U0001F642.TXT"},
        {L"C:\\\U0001F642\\a.txt", L"C:\\\U0001F642\\", L"A.TXT"},
        {L"C:\\\U0001F642\U0001F642\\x\U0001F642y.txt", L"C:\\\U0001F642\U0001F642\\",
         L"X\U0001F642Y.TXT"},
        {L"", L"", L""},
    };
    // The trace prints the path, so a failing case can be identified.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_STREQ(c.directory, CFileChangeListener::DirectoryKey(T(c.path)).GetData());
        EXPECT_STREQ(c.file, CFileChangeListener::FileKey(T(c.path)).GetData());
    }
}

// Callbacks compare equal only when both the object and the member function match.
TEST(FileChangeListenerKeys, CallbacksAreEqualByObjectAndMethod) {
    struct Two {
        void F(tlib::TString) {}
        void G(const tlib::TString&) {}
    } x, y;
    CFileChangeListener::FileChangeCallback xf(&x, &Two::F), xg(&x, &Two::G), yf(&y, &Two::F);
    EXPECT_EQ(xf, CFileChangeListener::FileChangeCallback(&x, &Two::F));
    EXPECT_NE(xf, xg);
    EXPECT_NE(xf, yf);
}

TEST(FileChangeListenerKeys, OnlyErrorTextsTheWorkerPostedAreTakenAndEachOnce) {
    // Zero arguments yield an empty text.
    EXPECT_TRUE(CFileChangeListener::TakeErrorText(0, 0).IsEmpty());

    // Another program may post the error message with any wParam: an address
    // the listener never handed out is neither read nor freed.
    wchar_t forged[4] = {L'a', L'b', L'c', 0};
    EXPECT_TRUE(CFileChangeListener::TakeErrorText(reinterpret_cast<WPARAM>(forged), 3).IsEmpty());
    EXPECT_STREQ(L"abc", forged);

    // A text copied by CErrorTextCopies is taken exactly once; 15 is its length in characters.
    size_t length = 0;
    const wchar_t* copy = CErrorTextCopies::Make(L"Watching failed", &length);
    EXPECT_EQ(length, 15u);
    EXPECT_STREQ(L"Watching failed",
                 CFileChangeListener::TakeErrorText(reinterpret_cast<WPARAM>(copy), 15).GetData());
    // The same message again (the copy is gone by now) gives nothing.
    EXPECT_TRUE(CFileChangeListener::TakeErrorText(reinterpret_cast<WPARAM>(copy), 15).IsEmpty());
}

} // namespace
