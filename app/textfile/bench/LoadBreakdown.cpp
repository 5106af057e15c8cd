/*
 * Measures where the time goes when a large ASCII CR LF file in code page 1252 is opened.
 * PrintOpenBreakdown writes the generated text to open.txt and times the full open (the loader,
 * then a CText built from the loader's released buffer). It then times the loader alone, and then
 * each stage by itself on buffers the stages share. Time runs a setup step outside the timer and
 * the body inside it, and Print reports the median, the range and the throughput. The file is
 * deleted at the end.
 */
#include "app/textfile/bench/LoadBreakdown.h"

#include "app/textfile/LoadScan.h"
#include "app/textfile/InvalidCharacters.h"
#include "app/textfile/NewlineConversion.h"
#include "app/textfile/TextLoader.h"
#include "app/textfile/bench/BenchTimes.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/ITextEventHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace filebench {

namespace {

// Event handler whose two notifications do nothing; every CText built here is given it, so
// building one reports to no one.
class CQuiet : public Inkwell::ITextEventHandler {
public:
    void TextChangeStart(Inkwell::CTextLocation, Inkwell::CTextLocation) override {}
    void TextChanged(Inkwell::CTextLocation, Inkwell::CTextLocation,
                     Inkwell::CTextLocation) override {}
};

// The start-up benchmark's text: lines of 20 to 67 characters of one
// sentence, trailing blanks removed, each ended by CR LF.
std::string MakeCrLfText(int megabytes) {
    static const char line[] = "The quick brown fox jumps over the lazy dog; 0123456789 abcdefghij";
    size_t total = static_cast<size_t>(megabytes) * 1024 * 1024;
    std::string text;
    // The slack covers the last line, which may start just under the target and add up to 68 bytes
    // with its CR LF, so the string never regrows.
    text.reserve(total + 100);
    for (unsigned i = 0; text.size() < total; i++) {
        // Lengths cycle through 20 + (i * 7) % 48, capped at the 66 characters of the sentence; i
        // = 0 gives 20, which ends on the space after fox and is trimmed to 19.
        size_t n = std::min<size_t>(20 + (i * 7) % 48, sizeof line - 1);
        while (n > 0 && line[n - 1] == ' ')
            n--;
        text.append(line, n);
        text += "\r\n";
    }
    return text;
}

void Print(const char* stage, const STimes& t, double megabytes) {
    std::printf("  %-46s %6.0f ms (%4.0f..%4.0f) %7.1f MB/s\n", stage, t.Median() * 1000,
                t.Min() * 1000, t.Max() * 1000, megabytes / t.Median());
}

// Calls before ahead of each run, outside the timed span, so refilling a buffer is not counted,
// and returns the durations of all runs.
STimes Time(int runs, const std::function<void()>& before, const std::function<void()>& body) {
    STimes times;
    for (int i = 0; i < runs; i++) {
        before();
        double t0 = Now();
        body();
        times.Add(Now() - t0);
    }
    return times;
}

} // namespace

void PrintOpenBreakdown(const wchar_t* folder, int megabytes, int runs) {
    std::string bytes = MakeCrLfText(megabytes);
    std::wstring path = std::wstring(folder) + L"open.txt";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    double mb = bytes.size() / 1e6;
    tlib::TString tpath(static_cast<uint32_t>(path.size()), path.c_str());
    std::printf("\nOpening a %d MB ANSI CR LF file (as startbench makes it), stage by stage\n",
                megabytes);

    CQuiet quiet;
    CSystemCharClassifier classifier;
    auto loadInto = [&](CLoadedText& text) {
        CWin32FileInput input(tpath);
        CTextLoader loader(classifier, nullptr, SFormatDefaults());
        SLoadOptions options;
        loader.Load(input, options, false, text);
    };
    STimes whole = Time(
        runs, [] {},
        [&] {
            CLoadedText text;
            loadInto(text);
            int count = static_cast<int>(text.GetCount());
            int capacity = static_cast<int>(text.GetCapacity());
            // Ownership of the loader's buffer passes to the CText through a unique_ptr, together
            // with count and capacity, in the form the editor's open receives it.
            std::unique_ptr<wchar_t[]> units(text.Release());
            Inkwell::CText built(&quiet, std::move(units), count, capacity, nullptr);
        });
    Print("the whole open (loader + the editor's text)", whole, mb);

    STimes load = Time(
        runs, [] {},
        [&] {
            CLoadedText text;
            loadInto(text);
        });
    Print("  the loader alone", load, mb);

    // The stages one at a time, on one buffer.
    uint32_t capacity = static_cast<uint32_t>(bytes.size()) + 16384;
    // The decode, newline, invalid-character and copy stages below share this buffer, each using
    // the count the stage before it left.
    std::unique_ptr<wchar_t[]> units(new wchar_t[capacity]);
    std::unique_ptr<uint8_t[]> block(new uint8_t[CTextLoader::kBlockSize]);
    uint32_t count = 0;
    Print("    allocate the text and touch every page",
          Time(
              runs, [] {},
              [&] {
                  // Writes one unit every 2048, which is one 4 KiB page with 2-byte wchar_t, so
                  // every page gets committed; volatile keeps the writes.
                  std::unique_ptr<wchar_t[]> fresh(new wchar_t[capacity]);
                  volatile wchar_t* touch = fresh.get();
                  for (uint32_t i = 0; i < capacity; i += 2048)
                      touch[i] = 0;
              }),
          mb);
    Print("    read the file in 1 MiB blocks",
          Time(
              runs, [] {},
              [&] {
                  CWin32FileInput input(tpath);
                  while (input.Read(block.get(), CTextLoader::kBlockSize))
                      ;
              }),
          mb);
    STimes decode = Time(
        runs, [] {},
        [&] {
            // Decodes from memory so that no file reading is counted; count becomes the byte
            // count, one unit per byte.
            LoadScan::DecodeCp1252(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), units.get());
            count = static_cast<uint32_t>(bytes.size());
        });
    Print("    decode 1252 (from memory)", decode, mb);
    uint32_t converted = 0;
    Print("    detect and convert the newlines",
          Time(
              runs,
              [&] {
                  // Refills the buffer outside the timer because conversion rewrites it in place;
                  // widening each byte gives the 1252 decode here only because the generated text
                  // is ASCII.
                  for (size_t i = 0; i < bytes.size(); i++)
                      units[i] = static_cast<uint8_t>(bytes[i]);
              },
              [&] {
                  // ConvertNewlines shrinks converted in place, each CR LF becoming one unit, and
                  // the later stages use that length.
                  converted = count;
                  ConvertNewlines(units.get(), converted, 0, 0, SFormatDefaults());
              }),
          mb);
    bool invalid = false;
    Print("    look for invalid characters",
          Time(
              runs, [] {},
              [&] { invalid = InvalidCharacters::Contains(units.get(), converted, classifier); }),
          mb);
    if (invalid)
        std::printf("      (the text holds invalid characters)\n");
    Print("    copy to fresh memory, build the text's index",
          Time(
              runs, [] {},
              [&] {
                  // Copying keeps units intact for the next run, since CText takes ownership of
                  // the buffer it is given; the copy is timed together with building the index.
                  std::unique_ptr<wchar_t[]> copy(new wchar_t[capacity]);
                  std::memcpy(copy.get(), units.get(), converted * sizeof(wchar_t));
                  Inkwell::CText built(&quiet, std::move(copy), static_cast<int>(converted),
                                       static_cast<int>(capacity), nullptr);
              }),
          mb);
    DeleteFileW(path.c_str());
}

} // namespace filebench
