#include "base/CFileSink.h"

#include "base/CWriteBehind.h"
#include "base/TException.h"

#include <cstring>

namespace Codex {

CFileSink::CFileSink(HANDLE handle, IFileApi* api)
    : api(IFileApi::Resolve(api)), handle(handle), closed(false), buffer(nullptr), used(0) {}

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

bool CFileSink::WriteAll(const void* data, uint32_t bytes) {
    DWORD written = 0;
    if (!api.Write(handle, data, bytes, &written))
        return false;
    return written == bytes;
}

bool CFileSink::Flush() {
    if (behind && !behind->Drain())
        return false;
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
        if (!behind->Write(data, bytes))
            throw tlib::TException(L"CFileSink::WriteData() - WriteFile() failed");
        return false;
    }
    if (bytes <= kBufferSize - used) {
        if (!buffer)
            buffer = new uint8_t[kBufferSize];
        std::memcpy(buffer + used, data, bytes);
        used += bytes;
        return false;
    }
    if (!Flush())
        throw tlib::TException(L"CFileSink::WriteData() - WriteFile() failed");
    if (bytes >= kBufferSize) {
        if (!WriteAll(data, bytes))
            throw tlib::TException(L"CFileSink::WriteData() - WriteFile() failed");
        return false;
    }
    std::memcpy(buffer, data, bytes);
    used = bytes;
    return false;
}

uint8_t* CFileSink::GetSpace(uint32_t minimum, uint32_t* room) {
    if (closed)
        throw tlib::TException(L"CFileSink::GetSpace() - File is closed");
    if (behind) {
        uint8_t* space = behind->GetSpace(minimum, room);
        if (!space)
            throw tlib::TException(L"CFileSink::GetSpace() - WriteFile() failed");
        return space;
    }
    if (minimum > kBufferSize)
        minimum = kBufferSize;
    if (kBufferSize - used < minimum && !Flush())
        throw tlib::TException(L"CFileSink::GetSpace() - WriteFile() failed");
    if (!buffer)
        buffer = new uint8_t[kBufferSize];
    *room = kBufferSize - used;
    return buffer + used;
}

void CFileSink::Produced(uint32_t bytes) {
    if (closed)
        throw tlib::TException(L"CFileSink::Produced() - File is closed");
    if (behind) {
        if (!behind->Produced(bytes))
            throw tlib::TException(L"CFileSink::Produced() - WriteFile() failed");
        return;
    }
    used += bytes < kBufferSize - used ? bytes : kBufferSize - used;
}

void CFileSink::WriteBehind() {
    if (closed)
        throw tlib::TException(L"CFileSink::WriteBehind() - File is closed");
    if (!behind) {
        // What was collected so far goes first.
        if (!Flush())
            throw tlib::TException(L"CFileSink::WriteBehind() - WriteFile() failed");
        behind.reset(new CWriteBehind(handle, api));
    }
}

void CFileSink::Close() {
    if (closed)
        throw tlib::TException(L"CFileSink::Close() - File already closed");
    bool flushed = Flush();
    closed = true;
    bool handleClosed = api.Close(handle) != 0;
    if (!flushed)
        throw tlib::TException(L"CFileSink::Close() - WriteFile() failed");
    if (!handleClosed)
        throw tlib::TException(L"CFileSink::Close() - CloseHandle() failed");
}

void CFileSink::FlushToDisk() {
    if (closed)
        throw tlib::TException(L"CFileSink::FlushToDisk() - File is closed");
    if (!Flush())
        throw tlib::TException(L"CFileSink::FlushToDisk() - WriteFile() failed");
    if (!api.Flush(handle))
        throw tlib::TException(L"CFileSink::FlushToDisk() - FlushFileBuffers() failed");
}

} // namespace Codex
