// filewatch_bench: what the file-change listener costs.
//   latency   a write to a watched file until its callback ran on the window
//             thread, against the same write seen by a bare blocking
//             ReadDirectoryChangesW on its own thread (the baseline);
//   notices   serving one full 64 KiB read of change records (fake file
//             system), most of them names nobody registered;
//   gate      one AddListener/RemoveListener pair of a file in a new folder
//             while 61 other folders are watched;
//   spelling  what a change notice's look at a file 8 folders deep, beside
//             9,999 other names (and alone, for comparison), costs: the
//             stamp (which asks whether the path is spelled as on disk, one
//             lookup per part) against the bare attribute read, the cheap
//             check alone, and the full listing of every spelling that
//             answers (only asked where the cheap check finds a part in
//             another letter case).
// Medians of several runs. --quick runs fewer.
#include "../tests/CFakeFileWatchSystem.h"
#include "../tests/CTestWindow.h"

#include "app/filewatch/CFileStamp.h"
#include "base/IFileApi.h"
#include "base/PathSpellings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes the explicit length, so the text needs no terminator of its own.
tlib::TString T(const std::wstring& text) {
    return tlib::TString(static_cast<uint32_t>(text.size()), text.data());
}

// Gives seconds from the performance counter. The frequency is queried once, by the static's
// initializer, on the first call.
double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Takes a copy and sorts it. An even count gives the upper middle value (four values give the
// third), and an empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CREATE_ALWAYS truncates, and the length cycles through 1 to 7 bytes: round 6 writes 7 bytes and
// round 7 writes 1. Consecutive rounds therefore usually differ in size as well as in write time.
void Write(const std::wstring& path, int round) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text(static_cast<size_t>(round % 7 + 1), 'x');
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// The process id keeps concurrent runs apart. The trailing backslash lets callers append file
// names directly.
std::wstring NewFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder =
        std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Each run sleeps and pumps first, so that notices of the previous write are drained before the
// timer starts. A run whose callback does not arrive within 5000 ms ends the loop, and the median
// then covers only the completed runs.
double ListenerLatency(const std::wstring& folder, int runs) {
    CTestWindow window;
    CFileChangeListener listener;
    window.listener = &listener;
    listener.Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    CRecorder recorder;
    std::wstring path = folder + L"watched.txt";
    Write(path, 0);
    listener.AddListener(T(path), recorder.Callback());
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        Sleep(30); // let the notices of the previous write settle
        window.Pump();
        recorder.paths.clear();
        double start = Now();
        Write(path, i + 1);
        if (!window.PumpUntil([&] { return !recorder.paths.empty(); }, 5000))
            break;
        times.push_back(Now() - start);
    }
    // The window's pointer is cleared here because the listener, declared after the window, is
    // destroyed before it.
    listener.RemoveListener(T(path), recorder.Callback());
    window.listener = nullptr;
    return Median(times);
}

// Shared between the timing thread and BareWatch. The worker reads stop only between reads.
struct SBareWatch {
    HANDLE directory;
    HANDLE seen;
    volatile bool stop;
};

// Synchronous reads: the handle has no overlapped flag and no OVERLAPPED is passed, so each call
// blocks until changes arrive. The static buffer allows only one such thread at a time.
DWORD WINAPI BareWatch(LPVOID parameter) {
    SBareWatch* watch = static_cast<SBareWatch*>(parameter);
    alignas(8) static unsigned char buffer[65536];
    DWORD bytes = 0;
    while (!watch->stop) {
        if (!ReadDirectoryChangesW(watch->directory, buffer, sizeof(buffer), FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                   &bytes, nullptr, nullptr))
            break;
        SetEvent(watch->seen);
    }
    return 0;
}

// seen is auto-reset, and it is reset again before each timed write so that a signal left by an
// earlier notice cannot end the wait early.
double BareLatency(const std::wstring& folder, int runs) {
    SBareWatch watch;
    watch.directory = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    watch.seen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    watch.stop = false;
    HANDLE thread = CreateThread(nullptr, 0, &BareWatch, &watch, 0, nullptr);
    std::wstring path = folder + L"bare.txt";
    Write(path, 0);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        Sleep(30);
        ResetEvent(watch.seen);
        double start = Now();
        Write(path, i + 1);
        if (WaitForSingleObject(watch.seen, 5000) != WAIT_OBJECT_0)
            break;
        times.push_back(Now() - start);
    }
    watch.stop = true;
    // The worker sees stop only after its blocking read returns, so this write wakes it. Joining
    // is bounded to 2000 ms.
    Write(path, 0); // wakes the blocking read
    WaitForSingleObject(thread, 2000);
    CloseHandle(thread);
    CloseHandle(watch.seen);
    CloseHandle(watch.directory);
    return Median(times);
}

