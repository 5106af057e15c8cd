// filebench: how fast documents load and save, against what the machine does
// with the same bytes in the same run, and how large an ASCII file opens.
//
//   filebench [--quick] [--save] [--breakdown] [--open] [--in-place] [--runs N]
//             [--one-thread]
//
// Each figure is printed as its median (minimum..maximum) over several runs,
// with its baseline measured the same way, the ratio of the medians, and, for
// full sizes, whether the target is met. A figure and its baseline take
// turns run by run, so that a busy moment on the machine falls on both.
// --save measures the saves alone; --breakdown (with --save) adds, under
// each save, the median time of each of its stages; --runs sets the number
// of runs; --open prints only the stages of opening a large CR LF file;
// --in-place only the saves into a file with two names (written in place);
// --one-thread encodes every save on the saving thread alone.
#include "app/textfile/CTextFormatFilter.h"
#include "app/textfile/DocumentSave.h"
#include "app/textfile/LoadExceptions.h"
#include "app/textfile/TextLoader.h"
#include "app/textfile/bench/BenchTimes.h"
#include "app/textfile/bench/LoadBreakdown.h"
#include "app/textfile/bench/SaveBreakdown.h"
#include "base/IBlockSink.h"
#include "base/TException.h"
#include "base/WinApi.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/ITextEventHandler.h"

#include <psapi.h>

#include <algorithm>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using filebench::Now;
using filebench::STimes;

namespace {

// Options set once by main before any measurement. --breakdown and --in-place also set saveOnly,
// so in those modes the load figures are skipped.
bool quick = false;
bool breakdown = false;
bool saveOnly = false;
bool openOnly = false;
bool inPlaceOnly = false;
int runCount = 0; // 0: the default for the mode
// The per-process temporary folder, ending in a backslash, that Path puts before every file name;
// main sets it before anything is measured.
std::wstring folder;

// Wall-clock seconds for one call of body: the difference of two performance-counter readings
// taken around it.
double TimeOf(const std::function<void()>& body) {
    double t0 = Now();
    body();
    return Now() - t0;
}

// Runs body runs times in a row and keeps each duration. With runs 0 nothing is called and the
// result is empty; LoadAndSave relies on this to skip its baseline when only saves are measured.
STimes Times(int runs, const std::function<void()>& body) {
    STimes times;
    for (int i = 0; i < runs; i++)
        times.Add(TimeOf(body));
    return times;
}

// A figure and its baseline, run by turns.
void TimesByTurns(int runs, const std::function<void()>& body, STimes& times,
                  const std::function<void()>& baselineBody, STimes& baseline) {
    // The baseline goes first in each turn. For runs 3 the order is baseline, figure, baseline,
    // figure, baseline, figure, so a slow moment on the machine falls on both series.
    for (int i = 0; i < runs; i++) {
        baseline.Add(TimeOf(baselineBody));
        times.Add(TimeOf(body));
    }
}

// The ratio compares the medians, and "best" compares the minimums. For example, a 300 ms save
// against a 150 ms raw write gives ratio 2.00, which meets a target of 2.
void Report(const char* figure, const STimes& times, const char* baseline, const STimes& baseTimes,
            double target, double megabytes) {
    double seconds = times.Median(), baseSeconds = baseTimes.Median();
    double ratio = seconds / baseSeconds;
    std::printf("  %-28s %6.0f ms (%4.0f..%4.0f) %6.1f MB/s | %-34s %6.0f ms (%4.0f..%4.0f) | "
                "ratio %5.2f (best %4.2f)",
                figure, seconds * 1000, times.Min() * 1000, times.Max() * 1000, megabytes / seconds,
                baseline, baseSeconds * 1000, baseTimes.Min() * 1000, baseTimes.Max() * 1000, ratio,
                times.Min() / baseTimes.Min());
    // Targets hold only at full sizes, so --quick never judges them. A target of 0 means the
    // figure has none.
    if (target > 0 && !quick)
        std::printf("  (target <= %.0f: %s)", target, ratio <= target ? "met" : "NOT MET");
    std::printf("\n");
}

// The process's peak private memory as the system reports it (Wine reports
// the present figure).
double PeakMegabytes() {
    // cb must hold the structure's size before the call. If the call fails, 0 is returned.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // The peak is given in bytes; dividing by 1024 * 1024 gives MiB.
    return static_cast<double>(counters.PeakPagefileUsage) / (1024.0 * 1024.0);
}

// A document of about `units` units: lines of words, mostly ASCII, with some
// accented letters, a euro sign and now and then a character outside the BMP.
std::wstring MakeText(size_t units) {
    // The surrogate pair is one character outside the BMP, taking two units. "tab\there" puts a
    // tab inside a line.
    static const wchar_t* words[] = {
        L"the",  L"quick", L"brown", L"fox", L"jumps",  L"over",         L"lazy",      L"dog",
        L"café", L"naïve", L"price", L"20€", L"Straße", L"\xD83D\xDE00", L"tab\there", L"end."};
    std::wstring text;
    text.reserve(units + 100);
    // The fixed seed makes every run and every mode build the same text, so figures from different
    // invocations compare the same bytes.
    uint32_t x = 12345;
    // The size is checked only between lines, so the text can end up to one line longer than
    // units.
    while (text.size() < units) {
        // (x >> 16) % 12 is 0..11, so each line has 3 to 14 words. x is advanced in place, and the
        // word choices continue the same sequence.
        int n = 3 + static_cast<int>((x = x * 1103515245 + 12345) >> 16) % 12;
        for (int i = 0; i < n; i++) {
            if (i)
                text += L' ';
            // Upper bits of the next value, modulo 16, pick one of the sixteen words.
            text += words[((x = x * 1103515245 + 12345) >> 16) % 16];
        }
        text += L'\n';
    }
    return text;
}

std::wstring Path(const wchar_t* name) {
    return folder + name;
}

// Writes in pieces of at most 1 MiB and then flushes, so the time includes getting the bytes to
// the disk. No sharing is allowed while the file is written.
void WriteWhole(const std::wstring& path, const void* data, size_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(bytes, 1 << 20)), w = 0;
        WriteFile(h, p, n, &w, nullptr);
        p += n;
        bytes -= n;
    }
    FlushFileBuffers(h);
    CloseHandle(h);
}

