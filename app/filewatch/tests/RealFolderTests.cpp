// The listener on real folders under Wine. A "nothing arrives" check always
// ends with a sentinel: a second registered file of the same folder written
// after the step under test. Its change arriving proves that the worker has
// processed every notice before it.
#include "CTestWindow.h"
#include "app/filewatch/CFileStamp.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

namespace {

using testsupport::T;
using testsupport::WriteBytes;

std::wstring Upper(const std::wstring& path) {
    return CFileChangeListener::UpperCase(T(path)).GetData();
}

class RealFolderTest : public ::testing::Test {
protected:
    testsupport::CTempFolder temp;
    // The test's folder, with a trailing backslash.
    std::wstring folder;
    CTestWindow window;
    std::unique_ptr<CFileChangeListener> listener;
    CRecorder recorder, sentinel;

    void SetUp() override {
        folder = temp.PathOf();
        listener.reset(new CFileChangeListener());
        window.listener = listener.get();
        listener->Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
        ASSERT_TRUE(WriteBytes(folder + L"a.txt", "a"));
        ASSERT_TRUE(WriteBytes(folder + L"s.txt", "s"));
        listener->AddListener(T(folder + L"s.txt"), sentinel.Callback());
    }
    void TearDown() override {
        window.listener = nullptr;
        listener.reset();
        window.Pump();
    }
    // Registers a new sentinel file, creates it and waits until its change
    // has been dispatched. A new name every time: a late notice of an
    // earlier sentinel cannot end the wait too early.
    void AwaitSentinel(const std::wstring& in = L"") {
        static int counter = 0;
        std::wstring path =
            (in.empty() ? folder : in) + L"sentinel" + std::to_wstring(++counter) + L".txt";
        listener->AddListener(T(path), sentinel.Callback());
        ASSERT_TRUE(WriteBytes(path, "sentinel"));
        bool arrived = window.PumpUntil([&] { return sentinel.Count(Upper(path)) > 0; });
        listener->RemoveListener(T(path), sentinel.Callback());
        ASSERT_TRUE(arrived) << "the sentinel's change never arrived";
    }
    size_t ChangesOfA() const { return recorder.Count(Upper(folder + L"a.txt")); }
};

TEST_F(RealFolderTest, WrittenFileIsReportedOnceForABurstAndNeighboursAreNot) {
    listener->AddListener(T(folder + L"a.txt"), recorder.Callback());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(WriteBytes(folder + L"a.txt", std::string(static_cast<size_t>(i + 1), 'x')));
    ASSERT_TRUE(WriteBytes(folder + L"neighbour.txt", "n"));
    Sleep(500); // let the burst's notices reach the queue before any dispatch
    AwaitSentinel();
    // Wine gives a varying number of notices per write, and a loaded
    // machine may deliver a late one after the first dispatch: a dispatch
    // never holds the file twice, and the twenty writes merge into a few.
    EXPECT_GE(ChangesOfA(), 1u);
    EXPECT_LE(ChangesOfA(), static_cast<size_t>(window.dispatches));
    EXPECT_LE(ChangesOfA(), 3u);
    EXPECT_EQ(ChangesOfA(), recorder.paths.size()); // the neighbour never
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
}

TEST_F(RealFolderTest, TwoFilesOfOneFolderShareOneWatch) {
    listener->AddListener(T(folder + L"a.txt"), recorder.Callback());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    ASSERT_TRUE(WriteBytes(folder + L"a.txt", "changed"));
    ASSERT_TRUE(window.PumpUntil([&] { return ChangesOfA() >= 1; }));
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    AwaitSentinel(); // the other file is still watched
    listener->RemoveListener(T(folder + L"s.txt"), sentinel.Callback());
    EXPECT_EQ(2, listener->GetWaitHandleCount());
    listener->AddListener(T(folder + L"s.txt"), sentinel.Callback());
}

TEST_F(RealFolderTest, LetterCaseOfThePathsDoesNotMatter) {
    std::wstring mixed = folder.substr(0, folder.size() - 1);
    for (wchar_t& c : mixed)
        c = static_cast<wchar_t>(towlower(c));
    listener->AddListener(T(mixed + L"\\A.Txt"), recorder.Callback());
    EXPECT_EQ(3, listener->GetWaitHandleCount()); // the same folder as the sentinel's
    ASSERT_TRUE(WriteBytes(folder + L"A.TXT", "changed"));
    AwaitSentinel();
    EXPECT_GE(ChangesOfA(), 1u);
    EXPECT_EQ(recorder.paths.size(), ChangesOfA());
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
}

// A folder and a file whose names hold surrogate pairs are watched like any
// other: the folder opened is the one named, unit for unit.
TEST_F(RealFolderTest, NamesOutsideTheBmpAreWatched) {
    const std::wstring smile = L"\U0001F642";
    const std::wstring sub = folder + smile + L"d" + smile + L"\\";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    const std::wstring file = sub + L"x" + smile + L".txt";
    ASSERT_TRUE(WriteBytes(file, "x"));
    listener->AddListener(T(file), recorder.Callback());
    EXPECT_EQ(4, listener->GetWaitHandleCount());
    ASSERT_TRUE(WriteBytes(file, "changed"));
    AwaitSentinel(sub);
    EXPECT_GE(recorder.Count(Upper(file)), 1u);
    EXPECT_EQ(recorder.paths.size(), recorder.Count(Upper(file)));
    listener->RemoveListener(T(file), recorder.Callback());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
}

TEST_F(RealFolderTest, DeleteRenameAwayAndRenameOntoEachReportTheFile) {
    struct Case {
        const char* what;
        std::function<bool(const std::wstring&)> act;
    } cases[] = {
        {"delete", [](const std::wstring& f) { return DeleteFileW((f + L"a.txt").c_str()) != 0; }},
        {"rename away",
         [](const std::wstring& f) {
             return MoveFileW((f + L"a.txt").c_str(), (f + L"gone.txt").c_str()) != 0;
         }},
        {"rename onto",
         [](const std::wstring& f) {
             return WriteBytes(f + L"new.tmp", "new") &&
                    MoveFileExW((f + L"new.tmp").c_str(), (f + L"a.txt").c_str(),
                                MOVEFILE_REPLACE_EXISTING) != 0;
         }},
        {"created", [](const std::wstring& f) { return WriteBytes(f + L"a.txt", "again"); }},
    };
    listener->AddListener(T(folder + L"a.txt"), recorder.Callback());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "created") {
            ASSERT_TRUE(WriteBytes(folder + L"a.txt", "present"));
        }
        AwaitSentinel();
        recorder.paths.clear();
        ASSERT_TRUE(c.act(folder));
        AwaitSentinel();
        EXPECT_GE(ChangesOfA(), 1u);
        DeleteFileW((folder + L"gone.txt").c_str());
        if (std::string(c.what) == "rename away")
            continue;
        DeleteFileW((folder + L"a.txt").c_str());
    }
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
}

