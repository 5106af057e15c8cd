// Codex::CFileSink: writes a file through its Win32 handle, which it owns.
//
// Writes are collected in a 64 KiB buffer and reach the file when the buffer
// is full and at Close, so that a writer that sends one character at a time
// costs one system call per 64 KiB. A write that the system does not take
// whole is a failure: a full disk (ERROR_DISK_FULL), since the system's
// call may report success and set no error for it (Wine). Every failure
// keeps the system's error code (GetError) and sets it again as the last
// error before the exception leaves. Close flushes, always closes the handle and marks the
// sink closed, and then reports a failed flush or close; a failed write
// leaves the sink open for the owner to close. The destructor never throws:
// a sink destroyed while open is flushed and closed quietly.
//
// FlushToDisk writes the buffered bytes and asks the system to put them on
// the disk (FlushFileBuffers), for writers that must know the data is stored
// before they go on, such as an atomic replacement.
//
// WriteBehind switches the sink to writing on a thread of its own (see
// CWriteBehind), for large files that the writer produces as it goes; a
// failed write then shows at a later WriteData, FlushToDisk or Close.
//
// The sink lends its buffer (Flow::IBlockSink): the 64 KiB buffer, or the
// writer thread's blocks once it writes behind, so that a writer that
// produces many bytes can put them there without a copy.
//
// Every system call goes through an IFileApi (null: the current one), so
// that tests can make any of them fail.
#pragma once

#include "base/IBlockSink.h"
#include "base/IFileApi.h"
#include "base/IFileSink.h"
#include "base/WinApi.h"

#include <cstdint>
#include <memory>

namespace Codex {

class CWriteBehind;

class CFileSink : public IFileSink, public Flow::IBlockSink {
public:
    static const uint32_t kBufferSize = 64 * 1024;

    explicit CFileSink(HANDLE handle, IFileApi* api = nullptr);
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;
    ~CFileSink() override;

    // Never reports full.
    bool WriteData(const void* data, uint32_t bytes) override;
    uint8_t* GetSpace(uint32_t minimum, uint32_t* room) override;
    void Produced(uint32_t bytes) override;
    void Close() override;
    // Writes the buffer out, then FlushFileBuffers; throws on failure.
    void FlushToDisk();
    // From now on, writes go to the file on a writer thread.
    void WriteBehind();
    // The Win32 error of the first failed write, flush or close; 0 while
    // none failed.
    DWORD GetError() const { return error; }

private:
    IFileApi& api;
    HANDLE handle;
    bool closed;
    uint8_t* buffer;
    uint32_t used;
    DWORD error;
    std::unique_ptr<CWriteBehind> behind;

    // Writes all of data to the file; false when the system failed or took
    // less.
    bool WriteAll(const void* data, uint32_t bytes);
    // Writes the buffered bytes; the buffer is empty afterwards either way.
    bool Flush();
    // Keeps the last error as the sink's error (the first one counts).
    void Remember();
    // Throws text with the sink's error set again as the last error.
    [[noreturn]] void Failed(const wchar_t* text);
};

} // namespace Codex
