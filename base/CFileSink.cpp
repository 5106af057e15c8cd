/*
 * Buffers a file's output in memory and writes it through an IFileApi, or hands it to a
 * CWriteBehind once WriteBehind has switched modes. WriteData, GetSpace and Produced fill the 64
 * KiB buffer, which is allocated on first use. Flush empties the buffer through WriteAll, and
 * FlushToDisk and Close call Flush before their own system call. Each failure path calls Remember,
 * then Failed, which throws with the first recorded code as the last error.
 */
#include "base/CFileSink.h"

#include "base/CWriteBehind.h"
#include "base/TException.h"

#include <cstring>

namespace Codex {

CFileSink::CFileSink(HANDLE handle, IFileApi* api)
    : api(IFileApi::Resolve(api)), handle(handle), closed(false), buffer(nullptr), used(0),
      error(0) {}

// Flush errors are swallowed here because a destructor must not throw. The handle is closed
// whether or not the flush succeeded.
CFileSink::~CFileSink() {
    if (!closed) {
        try {
            Flush();
        } catch (...) {
        }
        api.Close(handle);
    }
    delete[] buffer;
}

void CFileSink::Remember() {
    const DWORD now = GetLastError();
    // A call that failed without setting an error still records ERROR_WRITE_FAULT, so GetError is
    // nonzero after any failure. A later failure never overwrites the first code.
    if (error == 0)
        error = now ? now : ERROR_WRITE_FAULT;
}

void CFileSink::Failed(const wchar_t* text) {
    // The code restored is the first failure's, not whatever the last system call left behind.
    SetLastError(error);
    throw tlib::TException(L"%ls", text);
}

bool CFileSink::WriteAll(const void* data, uint32_t bytes) {
    DWORD written = 0;
    if (!api.Write(handle, data, bytes, &written)) {
        Remember();
        return false;
    }
    if (written == bytes)
        return true;
    // Taken in part with success reported: the disk is full.
    SetLastError(ERROR_DISK_FULL);
    Remember();
    return false;
}

bool CFileSink::Flush() {
    if (behind && !behind->Drain()) {
        Remember();
        return false;
    }
    if (used == 0)
        return true;
    uint32_t n = used;
    used = 0;
    return WriteAll(buffer, n);
}

bool CFileSink::WriteData(const void* data, uint32_t bytes) {
    if (closed)
        throw tlib::TException(L"CFileSink::WriteData() - File is closed");
    if (bytes == 0)
        return false;
    if (behind) {
        if (!behind->Write(data, bytes)) {
            Remember();
            Failed(L"CFileSink::WriteData() - WriteFile() failed");
        }
        return false;
    }
    // Bytes that fit in the room left are copied. With used 65000, 536 bytes fit. A 1000-byte
    // write falls through, flushes the 65000 bytes and lands at the buffer start with used 1000.
    if (bytes <= kBufferSize - used) {
        if (!buffer)
            buffer = new uint8_t[kBufferSize];
        std::memcpy(buffer + used, data, bytes);
        used += bytes;
        return false;
    }
    if (!Flush())
        Failed(L"CFileSink::WriteData() - WriteFile() failed");
    // A write of a whole buffer or more skips the copy and goes straight to the file after the
    // flushed bytes, keeping the order.
    if (bytes >= kBufferSize) {
        if (!WriteAll(data, bytes))
            Failed(L"CFileSink::WriteData() - WriteFile() failed");
        return false;
    }
    // Reaching here needs used above zero on entry, so the buffer is already allocated.
    std::memcpy(buffer, data, bytes);
    used = bytes;
    return false;
}

uint8_t* CFileSink::GetSpace(uint32_t minimum, uint32_t* room) {
    if (closed)
        throw tlib::TException(L"CFileSink::GetSpace() - File is closed");
    if (behind) {
        uint8_t* space = behind->GetSpace(minimum, room);
        if (!space) {
            Remember();
            Failed(L"CFileSink::GetSpace() - WriteFile() failed");
        }
        return space;
    }
    // The clamp lets a larger request still get a whole buffer after a flush, so *room can be less
    // than was asked.
    if (minimum > kBufferSize)
        minimum = kBufferSize;
    if (kBufferSize - used < minimum && !Flush())
        Failed(L"CFileSink::GetSpace() - WriteFile() failed");
    if (!buffer)
        buffer = new uint8_t[kBufferSize];
    *room = kBufferSize - used;
    return buffer + used;
}

void CFileSink::Produced(uint32_t bytes) {
    if (closed)
        throw tlib::TException(L"CFileSink::Produced() - File is closed");
    if (behind) {
        if (!behind->Produced(bytes)) {
            Remember();
            Failed(L"CFileSink::Produced() - WriteFile() failed");
        }
        return;
    }
    // The count is clamped to the room left: Produced(1000) with used 65000 leaves used at 65536.
    used += bytes < kBufferSize - used ? bytes : kBufferSize - used;
}

void CFileSink::WriteBehind() {
    if (closed)
        throw tlib::TException(L"CFileSink::WriteBehind() - File is closed");
    if (!behind) {
        // What was collected so far goes first.
        if (!Flush())
            Failed(L"CFileSink::WriteBehind() - WriteFile() failed");
        behind.reset(new CWriteBehind(handle, api));
    }
}

void CFileSink::Close() {
    if (closed)
        throw tlib::TException(L"CFileSink::Close() - File already closed");
    bool flushed = Flush();
    // The sink is marked closed before the handle is closed, so the destructor never closes it
    // again even when this throws. A flush failure is reported ahead of a close failure, and its
    // code is the one kept.
    closed = true;
    bool handleClosed = api.Close(handle) != 0;
    if (!handleClosed)
        Remember();
    if (!flushed)
        Failed(L"CFileSink::Close() - WriteFile() failed");
    if (!handleClosed)
        Failed(L"CFileSink::Close() - CloseHandle() failed");
}

void CFileSink::FlushToDisk() {
    if (closed)
        throw tlib::TException(L"CFileSink::FlushToDisk() - File is closed");
    if (!Flush())
        Failed(L"CFileSink::FlushToDisk() - WriteFile() failed");
    if (!api.Flush(handle)) {
        Remember();
        Failed(L"CFileSink::FlushToDisk() - FlushFileBuffers() failed");
    }
}

} // namespace Codex