// Builds records until their encoding reaches 65336 bytes or more. Every tenth record names one of
// the 20 registered files: i = 30 gives file3.txt and i = 210 gives file1.txt (21 % 20). All the
// others are names nobody registered.
double FullBuffer(int runs, int* recordCount) {
    CFakeFileWatchSystem fake;
    CTestWindow window;
    CFileChangeListener listener(&fake);
    window.listener = &listener;
    listener.Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    CRecorder recorder;
    for (int i = 0; i < 20; ++i)
        listener.AddListener(T(L"C:\\Busy\\file" + std::to_wstring(i) + L".txt"),
                             recorder.Callback());
    std::vector<CFakeFileWatchSystem::Record> records;
    size_t bytes = 0;
    for (int i = 0; bytes < 65536 - 200; ++i) {
        std::wstring name = i % 10 == 0
                                ? L"file" + std::to_wstring(i / 10 % 20) + L".txt"
                                : L"unrelated-temporary-file-" + std::to_wstring(i) + L".tmp";
        records.push_back({FILE_ACTION_MODIFIED, name});
        bytes = CFakeFileWatchSystem::Encode(records).size();
    }
    *recordCount = static_cast<int>(records.size());
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = Now();
        // Only the Deliver call is timed. Pumping, which runs the callbacks and empties the queue,
        // happens outside the measurement, and a failed Deliver ends the loop.
        if (!fake.Deliver(L"C:\\Busy", records))
            break;
        times.push_back(Now() - start);
        window.Pump();
    }
    for (int i = 0; i < 20; ++i)
        listener.RemoveListener(T(L"C:\\Busy\\file" + std::to_wstring(i) + L".txt"),
                                recorder.Callback());
    window.listener = nullptr;
    return Median(times);
}

// The listener's wait list holds its stop and gate events and then one handle per folder. 61
// folders plus C:\New give 2 + 62 = 64 handles, which is MAXIMUM_WAIT_OBJECTS, so every timed pair
// works at the full list.
double GatePair(int runs) {
    CFakeFileWatchSystem fake;
    CTestWindow window;
    CFileChangeListener listener(&fake);
    listener.Start(window.Handle(), CTestWindow::ChangedMessage, CTestWindow::ErrorMessage);
    CRecorder recorder;
    for (int i = 0; i < 61; ++i)
        listener.AddListener(T(L"C:\\F" + std::to_wstring(i) + L"\\a.txt"), recorder.Callback());
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = Now();
        listener.AddListener(T(L"C:\\New\\a.txt"), recorder.Callback());
        listener.RemoveListener(T(L"C:\\New\\a.txt"), recorder.Callback());
        times.push_back(Now() - start);
    }
    for (int i = 0; i < 61; ++i)
        listener.RemoveListener(T(L"C:\\F" + std::to_wstring(i) + L"\\a.txt"), recorder.Callback());
    return Median(times);
}

// A file 8 folders deep in a folder of `names` names, for the spelling
// figures; removed again by the destructor.
class CDeepFolder {
public:
    // Creates Level1 through Level8, each inside the one before it. It then writes names - 1 other
    // files and Document.txt into the deepest level, so that folder holds exactly `names` files.
    CDeepFolder(const std::wstring& base, int names) : names(names) {
        std::wstring folder = base;
        for (int i = 1; i <= 8; ++i) {
            folder += L"Level" + std::to_wstring(i) + L"\\";
            CreateDirectoryW(folder.c_str(), nullptr);
            levels.push_back(folder);
        }
        for (int i = 0; i < names - 1; ++i)
            Write(Other(i), 0);
        Write(File(), 0);
    }
    ~CDeepFolder() {
        for (int i = 0; i < names - 1; ++i)
            DeleteFileW(Other(i).c_str());
        DeleteFileW(File().c_str());
        // Levels are removed innermost first, because RemoveDirectoryW only removes empty folders.
        for (auto level = levels.rbegin(); level != levels.rend(); ++level)
            RemoveDirectoryW(level->c_str());
    }
    const std::wstring& Folder() const { return levels.back(); }
    std::wstring File() const { return Folder() + L"Document.txt"; }

private:
    std::vector<std::wstring> levels;
    int names;
    std::wstring Other(int i) const { return Folder() + L"name" + std::to_wstring(i) + L".txt"; }
};

// The parts of a path after its drive.
int Parts(const std::wstring& path) {
    // Counts backslashes: "C:\A\B.txt" has 2.
    return static_cast<int>(std::count(path.begin(), path.end(), L'\\'));
}

// A figure of several runs: its median and range, in milliseconds.
struct SFigure {
    double median, low, high;
};

// Times are kept in milliseconds. After sorting, front and back are the fastest and slowest runs,
// so runs must be at least one.
template <class F> SFigure FigureOf(int runs, F work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = Now();
        work();
        times.push_back((Now() - start) * 1e3);
    }
    std::sort(times.begin(), times.end());
    return {Median(times), times.front(), times.back()};
}

