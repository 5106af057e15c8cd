// CTextFormatFilter: the last stage of every save. It reads the text in the
// editor's form (UTF-16, LF alone between lines, a terminating LF) and
// writes the file's bytes: the byte-order mark once at the start of a
// Unicode file (an empty text gives the mark alone; ANSI has none), every
// LF as the chosen newline, and the terminating LF dropped when the final
// newline is off.
//
// Process may be called several times with more text each time (when plug-in
// stages stand before it); the mark, a held-back LF and half a surrogate
// pair carry over between the calls.
//
// A character the encoding cannot hold fails the save: a lone surrogate is
// the only such character (ANSI writes "?" for everything that code page
// 1252 lacks). It fails on every path, the UTF-16 LE + LF fast path, which
// copies whole blocks, included.
//
// Output goes to the sink in whole blocks, no call per character: encoded
// straight into the sink's own buffer where the sink lends it
// (Flow::IBlockSink, as the file sink does), otherwise into a local buffer
// that is handed on with WriteData.
//
// A large block is encoded in pairs of pieces, the second of each pair on a
// helper thread (CEncodeHelper) while this thread encodes the first; the
// bytes come out in the text's order all the same.
#pragma once

#include "app/textfile/TextFormat.h"
#include "base/IBlockSink.h"
#include "plugin-host/ISaveHandler.h"

#include <cstdint>
#include <memory>

class CEncodeHelper;

class CTextFormatFilter : public ISaveHandler {
public:
    CTextFormatFilter(uint8_t encoding, uint8_t newline, bool finalNewline);
    ~CTextFormatFilter() override;

    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool failed) override;
    bool Process(Flow::ISource* source, Flow::ISink* sink) override;
    // After the last Process: throws when the text ended inside a
    // surrogate pair.
    void Finish();

    // The fewest units each piece of a pair encoded on two threads must
    // have; below twice that the block is encoded on this thread alone. For
    // tests, which make the pieces small; not for use while another thread
    // encodes.
    static void SetParallelMinimum(uint32_t units);
    static uint32_t DefaultParallelMinimum();
    // A minimum no block reaches: every block on this thread alone.
    static const uint32_t NeverParallel = 0x10000000;

    uint8_t GetEncoding() const { return Encoding; }
    uint8_t GetNewline() const { return Newline; }
    bool GetFinalNewline() const { return FinalNewline; }

private:
    // Large enough that the file sink passes each block straight on.
    static const uint32_t kOutSize = 256 * 1024;

    uint8_t Encoding;
    uint8_t Newline;
    bool FinalNewline;
    bool NewlinePending;
    bool First;
    wchar_t pendingHigh; // a high surrogate waiting for its partner, or 0
    uint8_t* own;        // the local buffer, made when first needed
    uint8_t* out;        // where the bytes go: own, lent room, or null
    uint32_t capacity;   // of out
    uint32_t used;       // bytes in out not yet handed on
    Flow::ISink* sink;
    Flow::IBlockSink* lender;              // the sink's lending face, or null
    std::unique_ptr<CEncodeHelper> helper; // made with the first pair
    static uint32_t parallelMinimum;

    CEncodeHelper& Helper();

    void ProcessFast(Flow::ISource* source);
    // Encodes a block; plain characters inline, the rest through Unit.
    template <int E> void EncodeBlock(const wchar_t* units, uint32_t n);
    // One unit the slow way: surrogate pairs, newlines, a pending newline.
    void Unit(uint32_t u);
    void Emit(uint32_t c);
    void WriteChar(uint32_t c);
    void WriteNewline();
    // Hands the bytes in out on; lent room is gone afterwards.
    void HandOn();
    // Hands the bytes on and gets room for at least `minimum` more.
    void MakeRoom(uint32_t minimum);
    [[noreturn]] static void InvalidCharacter();
};
