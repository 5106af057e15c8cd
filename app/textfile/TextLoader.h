// Loading a document's file into the editor's text form.
//
// The file is read in blocks of about 1 MiB and each block is decoded
// straight into the one buffer that becomes the text (UTF-16 LE is read into
// it directly): besides the text, only one block exists, never the whole
// file's bytes. The buffer is sized by the text buffer's capacity rule, so
// that the editor control can adopt it without a copy.
//
// Steps: the byte-order mark (only EF BB BF, FF FE, FE FF; without one, or
// when ANSI is forced, code page 1252), decoding, newline conversion, the
// invalid-character filter (which may ask), and the ".LOG" check on the
// result: the units before the first LF are exactly ".LOG".
//
// Failures are TFileLoadException: kind 0 when the file cannot be found or
// read, 1 for an invalid format (an odd UTF-16 length, a broken surrogate
// pair, FFFF in big-endian data), 2 when the text cannot be held (4 GB and
// more, more units than the text's 32-bit count allows, memory exhausted at
// any point), 3 when the path is no file (a pipe, a device). Cancelling the
// invalid-character question is not a failure.
//
// A file that ends before the size measured when it was opened was cut
// short by another program while it was read: the load keeps what it read
// (a half unit or half surrogate pair at the cut is dropped, never taken for
// a format error) and reports it, so the document is known to differ from
// its file. Reading never goes past that size either: a file that grew
// meanwhile shows as changed by its stamp.
#pragma once

#include "app/filewatch/CFileStamp.h"
#include "app/textfile/InvalidCharacters.h"
#include "app/textfile/PathKind.h"
#include "app/textfile/TextFormat.h"
#include "base/TString.h"

#include <cstdint>

// Throws TFileLoadException kind 3, naming path, when kind is no file
// (a folder, a pipe, a device); returns otherwise.
void RefuseNotAFile(const tlib::TString& path, EPathKind kind);

// The bytes of a file, read in order.
class ITextFileInput {
public:
    virtual ~ITextFileInput() = default;
    virtual uint64_t GetSize() = 0;
    // Reads up to `bytes`; returns how many were read, 0 at the end. Throws
    // TFileLoadException kind 0 when reading fails.
    virtual uint32_t Read(void* data, uint32_t bytes) = 0;
    // The file's stamp as it was opened, before anything was read (invalid
    // when unknown).
    virtual CFileStamp GetStamp() { return CFileStamp(); }
};

// A file opened by its UTF-16 path for reading, sharing read and write.
// Opening throws TFileLoadException kind 0 "TForm1::LoadFile() - File not
// found" (a folder included), and kind 3 for a pipe or a device, which is
// closed again before anything is read from it.
class CWin32FileInput : public ITextFileInput {
public:
    explicit CWin32FileInput(const tlib::TString& path);
    CWin32FileInput(const CWin32FileInput&) = delete;
    CWin32FileInput& operator=(const CWin32FileInput&) = delete;
    ~CWin32FileInput() override;
    uint64_t GetSize() override;
    uint32_t Read(void* data, uint32_t bytes) override;
    CFileStamp GetStamp() override { return stamp; }

private:
    void* handle;
    CFileStamp stamp;
};

// The loaded text: units allocated with new[] on the shared C++ runtime
// heap, owned until Release hands them on (to the editor control).
class CLoadedText {
public:
    CLoadedText() = default;
    CLoadedText(const CLoadedText&) = delete;
    CLoadedText& operator=(const CLoadedText&) = delete;
    ~CLoadedText() { delete[] units; }

    wchar_t* GetUnits() const { return units; }
    uint32_t GetCount() const { return count; }
    uint32_t GetCapacity() const { return capacity; }
    wchar_t* Release() {
        wchar_t* u = units;
        units = nullptr;
        count = capacity = 0;
        return u;
    }

private:
    friend class CTextLoader;
    wchar_t* units = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

struct SLoadResult {
    uint8_t encoding = ceAnsi;
    uint8_t newline = nlUnix;
    bool finalNewline = false;
    bool changed = false;   // the filter removed or replaced something
    bool cancelled = false; // the user cancelled the question
    bool dotLog = false;    // the first line is ".LOG"
    bool cutShort = false;  // the file ended before its size said
};

class CTextLoader {
public:
    static const uint32_t kBlockSize = 1024 * 1024;
    // The buffer's capacity rule: the next multiple of kCapacityStep above
    // the units.
    static const uint32_t kCapacityStep = 16384;
    // The largest text, in units, the editor can hold.
    static const uint32_t kMaxUnits = 0x7FFFFFFF - kCapacityStep;

    CTextLoader(ICharClassifier& classifier, IInvalidCharactersQuestion* question,
                const SFormatDefaults& defaults, uint32_t blockSize = kBlockSize);

    // Loads the file; `options.invalidCharacters` receives the user's
    // answer. On cancel, text is left empty and result.cancelled is set.
    SLoadResult Load(ITextFileInput& input, SLoadOptions& options, bool mayAsk, CLoadedText& text);

    // The encoding a file's first bytes name (1 when none, or when ANSI is
    // forced) and the length of its mark.
    static uint8_t DetectEncoding(const uint8_t* bytes, uint32_t count, bool forceAnsi,
                                  uint32_t* markLength);

private:
    ICharClassifier& classifier;
    IInvalidCharactersQuestion* question;
    SFormatDefaults defaults;
    uint32_t blockSize;

    SLoadResult LoadUnguarded(ITextFileInput& input, SLoadOptions& options, bool mayAsk,
                              CLoadedText& text);
};