// The string is sized from the file's length. Reads of at most 1 MiB follow until it is full or a
// read gives nothing; bytes not reached stay zero.
std::string ReadWhole(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t at = 0;
    DWORD got = 0;
    while (at < bytes.size() &&
           ReadFile(h, &bytes[at], static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20)),
                    &got, nullptr) &&
           got > 0)
        at += got;
    CloseHandle(h);
    return bytes;
}

// Text events are received and ignored, so building a text in the benchmark triggers no further
// work.
class CQuiet : public Inkwell::ITextEventHandler {
public:
    void TextChangeStart(Inkwell::CTextLocation, Inkwell::CTextLocation) override {}
    void TextChanged(Inkwell::CTextLocation, Inkwell::CTextLocation,
                     Inkwell::CTextLocation) override {}
};

// Loads a file the way the document window does, into the editor's text.
std::unique_ptr<Inkwell::CText> LoadIntoText(ITextFileInput& input, SLoadResult* result = nullptr) {
    // Static, so the handler given to each returned text lives as long as the program.
    static CQuiet quiet;
    CSystemCharClassifier classifier;
    // No question object and mayAsk false: the invalid-character filter never asks. Instead,
    // options.invalidCharacters is set to 1 before the load.
    CTextLoader loader(classifier, nullptr, SFormatDefaults());
    SLoadOptions options;
    options.invalidCharacters = 1;
    CLoadedText text;
    SLoadResult r = loader.Load(input, options, false, text);
    if (result)
        *result = r;
    // Count and capacity must be read before Release, which resets both to 0.
    int count = static_cast<int>(text.GetCount());
    int capacity = static_cast<int>(text.GetCapacity());
    // The buffer passes from CLoadedText to this unique_ptr and then into CText together with its
    // capacity. Per the loader's capacity rule, the editor's text takes the units without a copy.
    std::unique_ptr<wchar_t[]> units(text.Release());
    return std::unique_ptr<Inkwell::CText>(
        new Inkwell::CText(&quiet, std::move(units), count, capacity, nullptr));
}

