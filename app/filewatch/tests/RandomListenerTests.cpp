// Seeded random runs against a simple model of the registrations: a hundred
// folders come and go (at most 62 at a time), files are registered,
// suspended, resumed and removed, and change records are delivered into the
// pending reads, some of them just before the folder's last file goes, and
// the worker is now and then stopped and started again. What
// the callbacks receive must match the model exactly, and the fake file
// system checks that no record moved or was released under a pending read.
#include "CFakeFileWatchSystem.h"
#include "CTestWindow.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using testsupport::T;

// One registration held by the model: the index of the recorder whose callback it uses, and false
// while it is suspended.
struct SRegistration {
    int recorder;
    bool active;
};

class CModelRun {
public:
    explicit CModelRun(unsigned seed) : random(seed) {
        listener.reset(new CFileChangeListener(&fake, 1000));
        window.listener = listener.get();
        listener->Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    }

    // Phases of 500 steps alternately fill the folders up to the limit and
    // empty them again.
    void Step(int step) {
        // Steps 0–499 and 1000–1499 fill and steps 500–999 empty. For example, step 700 gives 700
        // / 500 = 1, and 1 % 2 = 1, so it is emptying.
        bool filling = step / 500 % 2 == 0;
        int choice = Pick(100);
        // An empty model always adds, because every other action picks from the model. When
        // filling, 0–49 adds and 50–59 removes. When emptying, 0–19 adds and 20–59 removes. The
        // remaining shares are the same in both phases: toggle 10, deliver 24, deliver-then-drop 5
        // and restart 1.
        if (choice < (filling ? 50 : 20) || model.empty())
            Add();
        else if (choice < 60)
            Remove();
        else if (choice < 70)
            Toggle();
        else if (choice < 94)
            Deliver();
        else if (choice < 99)
            DeliverThenDropFolder();
        else
            Restart();
    }

    // Removing every registration must leave the fake with no folder open. The window drops its
    // pointer before the listener is destroyed, so it never holds a pointer to a destroyed
    // listener.
    void Finish() {
        while (!model.empty())
            Remove();
        window.listener = nullptr;
        listener.reset();
        EXPECT_EQ(L"", fake.Problems());
        EXPECT_EQ(0, fake.OpenFolders());
        EXPECT_TRUE(window.workerErrors.empty());
    }

private:
    static const int Folders = 100;
    // Only the first three are ever registered. The fourth appears only in delivered records, as a
    // name no registration watches.
    static const wchar_t* const Names[4];

    std::mt19937 random;
    CFakeFileWatchSystem fake;
    CTestWindow window;
    std::unique_ptr<CFileChangeListener> listener;
    // Indexed by SRegistration::recorder. The same recorder's callback is passed again to remove,
    // suspend or resume a registration.
    CRecorder recorders[3];
    // (folder, file) -> registrations in order.
    std::map<std::pair<int, int>, std::vector<SRegistration>> model;

    // A uniform value from 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    static std::wstring Folder(int folder) { return L"C:\\R" + std::to_wstring(folder) + L"\\"; }
    static std::wstring Path(int folder, int file) { return Folder(folder) + Names[file]; }
    // The listener's uppercase form of the full path, which is the form the expectations compare
    // against.
    static std::wstring Upper(int folder, int file) {
        return CFileChangeListener::UpperCase(T(Path(folder, file))).GetData();
    }
    CFileChangeListener::FileChangeCallback Callback(int recorder) {
        return recorders[recorder].Callback();
    }
    bool Watched(int folder) const {
        for (auto& entry : model)
            if (entry.first.first == folder)
                return true;
        return false;
    }
    // Counts distinct folders, so it does not grow when several files or registrations share one
    // folder.
    int WatchedCount() const {
        std::set<int> folders;
        for (auto& entry : model)
            folders.insert(entry.first.first);
        return static_cast<int>(folders.size());
    }
    // Picks a (folder, file) key uniformly, then an index within its list. The model must not be
    // empty.
    std::pair<std::pair<int, int>, int> AnyRegistration() {
        auto it = model.begin();
        std::advance(it, Pick(static_cast<int>(model.size())));
        return {it->first, Pick(static_cast<int>(it->second.size()))};
    }

    void Add() {
        int folder = Pick(Folders), file = Pick(3), recorder = Pick(3);
        // A folder not yet watched, with MaxDirectories folders already watched, must be refused
        // with an exception and leave the model unchanged. A new file in an already watched folder
        // is still accepted at the limit.
        if (!Watched(folder) && WatchedCount() == CFileChangeListener::MaxDirectories) {
            bool refused = false;
            try {
                listener->AddListener(T(Path(folder, file)), Callback(recorder));
            } catch (tlib::TException&) {
                refused = true;
            }
            EXPECT_TRUE(refused);
            return;
        }
        listener->AddListener(T(Path(folder, file)), Callback(recorder));
        model[{folder, file}].push_back({recorder, true});
        // The fake keeps one folder open per watched folder, however many files or registrations
        // share it.
        EXPECT_EQ(WatchedCount(), fake.OpenFolders());
    }

