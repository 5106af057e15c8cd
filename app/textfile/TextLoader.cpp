/*
 * Loads a text file into a buffer of UTF-16 units. CWin32FileInput opens the path, refuses
 * anything whose handle is not a plain file, and records the file's stamp. CTextLoader::Load wraps
 * LoadUnguarded, which reads the size, reads a first block to find a byte-order mark, sizes the
 * unit buffer from the payload, and decodes UTF-16 LE, UTF-16 BE, UTF-8 or code page 1252 block by
 * block. The decoded text then goes through newline conversion and the invalid-character filter.
 * On any failure Load frees the text and rethrows, with allocation failure turned into "too large"
 * and bad Unicode into "invalid format".
 */
#include "app/textfile/TextLoader.h"

#include "app/textfile/CUTF8Decoder.h"
#include "app/textfile/LoadExceptions.h"
#include "app/textfile/LoadScan.h"
#include "app/textfile/NewlineConversion.h"
#include "base/WinApi.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Used both when the file cannot be opened and when its size cannot be read.
const char kNotFound[] = "TForm1::LoadFile() - File not found";
const char kTooLarge[] = "TForm1::LoadFile() - File too large";

[[noreturn]] void TooLarge() {
    throw TFileLoadException(kTooLarge, TFileLoadException::TooLarge);
}