// With no document window, the save's calls to begin, end, block and unblock do nothing.
class CNoDocument : public ISaveDocument {
public:
    void BeginSave() override {}
    void EndSave(bool) override {}
    void BlockEditing() override {}
    void UnblockEditing() override {}
};

// Warnings and save failures that the editor would show in a box are printed to the console
// instead.
class CBoxes : public ISaveMessages, public ISaveFailureBox {
public:
    void Warn(const std::string& text) override { std::printf("  box: %s\n", text.c_str()); }
    void ShowSaveFailure(const std::string& text) override {
        std::printf("  box: %s\n", text.c_str());
    }
};

void SaveText(Inkwell::CText& text, const SSaveFormat& format, const std::wstring& path) {
    CNoDocument document;
    CBoxes boxes;
    CSavePipeline pipeline(nullptr, boxes);
    // The same text is saved many times, so ResetRead is called before each save hands it to the
    // pipeline.
    text.ResetRead();
    SDocumentSave save;
    save.pipeline = &pipeline;
    save.document = &document;
    save.format = format;
    // The path is passed as a length and its UTF-16 units.
    save.path = tlib::TString(static_cast<uint32_t>(path.size()), path.c_str());
    save.text = &text;
    save.box = &boxes;
    // A failed save is printed rather than thrown, so the timings continue.
    if (!SaveDocumentFile(save))
        std::printf("  the save failed\n");
}

// The plain write of the same bytes: 1 MiB blocks, then a flush to disk.
void RawWrite(const std::string& bytes, const std::wstring& path) {
    WriteWhole(path, bytes.data(), bytes.size());
}

// The whole text as one block, as the editor's text hands it out.
class CSource : public Flow::ISource {
public:
    // Only a reference is kept, so the string must outlive the source.
    explicit CSource(const std::wstring& t) : t(t) {}
    bool HasData() override { return !done; }
    // The first call hands out the whole string at once and returns false; every later call
    // returns true without data.
    bool ReadData(const void** data, uint32_t* bytes) override {
        if (done)
            return true;
        *data = t.data();
        *bytes = static_cast<uint32_t>(t.size() * 2);
        done = true;
        return false;
    }
    bool ReadDataSize(uint32_t, const void**) override { return true; }
    const std::wstring& t;
    bool done = false;
};

// Takes the bytes and keeps none; lends one block of the size the file's
// writer lends, as the save's sink does.
class CNullSink : public Flow::ISink, public Flow::IBlockSink {
public:
    // One 4 MiB block is allocated once and lent again on every GetSpace, so no memory grows with
    // the output.
    CNullSink() : block(new uint8_t[kBlock]) {}
    // Only counts the bytes; the data is dropped.
    bool WriteData(const void*, uint32_t bytes) override {
        this->bytes += bytes;
        return false;
    }
    uint8_t* GetSpace(uint32_t, uint32_t* room) override {
        *room = kBlock;
        return block.get();
    }
    // Counts bytes that the filter encoded straight into the lent block.
    void Produced(uint32_t bytes) override { this->bytes += bytes; }
    uint64_t bytes = 0;

private:
    static const uint32_t kBlock = 4 * 1024 * 1024;
    std::unique_ptr<uint8_t[]> block;
};

// Indexed directly by the encoding value. Index 0 has no name.
const char* EncodingName(uint8_t e) {
    static const char* names[] = {"", "ANSI", "UTF-16 LE", "UTF-16 BE", "UTF-8"};
    return names[e];
}

