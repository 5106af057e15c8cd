#include "base/CFileSink.h"

#include "base/TException.h"

#include <cstring>

namespace Codex {

CFileSink::CFileSink(HANDLE handle) : handle(handle), closed(false), buffer(nullptr), used(0) {}

CFileSink::~CFileSink() {
    if (!closed) {
        Flush();
        CloseHandle(handle);
    }
    delete[] buffer;
}

bool CFileSink::WriteAll(const void* data, uint32_t bytes) {
    DWORD written = 0;
    if (!WriteFile(handle, data, bytes, &written, nullptr))
        return false;
    return written == bytes;
}

bool CFileSink::Flush() {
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

void CFileSink::Close() {
    if (closed)
        throw tlib::TException(L"CFileSink::Close() - File already closed");
    bool flushed = Flush();
    closed = true;
    bool handleClosed = CloseHandle(handle) != 0;
    if (!flushed)
        throw tlib::TException(L"CFileSink::Close() - WriteFile() failed");
    if (!handleClosed)
        throw tlib::TException(L"CFileSink::Close() - CloseHandle() failed");
}

} // namespace Codex