std::string Text(const SFigure& figure) {
    char text[80];
    // snprintf truncates to the 80-character buffer.
    snprintf(text, sizeof text, "%.3f ms (%.3f..%.3f)", figure.median, figure.low, figure.high);
    return text;
}

void SpellingFigures(const std::wstring& base, int runs, int names) {
    CDeepFolder deep(base, names);
    const std::wstring file = deep.File();
    Codex::IFileApi& system = Codex::IFileApi::System();
    // Each result is stored into the volatile sink so that the measured calls are kept.
    volatile bool sink = false;
    const SFigure bare = FigureOf(runs, [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        sink = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) != 0;
    });
    const SFigure stamp = FigureOf(runs, [&] { sink = CFileStamp::Read(file.c_str()).IsValid(); });
    const SFigure cheap = FigureOf(runs, [&] { sink = Codex::ExactSpellingOnDisk(file.c_str()); });
    const SFigure lookAlike =
        FigureOf(runs, [&] { sink = system.LookAlikeOf(file.c_str()).empty(); });
    const SFigure caseApart =
        FigureOf(runs, [&] { sink = system.TellsCaseApart(file.c_str()) != 0; });
    printf("spelling  a file 8 folders deep (%d parts) beside %d other names, median (range) of "
           "%d:\n",
           Parts(file), names - 1, runs);
    printf("          the stamp of a notice %s; GetFileAttributesExW alone %s; ratio %.0f\n",
           Text(stamp).c_str(), Text(bare).c_str(),
           bare.median > 0 ? stamp.median / bare.median : 0.0);
    printf("          the cheap check (ExactSpellingOnDisk) %s; LookAlikeOf of the exact spelling "
           "%s; TellsCaseApart %s\n",
           Text(cheap).c_str(), Text(lookAlike).c_str(), Text(caseApart).c_str());
    // Where a part is spelled otherwise: the cheap check, and the full
    // listing for the name (its folder is listed) and for a folder half way
    // down (each folder from there on is listed).
    const std::wstring name = deep.Folder() + L"DOCUMENT.TXT";
    std::wstring folderCase = file;
    // Turns "Level5" (6 characters) into "LEVEL5", so the folder from the fifth level down is
    // spelled in another case.
    folderCase.replace(folderCase.find(L"Level5"), 6, L"LEVEL5");
    // The full listings get a fifth of the runs, but at least 3: 200 runs give 40, and 10 give 3.
    const int listed = runs / 5 > 3 ? runs / 5 : 3;
    const SFigure cheapOther =
        FigureOf(runs, [&] { sink = Codex::ExactSpellingOnDisk(name.c_str()); });
    const SFigure listName =
        FigureOf(listed, [&] { sink = Codex::SpellingsOf(name.c_str()).others.size() == 1; });
    const SFigure listFolder =
        FigureOf(listed, [&] { sink = Codex::SpellingsOf(folderCase.c_str()).others.size() == 1; });
    printf("          the name in another case: the cheap check %s; the full listing "
           "(SpellingsOf) %s\n",
           Text(cheapOther).c_str(), Text(listName).c_str());
    printf("          a folder half way down in another case: the full listing %s (%d runs)\n",
           Text(listFolder).c_str(), listed);
    (void)sink;
}

} // namespace

int main(int argc, char** argv) {
    // --quick is recognized only as the first argument.
    bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    int runs = quick ? 10 : 50;
    std::wstring folder = NewFolder(L"qbwatchbench");

    // Both latency figures use the same folder, each with its own file.
    double bare = BareLatency(folder, runs);
    double listener = ListenerLatency(folder, runs);
    printf("latency   write to callback: %.2f ms; bare ReadDirectoryChangesW: %.2f ms; "
           "ratio %.2f (median of %d)\n",
           listener * 1e3, bare * 1e3, bare > 0 ? listener / bare : 0.0, runs);

    int records = 0;
    double full = FullBuffer(runs, &records);
    printf("notices   one full 64 KiB read (%d records, 1 in 10 registered): %.3f ms "
           "(median of %d)\n",
           records, full * 1e3, runs);

    // The gate pair gets four times the runs: 200, or 40 with --quick.
    double gate = GatePair(runs * 4);
    printf("gate      AddListener + RemoveListener beside 61 watched folders: %.3f ms "
           "(median of %d)\n",
           gate * 1e3, runs * 4);

    // 10000 names means the document sits beside 9,999 others. The single-name call gives the same
    // file alone for comparison.
    SpellingFigures(folder, runs * 4, 10000);
    SpellingFigures(folder, runs * 4, 1);

    // Removes the two files the latency figures wrote. The deep folders are already gone, so
    // RemoveDirectoryW can find the folder empty.
    DeleteFileW((folder + L"watched.txt").c_str());
    DeleteFileW((folder + L"bare.txt").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