// Cuts the file at path to `bytes` bytes in place (its other names stay).
void CutTo(const std::wstring& path, uint64_t bytes) {
    // The file is opened without sharing, and its end is set at bytes. Hard links share one file,
    // so the other name shrinks as well.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(bytes);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    FlushFileBuffers(h);
    CloseHandle(h);
}

// The save of a file with a second name, which is written in place: into a
// file half the new size (it grows), and into one that holds the same
// number of bytes.
void InPlaceSaves(Inkwell::CText& text, int runs) {
    std::printf("\nSaving UTF-8 (CR LF) into a file with two names (written in place)\n");
    SSaveFormat format;
    format.encoding = ceUtf8;
    format.newline = nlWindows;
    const std::wstring path = Path(L"inplace.txt"), twin = Path(L"inplace-twin.txt");
    // The first save creates the file that then gets its second name.
    SaveText(text, format, path);
    // If no hard link can be made in the temporary folder, the figure is skipped and the file
    // removed.
    if (!CreateHardLinkW(twin.c_str(), path.c_str(), nullptr)) {
        std::printf("  no second name can be made here (error %lu)\n", GetLastError());
        DeleteFileW(path.c_str());
        return;
    }
    // The bytes of that first save: what every later save writes again, and what the raw write
    // copies.
    const std::string bytes = ReadWhole(path);
    const std::wstring rawPath = Path(L"raw.bin");
    // With grows true, each save starts from a file cut to half its size. With grows false, the
    // file already holds exactly the bytes the save writes.
    for (bool grows : {true, false}) {
        STimes raw, t;
        for (int i = 0; i < runs; i++) {
            raw.Add(TimeOf([&] { RawWrite(bytes, rawPath); }));
            // The cut happens outside the timed body, so only the save is timed.
            if (grows)
                CutTo(path, bytes.size() / 2);
            t.Add(TimeOf([&] { SaveText(text, format, path); }));
        }
        // After the last run, the file is read through the second name. This shows the save wrote
        // into the shared file instead of putting a new file under one name.
        if (ReadWhole(twin) != bytes)
            std::printf("  the second name does not show the saved bytes\n");
        Report(grows ? "in place, grows from half" : "in place, same size", t,
               "raw write of the same bytes + flush", raw, 0, bytes.size() / 1e6);
    }
    DeleteFileW(rawPath.c_str());
    DeleteFileW(twin.c_str());
    DeleteFileW(path.c_str());
}

