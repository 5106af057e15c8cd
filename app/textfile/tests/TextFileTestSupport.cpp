/*
 * Test helpers for loading and saving text files. They provide a fake character classifier, an
 * in-memory file input, a UTF-16 block source, and sinks that collect output, one of which also
 * lends write room and checks how it is used. Load builds a CTextLoader over these fakes. Save and
 * SaveLent drive a CTextFormatFilter with Process, then Finish, then End(false). CNonFiles creates
 * folder, FIFO, pipe and device paths, and keeps its named pipe server open while the object
 * lives.
 */
#include "app/textfile/tests/TextFileTestSupport.h"

#include "app/textfile/CTextFormatFilter.h"
#include "base/WinApi.h"
#include "framework/Exception.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tftest {

// Every unit is marked defined, and units below 0x20, from 0x7F to 0x9F, and U+FEFF also get
// kControl. U+0378, U+FFFE and U+FFFF are then set to 0, which clears both bits. `largest` keeps
// the biggest count seen in one call.
void CFakeClassifier::Classify(const wchar_t* units, int count, uint16_t* types) {
    calls++;
    if (count > largest)
        largest = count;
    for (int i = 0; i < count; i++) {
        wchar_t u = units[i];
        uint16_t t = kDefined;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFEFF)
            t |= kControl;
        if (u == 0x0378 || u == 0xFFFE || u == 0xFFFF)
            t = 0;
        types[i] = t;
    }
}

CNonFiles::CNonFiles(const std::wstring& folder) {
    // The process id in the pipe name gives each test process its own pipe.
    const std::wstring name =
        L"\\\\.\\pipe\\quillbox-test-" + std::to_wstring(GetCurrentProcessId());
    // One instance, overlapped so that a connection can be asked about
    // without waiting.
    pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE,
                            1, 512, 512, 0, nullptr);
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::wstring sub = folder + L"sub";
    CreateDirectoryW(sub.c_str(), nullptr);
    entries.push_back({"folder", sub, EPathKind::Folder});
    const std::wstring fifo = folder + L"fifo.txt";
    // The FIFO entry exists only when MakeFifo succeeds, so tests can see one entry fewer.
    if (testsupport::MakeFifo(fifo))
        entries.push_back({"fifo", fifo, EPathKind::Pipe});
    else
        std::printf("[  SKIPPED ] no FIFO can be made here\n");
    entries.push_back({"character device", L"Z:\\dev\\null", EPathKind::Device});
    entries.push_back({"named pipe", name, EPathKind::Pipe});
    entries.push_back({"NUL in a folder", folder + L"NUL", EPathKind::Device});
    entries.push_back({"COM1", L"COM1", EPathKind::Device});
}

CNonFiles::~CNonFiles() {
    CloseHandle(pipe);
    // The FIFO is found again by its entry name, so that name must stay exactly "fifo".
    for (const SEntry& e : entries)
        if (std::string(e.name) == "fifo")
            testsupport::RemoveFifo(e.path);
}

bool CNonFiles::PipeWasConnected() {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Pending: nobody has come. A client still there or gone again answers
    // otherwise (ERROR_PIPE_CONNECTED, ERROR_NO_DATA).
    const bool connected =
        !ConnectNamedPipe(pipe, &overlapped) && GetLastError() != ERROR_IO_PENDING;
    // The pending connect is cancelled before its event is closed.
    CancelIo(pipe);
    CloseHandle(overlapped.hEvent);
    return connected;
}

// Hands out the smallest of n, the bytes left and `chunk`. For example, 10 bytes with a chunk of 4
// read as 4, 4, 2, then 0 at the end.
uint32_t CMemoryInput::Read(void* data, uint32_t n) {
    size_t left = bytes.size() - at;
    size_t take = n < left ? n : left;
    if (take > chunk)
        take = chunk;
    std::memcpy(data, bytes.data() + at, take);
    at += take;
    return static_cast<uint32_t>(take);
}