    // The listener removes by path and callback, so the model erases the first entry with that
    // recorder, not necessarily the one picked. For example, with list [r1, r2, r1] and index 2
    // picked, entry 0 goes.
    void Remove() {
        auto picked = AnyRegistration();
        std::vector<SRegistration>& list = model[picked.first];
        int recorder = list[picked.second].recorder;
        listener->RemoveListener(T(Path(picked.first.first, picked.first.second)),
                                 Callback(recorder));
        // The first registration with that callback goes.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].recorder == recorder) {
                list.erase(list.begin() + static_cast<long>(i));
                break;
            }
        // Erasing the empty key keeps Watched and WatchedCount equal to the folders the fake has
        // open.
        if (list.empty())
            model.erase(picked.first);
        EXPECT_EQ(WatchedCount(), fake.OpenFolders());
    }

    void Toggle() {
        auto picked = AnyRegistration();
        std::vector<SRegistration>& list = model[picked.first];
        int recorder = list[picked.second].recorder;
        SRegistration* first = nullptr;
        // The first registration of the recorder is the one toggled, mirroring RemoveListener. It
        // is never null, since the picked entry itself matches.
        for (SRegistration& registration : list)
            if (registration.recorder == recorder && !first)
                first = &registration;
        tlib::TString path = T(Path(picked.first.first, picked.first.second));
        if (first->active)
            listener->SuspendListener(path, Callback(recorder));
        else
            listener->ResumeListener(path, Callback(recorder));
        first->active = !first->active;
    }

    // Picks by key, so a folder with more registered files is chosen more often.
    int AnyWatchedFolder() {
        auto it = model.begin();
        std::advance(it, Pick(static_cast<int>(model.size())));
        return it->first.first;
    }

    std::vector<CFakeFileWatchSystem::Record> RandomRecords(std::set<int>& files) {
        std::vector<CFakeFileWatchSystem::Record> records;
        // Builds 1 to 4 records, each with an action value from 1 to 5 and a name in random letter
        // case. Only names of registrable files enter files.
        int count = 1 + Pick(4);
        for (int i = 0; i < count; ++i) {
            int name = Pick(4);
            std::wstring text = Names[name];
            if (Pick(2))
                text = CFileChangeListener::UpperCase(T(text)).GetData();
            records.push_back({static_cast<DWORD>(1 + Pick(5)), text});
            if (name < 3)
                files.insert(name);
        }
        return records;
    }

    void Deliver() {
        int folder = AnyWatchedFolder();
        std::set<int> files;
        ASSERT_TRUE(fake.Deliver(Folder(folder), RandomRecords(files)));
        window.Pump();
        std::vector<std::wstring> expected[3];
        // Each active registration's recorder expects the file's path once per delivery, however
        // many records name it or registrations of that recorder share it. For example, records
        // a.txt and A.TXT with two active recorder-0 registrations give recorder 0 one path.
        // Suspended registrations expect nothing.
        for (int file : files) {
            auto it = model.find({folder, file});
            if (it == model.end())
                continue;
            for (const SRegistration& registration : it->second) {
                std::vector<std::wstring>& paths = expected[registration.recorder];
                if (registration.active &&
                    std::find(paths.begin(), paths.end(), Upper(folder, file)) == paths.end())
                    paths.push_back(Upper(folder, file));
            }
        }
        Check(expected);
    }

    void DeliverThenDropFolder() {
        int folder = AnyWatchedFolder();
        std::set<int> files;
        ASSERT_TRUE(fake.DeliverNoWait(Folder(folder), RandomRecords(files)));
        // Whether or not the worker served the read yet, removing every
        // registration of the folder purges its changes.
        for (int file = 0; file < 3; ++file) {
            auto it = model.find({folder, file});
            if (it == model.end())
                continue;
            // Each RemoveListener drops the first matching registration, so one call per entry
            // removes them all.
            for (const SRegistration& registration : it->second)
                listener->RemoveListener(T(Path(folder, file)), Callback(registration.recorder));
            model.erase(it);
        }
        // Once the folder's last registration is gone, the fake must have closed it.
        EXPECT_FALSE(fake.IsOpen(Folder(folder)));
        window.Pump();
        std::vector<std::wstring> none[3];
        Check(none);
    }

    void Restart() {
        // Changes made while no worker ran go unseen: once started again,
        // the worker reports every active registration once.
        listener->Stop();
        listener->Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
        // The restarted worker must have a read pending on every open folder before the window is
        // pumped.
        ASSERT_TRUE(fake.WaitAllReading());
        std::vector<std::wstring> expected[3];
        for (auto& entry : model) {
            std::wstring path = Upper(entry.first.first, entry.first.second);
            for (const SRegistration& registration : entry.second) {
                std::vector<std::wstring>& paths = expected[registration.recorder];
                if (registration.active &&
                    std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(path);
            }
        }
        window.Pump();
        Check(expected);
    }

    // Callback order is not checked, so both sides are sorted. The recorders are cleared so the
    // next step starts empty.
    void Check(std::vector<std::wstring> (&expected)[3]) {
        for (int i = 0; i < 3; ++i) {
            std::sort(expected[i].begin(), expected[i].end());
            std::vector<std::wstring> got = recorders[i].paths;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(expected[i], got) << "recorder " << i;
            recorders[i].paths.clear();
        }
    }
};

// Mixed letter case, plus a non-ASCII letter, so matching relies on the listener's uppercasing
// beyond ASCII.
const wchar_t* const CModelRun::Names[4] = {L"a.txt", L"B.txt", L"c\u00e9.txt", L"other.txt"};

TEST(FileChangeListenerRandom, RegistrationsAndDeliveriesMatchTheModel) {
    // Each seed runs 1500 steps, that is fill, empty, fill. The first failure stops both the steps
    // and any later seeds.
    for (unsigned seed : {1u, 2u, 3u, 20261212u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CWatchdog watchdog(120000);
        CModelRun run(seed);
        for (int step = 0; step < 1500 && !::testing::Test::HasFailure(); ++step)
            run.Step(step);
        run.Finish();
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