void LoadAndSave(size_t units, int runs) {
    // One text, built once, is what every load file and every save in this function comes from.
    std::wstring source = MakeText(units);
    double megabytes = 0;
    if (!saveOnly)
        std::printf("\nLoading %.0f MB of text in each encoding (from the file into the editor's "
                    "text, no painting)\n",
                    source.size() * 2 / 1e6);
    // The files, written by the save itself.
    CQuiet quiet;
    std::unique_ptr<Inkwell::CText> text(
        new Inkwell::CText(&quiet, source.data(), static_cast<int>(source.size()), nullptr));
    const uint8_t encodings[] = {ceUtf8, ceUtf16LE, ceUtf16BE, ceAnsi};
    for (uint8_t e : encodings) {
        if (saveOnly)
            break;
        SSaveFormat format;
        format.encoding = e;
        format.newline = nlWindows;
        std::wstring path = Path(e == ceUtf8      ? L"utf8.txt"
                                 : e == ceUtf16LE ? L"le.txt"
                                 : e == ceUtf16BE ? L"be.txt"
                                                  : L"ansi.txt");
        // Each file is written by the save itself, with CR LF, and these files are what the loads
        // below read.
        SaveText(*text, format, path);
    }
    // Baseline: read the UTF-8 file into one buffer and convert it with
    // MultiByteToWideChar into another.
    std::wstring utf8Path = Path(L"utf8.txt");
    // With saveOnly the baseline gets zero runs; the loops that would report it also stop at once.
    STimes baseline = Times(saveOnly ? 0 : runs, [&] {
        std::string bytes = ReadWhole(utf8Path);
        // The first three bytes are skipped as the byte-order mark. The first call, with no
        // buffer, only counts the units; the second converts them.
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3,
                                    static_cast<int>(bytes.size() - 3), nullptr, 0);
        std::unique_ptr<wchar_t[]> wide(new wchar_t[n]);
        MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3),
                            wide.get(), n);
        megabytes = bytes.size() / 1e6;
    });
    for (uint8_t e : encodings) {
        if (saveOnly)
            break;
        std::wstring path = Path(e == ceUtf8      ? L"utf8.txt"
                                 : e == ceUtf16LE ? L"le.txt"
                                 : e == ceUtf16BE ? L"be.txt"
                                                  : L"ansi.txt");
        double fileMegabytes = 0;
        // Each run opens the file afresh and loads it whole. The loaded text is destroyed inside
        // the timed body, so freeing it is counted too.
        STimes t = Times(runs, [&] {
            CWin32FileInput input(tlib::TString(static_cast<uint32_t>(path.size()), path.c_str()));
            // MB/s is measured over the file's own bytes, so a UTF-16 file, about twice the size
            // of the UTF-8 one, is credited with more megabytes.
            fileMegabytes = input.GetSize() / 1e6;
            std::unique_ptr<Inkwell::CText> loaded = LoadIntoText(input);
        });
        std::string figure = std::string("load ") + EncodingName(e) + " (CR LF)";
        // Only the UTF-8 load has a target, because its baseline decodes the same bytes.
        Report(figure.c_str(), t, "read + MultiByteToWideChar(UTF-8)", baseline,
               e == ceUtf8 ? 3 : 0, fileMegabytes);
    }

    // --in-place measures only the saves into a linked file.
    if (inPlaceOnly) {
        InPlaceSaves(*text, runs);
        return;
    }
    std::printf("\nSaving the same text (the whole save: filter, temporary file, flush, "
                "replace)\n");
    // Each row holds an encoding, a newline, the file name and the target ratio, where 0 means
    // none.
    const struct {
        uint8_t encoding, newline;
        const wchar_t* name;
        double target;
    } saves[] = {{ceUtf8, nlWindows, L"save-utf8.txt", 2},
                 {ceUtf16LE, nlWindows, L"save-le-crlf.txt", 2},
                 {ceUtf16LE, nlUnix, L"save-le-lf.txt", 0},
                 {ceAnsi, nlWindows, L"save-ansi.txt", 0}};
    for (const auto& s : saves) {
        SSaveFormat format;
        format.encoding = s.encoding;
        format.newline = s.newline;
        std::wstring path = Path(s.name);
        // An untimed first save produces the file whose bytes the raw write repeats, so the save
        // and the baseline write exactly the same bytes.
        SaveText(*text, format, path);
        std::string bytes = ReadWhole(path);
        std::wstring rawPath = Path(L"raw.bin");
        STimes raw, t;
        TimesByTurns(
            runs, [&] { SaveText(*text, format, path); }, t, [&] { RawWrite(bytes, rawPath); },
            raw);
        std::string figure = std::string("save ") + EncodingName(s.encoding) +
                             (s.newline == nlUnix ? " (LF)" : " (CR LF)");
        Report(figure.c_str(), t, "raw write of the same bytes + flush", raw, s.target,
               bytes.size() / 1e6);
        // The filter alone, from memory to nowhere.
        STimes encode = Times(runs, [&] {
            // A new filter and a new source are made each run, because a source hands out its text
            // only once.
            CTextFormatFilter filter(s.encoding, s.newline, true);
            CSource whole(source);
            CNullSink nowhere;
            filter.Process(&whole, &nowhere);
        });
        // MB/s is taken over the encoded file's size, so it compares directly with the save above.
        std::printf("    %-26s %6.0f ms (%4.0f..%4.0f) %6.1f MB/s\n", "the encoding alone",
                    encode.Median() * 1000, encode.Min() * 1000, encode.Max() * 1000,
                    bytes.size() / 1e6 / encode.Median());
        if (breakdown)
            filebench::PrintSaveBreakdown(*text, s.encoding, s.newline, path, runs);
        // Both files go after each row, so the next row starts with no file at its path.
        DeleteFileW(rawPath.c_str());
        DeleteFileW(path.c_str());
    }
    // In-place saves also follow the regular saves in the full run.
    InPlaceSaves(*text, runs);
    for (const wchar_t* name : {L"utf8.txt", L"le.txt", L"be.txt", L"ansi.txt"})
        DeleteFileW(Path(name).c_str());
}

