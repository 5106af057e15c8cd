// Codex::CFaultyFileApi: an IFileApi for tests that forwards to the system
// and makes chosen calls fail.
//
// Fail(call, error, skip, times) lets `skip` further calls of that kind
// through and fails the `times` calls after them (all of them by default)
// with `error` in GetLastError, until Heal. A
// failing Close still closes the handle, so nothing leaks; every other
// failing call does nothing. ShortWrites makes writes report success after
// taking only half of the bytes, with the last error 0, as Wine's writes on
// a full disk may do. Calls counts every call of a kind, failed or not.
// SetCaseApart decides what TellsCaseApart answers (System: the system's
// answer, the default): Alike makes every folder one of Windows, where
// names that differ only in letter case are one name; Apart one of a Unix
// file system under Wine.
#pragma once

#include "base/IFileApi.h"

#include <cstdint>

namespace Codex {

enum class EFileCall {
    Create,
    Read,
    Write,
    SetEnd,
    Seek,
    Flush,
    Close,
    Replace,
    Move,
    Delete,
    GetAttributes,
    SetAttributes,
    Identify,
    CountSpellings,
    MoveNew,
    Count
};

class CFaultyFileApi : public IFileApi {
public:
    CFaultyFileApi();

    void Fail(EFileCall call, DWORD error, uint32_t skip = 0, uint32_t times = UINT32_MAX);
    void ShortWrites(uint32_t skip = 0);
    // Ends every failure and short write.
    void Heal();
    uint32_t Calls(EFileCall call) const { return calls[Index(call)]; }
    enum class ECase { System, Apart, Alike };
    void SetCaseApart(ECase answer) { caseApart = answer; }

    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override;
    BOOL Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) override;
    BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) override;
    BOOL SetEnd(HANDLE handle) override;
    BOOL Seek(HANDLE handle, int64_t distance, DWORD method, int64_t* position) override;
    BOOL Flush(HANDLE handle) override;
    BOOL Close(HANDLE handle) override;
    BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) override;
    BOOL Move(const wchar_t* from, const wchar_t* to) override;
    BOOL Delete(const wchar_t* path) override;
    DWORD GetAttributes(const wchar_t* path) override;
    BOOL SetAttributes(const wchar_t* path, DWORD attributes) override;
    BOOL Identify(const wchar_t* path, SFileKey* key) override;
    // A failing search counts no name.
    DWORD CountSpellings(const wchar_t* path) override;
    BOOL MoveNew(const wchar_t* from, const wchar_t* to) override;
    BOOL TellsCaseApart(const wchar_t* path) override;

private:
    static const int kCalls = static_cast<int>(EFileCall::Count);
    struct SFault {
        bool armed;
        uint32_t skip;
        uint32_t times;
        DWORD error;
    };
    IFileApi& system;
    SFault faults[kCalls];
    uint32_t calls[kCalls];
    bool shortArmed;
    uint32_t shortSkip;
    ECase caseApart = ECase::System;

    static int Index(EFileCall call) { return static_cast<int>(call); }
    // Counts the call; true (with the error set) when it is to fail.
    bool Fails(EFileCall call);
};

} // namespace Codex