// Reads until `bytes` are read or the file ends.
uint32_t ReadFull(ITextFileInput& input, uint8_t* data, uint32_t bytes) {
    // A zero read ends the loop, so a total below `bytes` means the input ran out before the
    // requested count.
    uint32_t got = 0;
    while (got < bytes) {
        uint32_t n = input.Read(data + got, bytes - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool IsLow(wchar_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Throws on a low surrogate with no high one before it, and on a high surrogate that is last or is
// not followed by a low one. 0xFFFF is refused only in big-endian text. Example: D83D DE00 passes,
// with i stepping over the low half; DE00 alone throws.
void ValidateUtf16(const wchar_t* units, uint32_t count, bool bigEndian) {
    const char* text = bigEndian ? "TForm1::DecodeBuffer() - Invalid UTF-16 (big endian) data"
                                 : "TForm1::DecodeBuffer() - Invalid UTF-16 data";
    for (uint32_t i = 0; i < count; i++) {
        wchar_t u = units[i];
        if (u < 0xD800 || (u > 0xDFFF && u != 0xFFFF))
            continue;
        if (u == 0xFFFF) {
            if (bigEndian)
                throw CUnicodeException(text);
        } else if (IsLow(u) || i + 1 == count || !IsLow(units[i + 1])) {
            throw CUnicodeException(text);
        } else {
            i++;
        }
    }
}

// What a cut leaves of UTF-16 text: a high surrogate whose low half was
// never read.
void DropCutSurrogate(const wchar_t* units, uint32_t& count) {
    // Example: a count of 3 ending in D83D becomes 2, so validation does not take the cut for
    // invalid data.
    if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] < 0xDC00)
        count--;
}

} // namespace

void RefuseNotAFile(const tlib::TString& path, EPathKind kind) {
    if (IsNotAFile(kind))
        throw TFileLoadException("TForm1::LoadFile() - Not a file", TFileLoadException::NotAFile,
                                 NotAFileText(path, kind));
}

CWin32FileInput::CWin32FileInput(const tlib::TString& path) {
    // The share flags let other processes keep reading and writing the file while it is loaded.
    handle = CreateFileW(path.GetData(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw TFileLoadException(kNotFound, TFileLoadException::NotFound);
    // What was checked by name may have been replaced by a pipe since: the
    // handle's own type decides before anything is read.
    const EPathKind kind = HandleKindOf(handle);
    if (kind != EPathKind::File) {
        CloseHandle(handle);
        RefuseNotAFile(path, kind);
    }
    // The stamp comes from the open handle, and from the path only when the handle gives no valid
    // stamp.
    stamp = CFileStamp::OfHandle(handle);
    if (!stamp.IsValid())
        stamp = CFileStamp::Read(path.GetData());
}

CWin32FileInput::~CWin32FileInput() {
    CloseHandle(handle);
}

uint64_t CWin32FileInput::GetSize() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        throw TFileLoadException(kNotFound, TFileLoadException::NotFound);
    return static_cast<uint64_t>(size.QuadPart);
}

uint32_t CWin32FileInput::Read(void* data, uint32_t bytes) {
    DWORD got = 0;
    if (!ReadFile(handle, data, bytes, &got, nullptr))
        throw TFileLoadException("TForm1::LoadFile() - ReadFile() failed",
                                 TFileLoadException::NotFound);
    // Caps the reported count at the bytes asked for, so callers never advance past their buffer.
    return got <= bytes ? got : bytes;
}

CTextLoader::CTextLoader(ICharClassifier& classifier, IInvalidCharactersQuestion* question,
                         const SFormatDefaults& defaults, uint32_t blockSize)
    : classifier(classifier), question(question), defaults(defaults),
      blockSize(blockSize < 4 ? 4 : blockSize) {}

// Under forced ANSI, marks are not looked for, so a mark's bytes are decoded as text. Fewer than
// two bytes always count as ANSI.
uint8_t CTextLoader::DetectEncoding(const uint8_t* b, uint32_t n, bool forceAnsi,
                                    uint32_t* markLength) {
    *markLength = 0;
    if (forceAnsi || n < 2)
        return ceAnsi;
    if (b[0] == 0xFF && b[1] == 0xFE) {
        *markLength = 2;
        return ceUtf16LE;
    }
    if (b[0] == 0xFE && b[1] == 0xFF) {
        *markLength = 2;
        return ceUtf16BE;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        *markLength = 3;
        return ceUtf8;
    }
    return ceAnsi;
}

SLoadResult CTextLoader::Load(ITextFileInput& input, SLoadOptions& options, bool mayAsk,
                              CLoadedText& text) {
    // Any earlier text is freed first, so `text` is empty whenever an exception leaves Load.
    delete[] text.Release();
    try {
        return LoadUnguarded(input, options, mayAsk, text);
    } catch (const std::bad_alloc&) {
        delete[] text.Release();
        TooLarge();
    } catch (const CUnicodeException& e) {
        delete[] text.Release();
        throw TFileLoadException("TForm1::LoadFile() - Invalid format: " + e.Message(),
                                 TFileLoadException::InvalidFormat);
    } catch (...) {
        delete[] text.Release();
        throw;
    }
}

SLoadResult CTextLoader::LoadUnguarded(ITextFileInput& input, SLoadOptions& options, bool mayAsk,
                                       CLoadedText& text) {
    SLoadResult result;
    uint64_t size = input.GetSize();
    // Rejecting sizes from 0xFFFFFFFF up lets the byte count fit the uint32_t arithmetic below.
    if (size >= 0xFFFFFFFFull)
        TooLarge();
    uint32_t count = 0;
    if (size == 0) {
        // Nothing shows the format: the default, even when ANSI is forced.
        result.encoding = defaults.encoding;
        text.capacity = kCapacityStep;
        text.units = new wchar_t[text.capacity];
    } else {
        uint32_t total = static_cast<uint32_t>(size);
        // Example: a 2-byte file gets a 4-byte block but reads only its 2 bytes; a file larger
        // than blockSize reads blockSize bytes first.
        uint32_t blockBytes = total < blockSize ? (total < 4 ? 4 : total) : blockSize;
        std::unique_ptr<uint8_t[]> block(new uint8_t[blockBytes]);
        uint32_t got = ReadFull(input, block.get(), blockBytes < total ? blockBytes : total);
        uint32_t mark = 0;
        result.encoding = DetectEncoding(block.get(), got, options.charset == 1, &mark);
        uint32_t payload = total - mark;
        // UTF-16 gives one unit per two payload bytes and the other encodings are bounded by one
        // unit per byte; the extra one is headroom.
        uint64_t bound =
            (result.encoding == ceUtf16LE || result.encoding == ceUtf16BE ? payload / 2 : payload) +
            1ull;
        if (bound > kMaxUnits)
            TooLarge();
        // Rounds to the next multiple of kCapacityStep strictly above bound: a bound that is
        // already a multiple still gains a whole step.
        text.capacity = static_cast<uint32_t>(bound + kCapacityStep - bound % kCapacityStep);
        text.units = new wchar_t[text.capacity];
        wchar_t* out = text.units;
        // The bytes of the file after the mark: first what the first block
        // holds, then block by block, never more than the size measured.
        uint32_t done = got - mark;
        const uint8_t* first = block.get() + mark;
        switch (result.encoding) {
        case ceUtf16LE: {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
            // wchar_t holds little-endian UTF-16 here, so the bytes go straight into the unit
            // buffer and the rest of the file is read in place.
            std::memcpy(bytes, first, done);
            done += ReadFull(input, bytes + done, payload - done);
            result.cutShort = done < payload;
            // An odd byte count is an error only for a complete file. If the file was cut short,
            // count = done / 2 drops the stray byte.
            if (done % 2 && !result.cutShort)
                throw CUnicodeException("");
            count = done / 2;
            if (result.cutShort)
                DropCutSurrogate(out, count);
            ValidateUtf16(out, count, false);
            break;
        }
        case ceUtf16BE: {
            uint32_t n = got - mark;
            const uint8_t* p = first;
            uint32_t all = 0;
            // Holds the odd byte left at the end of a block as the high byte of the next unit.
            // Example: a block ending in 0x00 followed by one starting with 0x41 gives 0x0041.
            int carry = -1;
            for (;;) {
                all += n;
                uint32_t i = 0;
                if (carry >= 0 && n > 0) {
                    out[count++] = static_cast<wchar_t>(carry << 8 | p[0]);
                    carry = -1;
                    i = 1;
                }
                for (; i + 1 < n; i += 2)
                    out[count++] = static_cast<wchar_t>(p[i] << 8 | p[i + 1]);
                if (i < n)
                    carry = p[i];
                if (all >= payload)
                    break;
                n = ReadFull(input, block.get(),
                             payload - all < blockBytes ? payload - all : blockBytes);
                // A zero read before the payload is complete means the file shrank, which sets
                // cutShort below.
                if (n == 0)
                    break;
                p = block.get();
            }
            result.cutShort = all < payload;
            if (all % 2 && !result.cutShort)
                throw CUnicodeException("");
            if (result.cutShort)
                DropCutSurrogate(out, count);
            ValidateUtf16(out, count, true);
            break;
        }
        default: {
            CUTF8Decoder utf8;
            bool isUtf8 = result.encoding == ceUtf8;
            uint32_t n = got - mark;
            const uint8_t* p = first;
            uint32_t all = 0;
            for (;;) {
                all += n;
                if (isUtf8) {
                    // The decoder keeps a partial sequence across block boundaries, so a character
                    // split between blocks still decodes.
                    count += utf8.Decode(p, n, out + count);
                } else {
                    // Code page 1252 gives exactly one unit per byte.
                    LoadScan::DecodeCp1252(p, n, out + count);
                    count += n;
                }
                if (all >= payload)
                    break;
                n = ReadFull(input, block.get(),
                             payload - all < blockBytes ? payload - all : blockBytes);
                if (n == 0)
                    break;
                p = block.get();
            }
            result.cutShort = all < payload;
            // A sequence cut off by the end of a file cut short is dropped,
            // not taken for an invalid character.
            if (isUtf8 && !result.cutShort)
                count += utf8.Finish(out + count);
            break;
        }
        }
    }

    // Works on the decoded units in place and reports which newline and final-newline state the
    // file had.
    SNewlineResult newlines =
        ConvertNewlines(text.units, count, options.trailingNewline, options.newline, defaults);
    result.newline = newlines.newline;
    result.finalNewline = newlines.finalNewline;
    // A false result means the user cancelled the invalid-character question; the text is freed
    // and only the cancelled result returns.
    if (!InvalidCharacters::Filter(mayAsk, text.units, count, options.invalidCharacters,
                                   result.changed, classifier, question)) {
        delete[] text.Release();
        result.cancelled = true;
        return result;
    }
    text.count = count;
    static const wchar_t kLog[] = L".LOG\n";
    // Tested after conversion and filtering, against ".LOG" followed by LF, on the first five
    // units.
    result.dotLog = count >= 5 && std::memcmp(text.units, kLog, 5 * sizeof(wchar_t)) == 0;
    return result;
}