// ANSI through the filter and the loader alone, from and to memory.
void AnsiThroughput(size_t units, int runs) {
    std::printf("\nCode page 1252 on its own (memory to memory)\n");
    // Every unit of a surrogate pair becomes 'x', so no character outside the BMP reaches the code
    // page 1252 encoder.
    std::wstring text = MakeText(units);
    for (wchar_t& c : text)
        if (c >= 0xD800 && c <= 0xDFFF)
            c = L'x';
    // Collects the encoded bytes in memory, so the decode below can read them back.
    class CSink : public Flow::ISink {
    public:
        bool WriteData(const void* data, uint32_t bytes) override {
            out.append(static_cast<const char*>(data), bytes);
            return false;
        }
        std::string out;
    };
    CSink sink;
    double encode = Times(runs, [&] {
                        sink.out.clear();
                        // One byte per unit is the size an ANSI encoding of this text takes.
                        sink.out.reserve(text.size());
                        CTextFormatFilter filter(ceAnsi, nlUnix, true);
                        CSource source(text);
                        filter.Process(&source, &sink);
                    }).Median();
    // Reads from the string in memory, so the decode figure includes no disk work.
    class CInput : public ITextFileInput {
    public:
        explicit CInput(const std::string& b) : b(b) {}
        uint64_t GetSize() override { return b.size(); }
        uint32_t Read(void* data, uint32_t n) override {
            // k is the smaller of the request and what remains; at the end it is 0, which tells
            // the loader the input has ended.
            uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, b.size() - at));
            std::memcpy(data, b.data() + at, k);
            at += k;
            return k;
        }
        const std::string& b;
        size_t at = 0;
    };
    // Each decode run reads the bytes the last encode run left in sink.out.
    double decode = Times(runs, [&] {
                        CInput input(sink.out);
                        CSystemCharClassifier classifier;
                        CTextLoader loader(classifier, nullptr, SFormatDefaults());
                        SLoadOptions options;
                        options.invalidCharacters = 1;
                        CLoadedText loaded;
                        loader.Load(input, options, false, loaded);
                    }).Median();
    // Both rates are measured over the ANSI bytes.
    double mb = sink.out.size() / 1e6;
    std::printf("  %-44s %8.0f ms  %7.1f MB/s\n", "encode (filter, LF)", encode * 1000,
                mb / encode);
    std::printf("  %-44s %8.0f ms  %7.1f MB/s\n", "decode (loader with the filter and the check)",
                decode * 1000, mb / decode);
}

// An ASCII file of `bytes` bytes, made without holding it in memory.
void MakeAsciiFile(const std::wstring& path, uint64_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // The line is repeated past 1 MiB and then cut to exactly 1 MiB, so the block ends mid-line
    // and lines run across block boundaries.
    std::string block;
    while (block.size() < (1u << 20))
        block += "The quick brown fox jumps over the lazy dog, again and again.\r\n";
    block.resize(1 << 20);
    // Whole blocks are written, then a shorter last one if the size calls for it. The file is not
    // flushed.
    while (bytes > 0) {
        DWORD n = static_cast<DWORD>(std::min<uint64_t>(bytes, block.size())), w = 0;
        WriteFile(h, block.data(), n, &w, nullptr);
        bytes -= n;
    }
    CloseHandle(h);
}

