// Fixtures shared by the tests of loading and saving document files.
#pragma once

#include "app/textfile/InvalidCharacters.h"
#include "app/textfile/PathKind.h"
#include "app/textfile/TextLoader.h"
#include "base/IBlockSink.h"
#include "base/ISink.h"
#include "base/ISource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tftest {

// Classifies like Wine 8 does for the units that matter: NUL, CR, FF, ESC,
// the C1 range and U+FEFF are control characters (TAB and LF too); U+0378,
// U+FFFE and U+FFFF are undefined; everything else, surrogates included, is
// defined. Counts its calls.
class CFakeClassifier : public ICharClassifier {
public:
    void Classify(const wchar_t* units, int count, uint16_t* types) override;
    int calls = 0;
    int largest = 0;
};

class CAnswer : public IInvalidCharactersQuestion {
public:
    explicit CAnswer(int answer) : answer(answer) {}
    int Ask() override {
        asked++;
        return answer;
    }
    int answer;
    int asked = 0;
};

// A file's bytes in memory, handed out in reads of at most `chunk` bytes.
// `size` may claim more (or fewer) bytes than there are.
class CMemoryInput : public ITextFileInput {
public:
    explicit CMemoryInput(std::string bytes, uint32_t chunk = 0xFFFFFFFF)
        : bytes(std::move(bytes)), chunk(chunk), size(this->bytes.size()) {}
    uint64_t GetSize() override { return size; }
    uint32_t Read(void* data, uint32_t n) override;

    std::string bytes;
    uint32_t chunk;
    uint64_t size;
    size_t at = 0;
};

// UTF-16 text handed out in blocks of the given sizes in units (cycling);
// ReadDataSize is refused, as the editor's text refuses it.
class CBlockSource : public Flow::ISource {
public:
    CBlockSource(std::wstring text, std::vector<uint32_t> blocks = {})
        : text(std::move(text)), blocks(std::move(blocks)) {}
    bool HasData() override { return !ended; }
    bool ReadData(const void** data, uint32_t* bytes) override;
    bool ReadDataSize(uint32_t, const void**) override;

    std::wstring text;
    std::vector<uint32_t> blocks;
    size_t at = 0, next = 0;
    bool ended = false;
};

class CMemorySink : public Flow::ISink {
public:
    bool WriteData(const void* data, uint32_t bytes) override {
        out.append(static_cast<const char*>(data), bytes);
        writes++;
        return false;
    }
    std::string out;
    int writes = 0;
};

// A memory sink that also lends room, as the file sink does: each time a
// room of `minimum` up to `minimum` + 300 bytes (chosen by the seed), with
// guard bytes behind it that must stay untouched. Counts the faults it sees:
// bytes written past the room, more bytes produced than lent, a WriteData
// while room is lent.
class CLendingSink : public CMemorySink, public Flow::IBlockSink {
public:
    explicit CLendingSink(uint32_t seed) : state(seed | 1) {}
    bool WriteData(const void* data, uint32_t bytes) override;
    uint8_t* GetSpace(uint32_t minimum, uint32_t* room) override;
    void Produced(uint32_t bytes) override;

    int faults = 0;

private:
    static const uint32_t kGuard = 64;
    uint32_t state;
    std::vector<uint8_t> space;
    uint32_t lent = 0;
    bool outstanding = false;

    bool GuardIntact() const;
};

// Things that are no files, made in folder (a path with its final
// separator) for the refusals of loading and saving: a folder, a FIFO (when
// the system can make one here), a character device reached through a
// drive, a live named pipe (its server is held while this object lives),
// and the reserved device names NUL and COM1.
class CNonFiles {
public:
    struct SEntry {
        const char* name;
        std::wstring path;
        EPathKind kind;
    };
    explicit CNonFiles(const std::wstring& folder);
    CNonFiles(const CNonFiles&) = delete;
    CNonFiles& operator=(const CNonFiles&) = delete;
    ~CNonFiles();

    std::vector<SEntry> entries;
    // Whether a client has connected to the pipe (nothing may).
    bool PipeWasConnected();

private:
    void* pipe;
};

std::wstring Units(std::initializer_list<uint16_t> units);
std::string Bytes(std::initializer_list<int> bytes);
std::string Hex(const std::string& bytes);
std::string HexUnits(const std::wstring& units);

// Loads bytes with the given options through the fake classifier.
struct SLoaded {
    SLoadResult result;
    std::wstring text;
};
SLoaded Load(const std::string& bytes, SLoadOptions options = SLoadOptions(),
             const SFormatDefaults& defaults = SFormatDefaults(), uint32_t blockSize = 1 << 20,
             uint32_t chunk = 0xFFFFFFFF, IInvalidCharactersQuestion* question = nullptr,
             bool mayAsk = false);

// Saves text (internal form) with the text-format filter alone.
std::string Save(const std::wstring& text, uint8_t encoding, uint8_t newline, bool finalNewline,
                 std::vector<uint32_t> blocks = {});
// The same into a CLendingSink with the given seed; a fault of the filter's
// use of the lent room fails the calling test.
std::string SaveLent(const std::wstring& text, uint8_t encoding, uint8_t newline, bool finalNewline,
                     std::vector<uint32_t> blocks, uint32_t seed);

} // namespace tftest
