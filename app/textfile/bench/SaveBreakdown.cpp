// The save composed by hand from the pieces SaveDocumentFile uses (one
// stage, the format filter, straight into the atomic file's sink), with a
// timer around each: the text source, the hand-off to the file sink, and
// every file system call through a timing IFileApi, which also sees the
// writes the writer thread makes. Encoding is what Process took beyond its
// reads and hand-offs.
#include "app/textfile/bench/SaveBreakdown.h"

#include "app/textfile/CTextFormatFilter.h"
#include "app/textfile/bench/BenchTimes.h"
#include "base/CAtomicFile.h"
#include "base/IBlockSink.h"
#include "base/IFileApi.h"
#include "editor-control/text/CText.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace filebench {

namespace {

// One file system call: what, when, and on which thread.
struct SCall {
    // Always one of the string literals passed to Timed, so keeping the pointer is enough.
    const char* name;
    double start, end;
    bool writer; // on another thread than the saving one
};

// Forwards every call to the system file API and logs its name, start, end and thread; each
// override labels itself with a Win32 function name, so Move and MoveNew both count as MoveFileEx.
class CTimingFileApi : public Codex::IFileApi {
public:
    // mainThread is the thread that constructs the wrapper; SaveOnce builds it on the saving
    // thread, so any call from another thread is marked as the writer's.
    CTimingFileApi() : system(Codex::IFileApi::System()), mainThread(GetCurrentThreadId()) {}

    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override {
        return Timed("CreateFile",
                     [&] { return system.Create(path, access, share, creation, flags); });
    }
    BOOL Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) override {
        return Timed("ReadFile", [&] { return system.Read(handle, data, bytes, read); });
    }
    BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) override {
        return Timed("WriteFile", [&] { return system.Write(handle, data, bytes, written); });
    }
    BOOL SetEnd(HANDLE handle) override {
        return Timed("SetEndOfFile", [&] { return system.SetEnd(handle); });
    }
    BOOL Seek(HANDLE handle, int64_t distance, DWORD method, int64_t* position) override {
        return Timed("SetFilePointerEx",
                     [&] { return system.Seek(handle, distance, method, position); });
    }
    BOOL Flush(HANDLE handle) override {
        return Timed("FlushFileBuffers", [&] { return system.Flush(handle); });
    }
    BOOL Close(HANDLE handle) override {
        return Timed("CloseHandle", [&] { return system.Close(handle); });
    }
    BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) override {
        return Timed("ReplaceFile", [&] { return system.Replace(replaced, replacement); });
    }
    BOOL Move(const wchar_t* from, const wchar_t* to) override {
        return Timed("MoveFileEx", [&] { return system.Move(from, to); });
    }
    BOOL Delete(const wchar_t* path) override {
        return Timed("DeleteFile", [&] { return system.Delete(path); });
    }
    DWORD GetAttributes(const wchar_t* path) override {
        return Timed("GetFileAttributes", [&] { return system.GetAttributes(path); });
    }
    BOOL SetAttributes(const wchar_t* path, DWORD attributes) override {
        return Timed("SetFileAttributes", [&] { return system.SetAttributes(path, attributes); });
    }
    BOOL Identify(const wchar_t* path, Codex::SFileKey* key) override {
        return Timed("GetFileInformationByHandle", [&] { return system.Identify(path, key); });
    }
    DWORD CountSpellings(const wchar_t* path) override {
        return Timed("FindFirstFile", [&] { return system.CountSpellings(path); });
    }
    BOOL MoveNew(const wchar_t* from, const wchar_t* to) override {
        return Timed("MoveFileEx", [&] { return system.MoveNew(from, to); });
    }
    BOOL TellsCaseApart(const wchar_t* path) override {
        return Timed("GetVolumeInformation", [&] { return system.TellsCaseApart(path); });
    }

    // Appended under lock because the writer thread calls through this object too; SaveOnce reads
    // it only after file.reset().
    std::vector<SCall> calls;

private:
    Codex::IFileApi& system;
    DWORD mainThread;
    std::mutex lock;

    // The error code is taken right after the call and restored after logging, because the lock
    // and the push_back may change it and a caller may check it after a failing call.
    template <class F> auto Timed(const char* name, F call) -> decltype(call()) {
        double start = Now();
        auto result = call();
        DWORD error = GetLastError();
        double end = Now();
        {
            std::lock_guard<std::mutex> held(lock);
            calls.push_back({name, start, end, GetCurrentThreadId() != mainThread});
        }
        SetLastError(error);
        return result;
    }
};

// Forwards reads to the text and sums the seconds spent in ReadData and ReadDataSize, so that
// SaveOnce can take reading out of the filter's time.
class CTimedSource : public Flow::ISource {
public:
    explicit CTimedSource(Flow::ISource& inner) : inner(inner) {}
    bool HasData() override { return inner.HasData(); }
    bool ReadData(const void** data, uint32_t* bytes) override {
        double t0 = Now();
        bool end = inner.ReadData(data, bytes);
        seconds += Now() - t0;
        return end;
    }
    bool ReadDataSize(uint32_t bytes, const void** data) override {
        double t0 = Now();
        bool end = inner.ReadDataSize(bytes, data);
        seconds += Now() - t0;
        return end;
    }
    double seconds = 0;

private:
    Flow::ISource& inner;
};