bool CBlockSource::ReadData(const void** data, uint32_t* bytes) {
    // The end is reported on the call after the last block. That call leaves `data` and `bytes`
    // unset.
    if (at >= text.size()) {
        ended = true;
        return true;
    }
    size_t n = text.size() - at;
    if (!blocks.empty()) {
        // Block sizes cycle. A size of 0, or one at least as large as what remains, hands out the
        // rest. For example, 5 units with blocks {2} give 2, 2, 1 units, which are 4, 4, 2 bytes.
        size_t b = blocks[next++ % blocks.size()];
        if (b > 0 && b < n)
            n = b;
    }
    *data = text.data() + at;
    *bytes = static_cast<uint32_t>(n * 2);
    at += n;
    return false;
}

bool CBlockSource::ReadDataSize(uint32_t, const void**) {
    throw fw::Exception("ReadDataSize not implemented");
}

std::wstring Units(std::initializer_list<uint16_t> units) {
    std::wstring s;
    for (uint16_t u : units)
        s += static_cast<wchar_t>(u);
    return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

std::string Hex(const std::string& bytes) {
    std::string s;
    char h[4];
    for (unsigned char c : bytes) {
        // Four bytes hold "XX " plus the terminating NUL.
        std::snprintf(h, sizeof h, "%02X ", c);
        s += h;
    }
    return s;
}

std::string HexUnits(const std::wstring& units) {
    std::string s;
    char h[8];
    for (wchar_t c : units) {
        std::snprintf(h, sizeof h, "%04X ", static_cast<unsigned>(c));
        s += h;
    }
    return s;
}

SLoaded Load(const std::string& bytes, SLoadOptions options, const SFormatDefaults& defaults,
             uint32_t blockSize, uint32_t chunk, IInvalidCharactersQuestion* question,
             bool mayAsk) {
    CFakeClassifier classifier;
    CTextLoader loader(classifier, question, defaults, blockSize);
    CMemoryInput input(bytes, chunk);
    CLoadedText text;
    SLoaded loaded;
    loaded.result = loader.Load(input, options, mayAsk, text);
    // Empty text may have no unit buffer, so an empty literal takes its place.
    loaded.text.assign(text.GetUnits() ? text.GetUnits() : L"", text.GetCount());
    return loaded;
}

std::string Save(const std::wstring& text, uint8_t encoding, uint8_t newline, bool finalNewline,
                 std::vector<uint32_t> blocks) {
    CTextFormatFilter filter(encoding, newline, finalNewline);
    CBlockSource source(text, std::move(blocks));
    CMemorySink sink;
    filter.Process(&source, &sink);
    filter.Finish();
    filter.End(false);
    return sink.out;
}

bool CLendingSink::WriteData(const void* data, uint32_t bytes) {
    // A write while room is lent counts as a fault, but the bytes are still appended.
    if (outstanding)
        faults++;
    return CMemorySink::WriteData(data, bytes);
}

bool CLendingSink::GuardIntact() const {
    for (uint32_t i = lent; i < space.size(); i++)
        if (space[i] != 0xA5)
            return false;
    return true;
}

uint8_t* CLendingSink::GetSpace(uint32_t minimum, uint32_t* room) {
    // Linear congruential step. For example, minimum 10 with (state >> 8) % 301 = 17 lends 27
    // bytes inside a 91-byte buffer filled with 0xA5.
    state = state * 1103515245u + 12345u;
    lent = minimum + (state >> 8) % 301;
    space.assign(lent + kGuard, 0xA5);
    outstanding = true;
    *room = lent;
    return space.data();
}

void CLendingSink::Produced(uint32_t bytes) {
    // A fault is counted when nothing was lent, when more bytes are produced than lent, or when a
    // guard byte changed. At most `lent` bytes are kept.
    if (!outstanding || bytes > lent || !GuardIntact())
        faults++;
    outstanding = false;
    out.append(reinterpret_cast<const char*>(space.data()), std::min(bytes, lent));
}

std::string SaveLent(const std::wstring& text, uint8_t encoding, uint8_t newline, bool finalNewline,
                     std::vector<uint32_t> blocks, uint32_t seed) {
    CTextFormatFilter filter(encoding, newline, finalNewline);
    CBlockSource source(text, std::move(blocks));
    CLendingSink sink(seed);
    filter.Process(&source, &sink);
    filter.Finish();
    filter.End(false);
    // The failed expectation marks the test failed, but the output is still returned for further
    // checks.
    EXPECT_EQ(sink.faults, 0) << "the lent room was misused";
    return sink.out;
}

} // namespace tftest