void LargeFiles() {
    std::printf("\nLarge ASCII files (one copy of the text plus one block)\n");
    const uint64_t mb = 1024 * 1024;
    std::vector<uint64_t> sizes;
    // --quick tries only one small file; the full run steps from 600 to 1000 MiB.
    if (quick)
        sizes = {64 * mb};
    else
        sizes = {600 * mb, 700 * mb, 800 * mb, 900 * mb, 1000 * mb};
    std::wstring path = Path(L"large.txt");
    for (uint64_t size : sizes) {
        MakeAsciiFile(path, size);
        // Peak memory before the load, printed next to the peak after it. On Wine both are present
        // figures.
        double before = PeakMegabytes();
        double t0 = Now();
        // The first size that fails to open ends the series, since larger ones would fail as well.
        try {
            CWin32FileInput input(tlib::TString(static_cast<uint32_t>(path.size()), path.c_str()));
            SLoadResult result;
            std::unique_ptr<Inkwell::CText> text = LoadIntoText(input, &result);
            std::printf("  %4.0f MB opens: %d lines in %.1f s, private memory with the text "
                        "held %.0f MB (before: %.0f MB)\n",
                        size / 1e6 * 1e6 / mb, text->GetLineCount(), Now() - t0, PeakMegabytes(),
                        before);
        } catch (const TFileLoadException& e) {
            std::printf("  %4.0f MB does not open: %s (kind %d), private memory after %.0f MB\n",
                        size / 1e6 * 1e6 / mb, e.Message().c_str(), e.Kind(), PeakMegabytes());
            break;
        } catch (const fw::Exception& e) {
            std::printf("  %4.0f MB does not open: %s\n", size / 1e6 * 1e6 / mb,
                        e.Message().c_str());
            break;
        }
    }
    DeleteFileW(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Unknown arguments are ignored. --runs without a following value is ignored too; a value of 0
    // or a non-number gives 1 run through std::max.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--save") == 0)
            saveOnly = true;
        else if (std::strcmp(argv[i], "--breakdown") == 0)
            saveOnly = breakdown = true;
        else if (std::strcmp(argv[i], "--open") == 0)
            openOnly = true;
        else if (std::strcmp(argv[i], "--in-place") == 0)
            saveOnly = inPlaceOnly = true;
        else if (std::strcmp(argv[i], "--one-thread") == 0)
            CTextFormatFilter::SetParallelMinimum(CTextFormatFilter::NeverParallel);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runCount = std::max(1, std::atoi(argv[++i]));
    }
    // --runs wins. Otherwise --quick gives 1 run and the full benchmark gives 5.
    int runs = runCount ? runCount : quick ? 1 : 5;
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // The process id in the folder name keeps two benchmarks running at once from sharing files.
    folder = std::wstring(temp) + L"qb-filebench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    // The backslash is added after the folder is created, so Path can simply append names.
    folder += L"\\";
    std::printf("filebench%s: medians (minimum..maximum) of %d runs\n", quick ? " --quick" : "",
                runs);
    try {
        size_t units = quick ? 4 * 1000 * 1000 : 50 * 1000 * 1000;
        // --open runs only this part. --save, --breakdown and --in-place skip it.
        if (openOnly || !saveOnly)
            filebench::PrintOpenBreakdown(folder.c_str(), quick ? 4 : 50, runs);
        if (!openOnly)
            LoadAndSave(units, runs);
        // AnsiThroughput and LargeFiles run only when no mode option was given.
        if (!saveOnly && !openOnly) {
            AnsiThroughput(units, runs);
            LargeFiles();
        }
    } catch (const fw::Exception& e) {
        std::printf("failed: %s\n", e.Message().c_str());
    } catch (const tlib::TException& e) {
        std::printf("failed: %ls\n", e.GetMessage());
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
    }
    // The trailing backslash is removed for the call. RemoveDirectoryW removes only an empty
    // folder, so any file still in it keeps the folder.
    RemoveDirectoryW(folder.substr(0, folder.size() - 1).c_str());
    // The exit code is 0 in every case; failures show only in the printed text.
    return 0;
}
