/*
 * Wraps the system's file calls for tests: each call is counted, checked against the fault armed
 * for its kind, and passed on to the system only when it is not to fail. Fail and ShortWrites arm
 * state for each kind, which Fails and Write use up call by call. Heal disarms all of it, while
 * the counts keep running. TellsCaseApart is neither counted nor failed; its answer comes from
 * SetCaseApart or the system.
 */
#include "base/CFaultyFileApi.h"

namespace Codex {

CFaultyFileApi::CFaultyFileApi() : system(IFileApi::System()) {
    Heal();
    for (uint32_t& n : calls)
        n = 0;
}

void CFaultyFileApi::Fail(EFileCall call, DWORD error, uint32_t skip, uint32_t times) {
    // A times of 0 leaves the fault unarmed, so Fail(call, e, 0, 0) clears one kind without Heal.
    faults[Index(call)] = {times > 0, skip, times, error};
}

void CFaultyFileApi::ShortWrites(uint32_t skip) {
    shortArmed = true;
    shortSkip = skip;
}

void CFaultyFileApi::Heal() {
    for (SFault& f : faults)
        f = {false, 0, 0, 0};
    shortArmed = false;
    shortSkip = 0;
}

bool CFaultyFileApi::Fails(EFileCall call) {
    // Counting comes first, so calls that pass, including skipped ones, are counted too.
    calls[Index(call)]++;
    SFault& f = faults[Index(call)];
    if (!f.armed)
        return false;
    if (f.skip > 0) {
        f.skip--;
        return false;
    }
    // UINT32_MAX never counts down, so such a fault lasts until Heal. With skip 1 and times 2, the
    // first call passes, the next two fail and the fourth passes.
    if (f.times != UINT32_MAX && --f.times == 0)
        f.armed = false;
    SetLastError(f.error);
    return true;
}

HANDLE CFaultyFileApi::Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                              DWORD flags) {
    if (Fails(EFileCall::Create))
        return INVALID_HANDLE_VALUE;
    return system.Create(path, access, share, creation, flags);
}

BOOL CFaultyFileApi::Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) {
    if (Fails(EFileCall::Write))
        return FALSE;
    // The armed fault is checked first, so a failing write writes nothing and leaves shortSkip as
    // it was.
    if (shortArmed) {
        if (shortSkip > 0)
            shortSkip--;
        else {
            // Once the skipped writes are used up, every later write stays short until Heal: 10
            // bytes write 5, and 1 byte writes none.
            BOOL result = system.Write(handle, data, bytes / 2, written);
            // With the error cleared, the short write looks like a success, with fewer bytes
            // written than asked.
            SetLastError(0);
            return result;
        }
    }
    return system.Write(handle, data, bytes, written);
}

BOOL CFaultyFileApi::Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) {
    return Fails(EFileCall::Read) ? FALSE : system.Read(handle, data, bytes, read);
}

BOOL CFaultyFileApi::SetEnd(HANDLE handle) {
    return Fails(EFileCall::SetEnd) ? FALSE : system.SetEnd(handle);
}

BOOL CFaultyFileApi::Seek(HANDLE handle, int64_t distance, DWORD method, int64_t* position) {
    return Fails(EFileCall::Seek) ? FALSE : system.Seek(handle, distance, method, position);
}

BOOL CFaultyFileApi::Flush(HANDLE handle) {
    return Fails(EFileCall::Flush) ? FALSE : system.Flush(handle);
}

BOOL CFaultyFileApi::Close(HANDLE handle) {
    if (!Fails(EFileCall::Close))
        return system.Close(handle);
    // The error that Fails set is saved before the real close, which may change it, and is
    // restored after.
    DWORD error = GetLastError();
    system.Close(handle);
    SetLastError(error);
    return FALSE;
}

BOOL CFaultyFileApi::Replace(const wchar_t* replaced, const wchar_t* replacement) {
    return Fails(EFileCall::Replace) ? FALSE : system.Replace(replaced, replacement);
}

BOOL CFaultyFileApi::Move(const wchar_t* from, const wchar_t* to) {
    return Fails(EFileCall::Move) ? FALSE : system.Move(from, to);
}

BOOL CFaultyFileApi::Delete(const wchar_t* path) {
    return Fails(EFileCall::Delete) ? FALSE : system.Delete(path);
}

DWORD CFaultyFileApi::GetAttributes(const wchar_t* path) {
    return Fails(EFileCall::GetAttributes) ? INVALID_FILE_ATTRIBUTES : system.GetAttributes(path);
}

BOOL CFaultyFileApi::SetAttributes(const wchar_t* path, DWORD attributes) {
    return Fails(EFileCall::SetAttributes) ? FALSE : system.SetAttributes(path, attributes);
}

BOOL CFaultyFileApi::Identify(const wchar_t* path, SFileKey* key) {
    return Fails(EFileCall::Identify) ? FALSE : system.Identify(path, key);
}

DWORD CFaultyFileApi::CountSpellings(const wchar_t* path) {
    return Fails(EFileCall::CountSpellings) ? 0 : system.CountSpellings(path);
}

BOOL CFaultyFileApi::MoveNew(const wchar_t* from, const wchar_t* to) {
    return Fails(EFileCall::MoveNew) ? FALSE : system.MoveNew(from, to);
}

BOOL CFaultyFileApi::TellsCaseApart(const wchar_t* path) {
    // There is no Fails call here, so this kind can never be made to fail.
    if (caseApart != ECase::System)
        return caseApart == ECase::Apart;
    return system.TellsCaseApart(path);
}

} // namespace Codex