// The hand-off to the file sink: copies into the writer's blocks, or room
// the sink lends (as the file sink does), and the waits when the writer
// thread still has the other block.
class CTimedSink : public Flow::ISink, public Flow::IBlockSink {
public:
    // lender is the sink's IBlockSink face if it has one, else null; GetSpace and Produced are
    // reached only through Face, and only when lender is set.
    explicit CTimedSink(Codex::IFileSink& inner)
        : inner(inner), lender(dynamic_cast<Flow::IBlockSink*>(&inner)) {}
    bool WriteData(const void* data, uint32_t bytes) override {
        bool full = false;
        Timed([&] { full = inner.WriteData(data, bytes); });
        return full;
    }
    uint8_t* GetSpace(uint32_t minimum, uint32_t* room) override {
        uint8_t* space = nullptr;
        Timed([&] { space = lender->GetSpace(minimum, room); });
        return space;
    }
    void Produced(uint32_t bytes) override {
        Timed([&] { lender->Produced(bytes); });
    }
    // Whether the filter sees room to borrow: only when the file sink lends.
    Flow::ISink* Face() {
        // Without a lender the filter gets plain, an ISink-only object whose writes still go
        // through this sink's timing, so GetSpace is never called on a null lender.
        return lender ? static_cast<Flow::ISink*>(this) : static_cast<Flow::ISink*>(&plain);
    }

    // Totals over all hand-offs; slow and slowSeconds count only the calls over 1 ms.
    double seconds = 0, slowSeconds = 0;
    int calls = 0, slow = 0;

private:
    Codex::IFileSink& inner;
    Flow::IBlockSink* lender;

    // The same timing without the lending face.
    class CPlain : public Flow::ISink {
    public:
        explicit CPlain(CTimedSink& outer) : outer(outer) {}
        bool WriteData(const void* data, uint32_t bytes) override {
            return outer.WriteData(data, bytes);
        }
        CTimedSink& outer;
    } plain{*this};

    // A call of 0.004 s adds 0.004 to seconds and to slowSeconds and 1 to calls and to slow; a
    // call of 0.0005 s adds only to seconds and calls.
    template <class F> void Timed(F call) {
        double t0 = Now();
        call();
        double t = Now() - t0;
        seconds += t;
        if (t > 0.001) {
            slow++;
            slowSeconds += t;
        }
        calls++;
    }
};

// The stages of one save, in seconds, in the order they are printed.
using SStages = std::vector<std::pair<std::string, double>>;

// Saves once and returns the stages in a fixed order, so Print can line up stage s across runs; t0
// to t4 mark creation, encoding, Commit and the end of the file object.
SStages SaveOnce(Inkwell::CText& text, uint8_t encoding, uint8_t newline,
                 const std::wstring& path) {
    CTimingFileApi api;
    SStages stages;
    // Rewinds the text so every run reads it from the start.
    text.ResetRead();
    tlib::TString target(static_cast<uint32_t>(path.size()), path.c_str());
    double t0 = Now();
    std::unique_ptr<Codex::CAtomicFile> file(
        new Codex::CAtomicFile(target, &api, Codex::CAtomicFile::EPlacement::ReplaceOrCopy));
    double t1 = Now();
    CTextFormatFilter filter(encoding, newline, true);
    CTimedSource source(text);
    CTimedSink sink(file->GetSink());
    // Everything Process and Finish spend outside source reads and sink hand-offs is counted as
    // encoding.
    filter.Process(&source, sink.Face());
    filter.Finish();
    double t2 = Now();
    file->Commit();
    double t3 = Now();
    // The writer thread ends with the file object.
    file.reset();
    double t4 = Now();

    // The calls Commit made on this thread, and what the writer thread did.
    double flushStart = t3, writes = 0, firstWrite = 0, lastWrite = 0, drainWrites = 0;
    int writerWrites = 0;
    std::map<std::string, double> commitCalls;
    // Every writer-thread call is counted as a write whatever its name; firstWrite and lastWrite
    // keep the first start and the last end in logged order.
    for (const SCall& c : api.calls) {
        if (c.writer) {
            writes += c.end - c.start;
            writerWrites++;
            if (firstWrite == 0)
                firstWrite = c.start;
            lastWrite = c.end;
            continue;
        }
        // Calls on this thread before t2 belong to creating the file and to the hand-offs, which
        // are timed elsewhere.
        if (c.start < t2)
            continue;
        // A WriteFile on the saving thread after t2 is Commit writing data itself; it is summed
        // apart from the named calls.
        if (std::string(c.name) == "WriteFile") {
            drainWrites += c.end - c.start;
            continue;
        }
        if (std::string(c.name) == "FlushFileBuffers" && c.start < flushStart)
            flushStart = c.start;
        commitCalls[c.name] += c.end - c.start;
    }
    // If Process and Finish took 0.50 s, reads 0.10 s and hand-offs 0.15 s, encoding is 0.25 s.
    double encode = (t2 - t1) - source.seconds - sink.seconds;
    stages.push_back({"whole save", t4 - t0});
    stages.push_back({"create the temporary file", t1 - t0});
    stages.push_back({"read the text (source)", source.seconds});
    stages.push_back({"encode (filter)", encode});
    stages.push_back({"hand blocks to the sink", sink.seconds});
    // Counts go into the same list of doubles; Print tells them apart by the word number in their
    // names.
    stages.push_back({"  number of calls", sink.calls});
    stages.push_back({"  of which calls over 1 ms", sink.slowSeconds});
    stages.push_back({"  number of such calls", sink.slow});
    stages.push_back({"commit: wait + last writes", flushStart - t2});
    stages.push_back({"  its own WriteFile calls", drainWrites});
    // The names are fixed so every run has the same stages; a name never called reads as 0, since
    // the map's operator[] inserts a zero.
    for (const char* name :
         {"FlushFileBuffers", "CloseHandle", "GetFileAttributes", "GetFileInformationByHandle",
          "FindFirstFile", "CreateFile", "ReplaceFile", "MoveFileEx", "SetFileAttributes"})
        stages.push_back({std::string("commit: ") + name, commitCalls[name]});
    stages.push_back({"end of the file object (writer thread)", t4 - t3});
    stages.push_back({"writer thread: WriteFile total", writes});
    stages.push_back({"writer thread: number of writes", writerWrites});
    // Offsets from t0, or 0 when the writer thread made no calls.
    stages.push_back({"writer thread: first write from start", firstWrite ? firstWrite - t0 : 0});
    stages.push_back({"writer thread: last write end from start", lastWrite ? lastWrite - t0 : 0});
    return stages;
}

