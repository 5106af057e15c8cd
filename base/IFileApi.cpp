#include "base/IFileApi.h"

namespace Codex {

namespace {

class CSystemFileApi : public IFileApi {
public:
    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override {
        return CreateFileW(path, access, share, nullptr, creation, flags, nullptr);
    }
    BOOL Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) override {
        return ReadFile(handle, data, bytes, read, nullptr);
    }
    BOOL SetEnd(HANDLE handle) override { return SetEndOfFile(handle); }
    BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) override {
        return WriteFile(handle, data, bytes, written, nullptr);
    }
    BOOL Flush(HANDLE handle) override { return FlushFileBuffers(handle); }
    BOOL Close(HANDLE handle) override { return CloseHandle(handle); }
    BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) override {
        return ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr);
    }
    BOOL Move(const wchar_t* from, const wchar_t* to) override {
        return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    BOOL Delete(const wchar_t* path) override { return DeleteFileW(path); }
    DWORD GetAttributes(const wchar_t* path) override { return GetFileAttributesW(path); }
    BOOL SetAttributes(const wchar_t* path, DWORD attributes) override {
        return SetFileAttributesW(path, attributes);
    }
};

} // namespace

IFileApi* IFileApi::current = nullptr;

IFileApi& IFileApi::System() {
    static CSystemFileApi system;
    return system;
}

IFileApi& IFileApi::Current() {
    return current ? *current : System();
}

} // namespace Codex