TEST_F(RealFolderTest, SubfoldersAndSuspendedRegistrationsReportNothing) {
    listener->AddListener(T(folder + L"a.txt"), recorder.Callback());
    ASSERT_TRUE(CreateDirectoryW((folder + L"sub").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(folder + L"sub\\a.txt", "same name, one level down"));
    ASSERT_TRUE(WriteBytes(folder + L"sub\\a.txt", "again"));
    AwaitSentinel();
    EXPECT_EQ(0u, ChangesOfA());

    listener->SuspendListener(T(folder + L"a.txt"), recorder.Callback());
    ASSERT_TRUE(WriteBytes(folder + L"a.txt", "while suspended"));
    AwaitSentinel(); // the write was seen while suspended
    listener->ResumeListener(T(folder + L"a.txt"), recorder.Callback());
    AwaitSentinel();
    EXPECT_EQ(0u, ChangesOfA());

    ASSERT_TRUE(WriteBytes(folder + L"a.txt", "after the resume"));
    AwaitSentinel();
    EXPECT_GE(ChangesOfA(), 1u);
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
}

TEST_F(RealFolderTest, RemoveDiscardsChangesNotYetDispatched) {
    listener->AddListener(T(folder + L"a.txt"), recorder.Callback());
    ASSERT_TRUE(WriteBytes(folder + L"a.txt", "changed"));
    Sleep(300); // no dispatch meanwhile: the change waits in the queue
    listener->RemoveListener(T(folder + L"a.txt"), recorder.Callback());
    AwaitSentinel();
    EXPECT_EQ(0u, ChangesOfA());
}

TEST_F(RealFolderTest, DeletedFolderEndsOnlyItsOwnWatch) {
    testsupport::CTempFolder doomedFolder;
    std::wstring doomed = doomedFolder.PathOf();
    ASSERT_TRUE(WriteBytes(doomed + L"a.txt", "a"));
    listener->AddListener(T(doomed + L"a.txt"), recorder.Callback());
    EXPECT_EQ(4, listener->GetWaitHandleCount());
    // The watch does not keep anyone from deleting the folder.
    ASSERT_TRUE(DeleteFileW((doomed + L"a.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(doomed.c_str())) << GetLastError();
    ASSERT_TRUE(window.PumpUntil([&] { return recorder.Count(Upper(doomed + L"a.txt")) > 0; }));
    // Windows ends the read of a deleted folder (the fake file system tests
    // that path); Wine keeps it quiet. Either way the other folder goes on,
    // the failure is shown at most once and the registration can be removed.
    AwaitSentinel();
    EXPECT_LE(window.workerErrors.size(), 1u);
    listener->RemoveListener(T(doomed + L"a.txt"), recorder.Callback());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    // With the watch closed nothing holds the deleted folder any more.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(doomed.c_str()));
    AwaitSentinel();
}

TEST_F(RealFolderTest, MissingFolderIsRefusedAndNothingStays) {
    std::wstring missing = folder + L"missing\\a.txt";
    bool refused = false;
    try {
        listener->AddListener(T(missing), recorder.Callback());
    } catch (tlib::TException& e) {
        refused = true;
        EXPECT_STREQ(L"CreateFile() failed", e.GetMessage());
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(1, listener->GetDirectoryCount());
    EXPECT_EQ(3, listener->GetWaitHandleCount());
}

TEST_F(RealFolderTest, RegistrationsComeAndGoWhileAnotherThreadWritesFiles) {
    testsupport::CTempFolder second, third;
    std::wstring folders[3] = {folder, second.PathOf(), third.PathOf()};
    const wchar_t* names[4] = {L"a.txt", L"b.txt", L"c.txt", L"d.txt"};
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        int i = 0;
        while (!stop) {
            WriteBytes(folders[i % 3] + names[i % 4],
                       std::string(static_cast<size_t>(i % 50), 'w'));
            ++i;
        }
    });
    {
        CWatchdog watchdog(60000);
        std::mt19937 random(7);
        std::vector<std::wstring> registered;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 2000) {
            if (registered.empty() || random() % 2) {
                std::wstring path = folders[random() % 3] + names[random() % 4];
                listener->AddListener(T(path), recorder.Callback());
                registered.push_back(path);
            } else {
                size_t i = random() % registered.size();
                listener->RemoveListener(T(registered[i]), recorder.Callback());
                registered.erase(registered.begin() + static_cast<long>(i));
            }
            window.Pump();
        }
        for (const std::wstring& path : registered)
            listener->RemoveListener(T(path), recorder.Callback());
        stop = true;
        writer.join();
    }
    EXPECT_EQ(3, listener->GetWaitHandleCount());
    EXPECT_TRUE(window.workerErrors.empty());
    AwaitSentinel();
}

TEST(FileStamp, TellsAFileChangedByOthersFromOneLeftAlone) {
    testsupport::CTempFolder temp;
    std::wstring folder = temp.PathOf();
    std::wstring path = folder + L"stamped.txt";
    ASSERT_TRUE(WriteBytes(path, "one"));
    CFileStamp saved = CFileStamp::Read(path.c_str());
    ASSERT_TRUE(saved.IsValid());
    EXPECT_EQ(3u, saved.Size());
    EXPECT_EQ(saved, CFileStamp::Read(path.c_str())); // untouched: our own save's echo

    ASSERT_TRUE(WriteBytes(path, "four")); // another size
    EXPECT_NE(saved, CFileStamp::Read(path.c_str()));

    // The same size, written later.
    ASSERT_TRUE(WriteBytes(path, "one"));
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ULARGE_INTEGER later;
    later.QuadPart = saved.LastWriteTime() + 10000000; // one second on
    FILETIME time = {later.LowPart, later.HighPart};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
    EXPECT_NE(saved, CFileStamp::Read(path.c_str()));

    // Stamps that cannot be read match nothing, not even each other.
    CFileStamp missing = CFileStamp::Read((folder + L"missing.txt").c_str());
    CFileStamp ofFolder = CFileStamp::Read(folder.c_str());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(ofFolder.IsValid());
    EXPECT_NE(missing, CFileStamp::Read((folder + L"missing.txt").c_str()));
    EXPECT_NE(missing, CFileStamp());
    EXPECT_FALSE(CFileStamp::Read(nullptr).IsValid());
}

// The stamp of an open handle is the stamp of the file it opened: the path's
// as long as the path names that file, another once another program has
// renamed a new file over it.
TEST(FileStamp, AnOpenHandleKeepsTheStampOfTheFileItOpened) {
    testsupport::CTempFolder temp;
    const std::wstring path = temp.PathOf(L"held.txt"), other = temp.PathOf(L"other.txt");
    ASSERT_TRUE(WriteBytes(path, "the file as opened"));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const CFileStamp opened = CFileStamp::OfHandle(file);
    EXPECT_TRUE(opened.IsValid());
    EXPECT_EQ(opened, CFileStamp::Read(path.c_str()));
    ASSERT_TRUE(WriteBytes(other, "NEW CONTENT"));
    if (testsupport::RenameFromOutside(other, path)) {
        EXPECT_EQ(opened, CFileStamp::OfHandle(file));
        EXPECT_NE(opened, CFileStamp::Read(path.c_str()));
    } else {
        std::printf("[  SKIPPED ] no other program can rename here\n");
    }
    CloseHandle(file);

    HANDLE folder = CreateFileW(temp.Path().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, folder);
    EXPECT_FALSE(CFileStamp::OfHandle(folder).IsValid());
    CloseHandle(folder);
    EXPECT_FALSE(CFileStamp::OfHandle(INVALID_HANDLE_VALUE).IsValid());
    EXPECT_FALSE(CFileStamp::OfHandle(nullptr).IsValid());
}

} // namespace