// The baseline's stages: 1 MiB writes, then the flush to disk.
SStages RawOnce(const std::string& bytes, const std::wstring& path) {
    // A baseline for the save: the same bytes in plain 1 MiB writes, one flush and one close, all
    // on this thread through the timing API.
    CTimingFileApi api;
    double t0 = Now();
    HANDLE h = api.Create(path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    // 2.5 MiB goes out as writes of 1 MiB, 1 MiB and 0.5 MiB.
    for (size_t at = 0; at < bytes.size(); at += 1 << 20) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20)), w = 0;
        api.Write(h, bytes.data() + at, n, &w);
    }
    api.Flush(h);
    api.Close(h);
    double t1 = Now();
    std::map<std::string, double> sums;
    for (const SCall& c : api.calls)
        sums[c.name] += c.end - c.start;
    return {{"raw write: whole", t1 - t0},
            {"raw write: CreateFile", sums["CreateFile"]},
            {"raw write: WriteFile", sums["WriteFile"]},
            {"raw write: FlushFileBuffers", sums["FlushFileBuffers"]},
            {"raw write: CloseHandle", sums["CloseHandle"]}};
}

// Names and order come from the first run, and for each stage index the median and range are taken
// across runs; all must hold at least one run, and every run must have the first run's stages in
// the same order.
void Print(const std::vector<SStages>& all) {
    for (size_t s = 0; s < all[0].size(); s++) {
        STimes t;
        for (const SStages& run : all)
            t.Add(run[s].second);
        const std::string& name = all[0][s].first;
        // Count stages print without the millisecond scaling; all other stages are seconds shown
        // as milliseconds.
        if (name.find("number") != std::string::npos)
            std::printf("    %-42s %6.0f    (%4.0f..%4.0f)\n", name.c_str(), t.Median(), t.Min(),
                        t.Max());
        else
            std::printf("    %-42s %6.1f ms (%5.1f..%5.1f)\n", name.c_str(), t.Median() * 1000,
                        t.Min() * 1000, t.Max() * 1000);
    }
}

} // namespace

// After the save runs, the file the last save left at path is read back and written raw to path
// plus .raw the same number of times; only the raw copy is deleted.
void PrintSaveBreakdown(Inkwell::CText& text, uint8_t encoding, uint8_t newline,
                        const std::wstring& path, int runs) {
    std::vector<SStages> all;
    for (int i = 0; i < runs; i++)
        all.push_back(SaveOnce(text, encoding, newline, path));
    Print(all);
    // The baseline of the same bytes, for comparison.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // Reads in pieces of up to 1 MiB and stops on a failure or a zero-byte read, so the loop
    // cannot spin on a read that returns nothing.
    for (size_t at = 0; at < bytes.size(); at += got)
        if (!ReadFile(h, &bytes[at],
                      static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20)), &got,
                      nullptr) ||
            got == 0)
            break;
    CloseHandle(h);
    std::wstring rawPath = path + L".raw";
    std::vector<SStages> raw;
    for (int i = 0; i < runs; i++)
        raw.push_back(RawOnce(bytes, rawPath));
    DeleteFileW(rawPath.c_str());
    Print(raw);
}

} // namespace filebench
