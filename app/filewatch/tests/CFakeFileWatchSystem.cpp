/*
 * Simulates the directory-change calls the listener makes. It keeps one Folder record per handle
 * in a map guarded by a single mutex, and a condition variable is woken on state changes. The
 * worker side opens a folder, starts a read whose OVERLAPPED event the fake signals, fetches the
 * result, and cancels or closes. The test side completes reads through Complete and waits on the
 * same condition variable until the worker has started its next read or closed the folder. Broken
 * rules such as a second read or a moved OVERLAPPED are appended to a problem text that tests read
 * through Problems. Folders are matched by a case-folded key, and four name lists inject refusals,
 * one-time failures, a throw and endless completions.
 */
#include "CFakeFileWatchSystem.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwctype>

namespace {
// Upper bound for each wait on the worker in Complete and WaitAllReading; when it runs out, those
// methods return false rather than block the test.
const auto ServeTimeout = std::chrono::seconds(10);
}

std::wstring CFakeFileWatchSystem::Key(const std::wstring& folder) {
    std::wstring key = folder;
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    if (!key.empty() && key.back() == L'\\')
        key.pop_back();
    return key;
}

// Stores the folded key, so the injection lists match however the test spells the folder; entries
// may repeat, and Take consumes each one separately.
void CFakeFileWatchSystem::Set(std::vector<std::wstring>& list, const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(mutex);
    list.push_back(Key(folder));
}

// Removes only the first matching entry, which makes each FailNextRead or ThrowOnNextResult call
// fire once; callers must already hold the mutex.
bool CFakeFileWatchSystem::Take(std::vector<std::wstring>& list, const std::wstring& key) {
    auto it = std::find(list.begin(), list.end(), key);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void CFakeFileWatchSystem::SetCancelCompletes(bool completes) {
    std::lock_guard<std::mutex> lock(mutex);
    cancelCompletes = completes;
}

// Must be called with the mutex held. A handle never opened and one already closed are both
// recorded as a problem and yield null, so the caller returns ERROR_INVALID_HANDLE; the call name
// is widened char by char for the message.
CFakeFileWatchSystem::Folder* CFakeFileWatchSystem::FindLocked(HANDLE handle, const char* call) {
    auto it = folders.find(handle);
    if (it == folders.end() || !it->second.open) {
        Complain(std::wstring(call, call + strlen(call)) + L" on a handle that is not open");
        return nullptr;
    }
    return &it->second;
}

// Handles are invented values, not kernel objects: each successful open takes the next value and
// advances it by 4, so no two folders share a handle, not even a reopened one, and closed entries
// stay in the map for Problems.
DWORD CFakeFileWatchSystem::OpenDirectory(const wchar_t* path, HANDLE* handle) {
    std::lock_guard<std::mutex> lock(mutex);
    *handle = INVALID_HANDLE_VALUE;
    std::wstring key = Key(path);
    // A refusal is permanent (found, not taken) and leaves *handle invalid.
    if (std::find(refusedOpen.begin(), refusedOpen.end(), key) != refusedOpen.end())
        return ERROR_ACCESS_DENIED;
    *handle = reinterpret_cast<HANDLE>(nextHandle);
    nextHandle += 4;
    // operator[] creates the Folder with open true and no read pending.
    folders[*handle].key = key;
    return 0;
}

DWORD CFakeFileWatchSystem::StartRead(HANDLE directory, void* buffer, DWORD size, DWORD,
                                      OVERLAPPED* overlapped) {
    std::lock_guard<std::mutex> lock(mutex);
    Folder* folder = FindLocked(directory, "StartRead");
    if (!folder)
        return ERROR_INVALID_HANDLE;
    // A second read is recorded, not refused; the new read then replaces the first one's
    // OVERLAPPED and buffer.
    if (folder->pending)
        Complain(L"a second read started in " + folder->key);
    if (reinterpret_cast<uintptr_t>(buffer) % sizeof(DWORD) != 0)
        Complain(L"a buffer that is not DWORD-aligned in " + folder->key);
    // The injected failure comes after the rule checks and before any state change, so the folder
    // keeps no pending read and reads is not counted.
    if (Take(failNextRead, folder->key))
        return ERROR_ACCESS_DENIED;
    folder->pending = true;
    folder->completed = false;
    folder->overlapped = overlapped;
    folder->buffer = buffer;
    folder->size = size;
    // Complete compares this count to learn that the worker came back for its next read.
    ++folder->reads;
    // A busy folder completes every read at once with zero bytes, so the worker finds it signalled
    // every time it waits.
    if (std::find(busy.begin(), busy.end(), folder->key) != busy.end()) {
        folder->completed = true;
        folder->resultError = 0;
        folder->resultBytes = 0;
        SetEvent(overlapped->hEvent);
    }
    // Wakes a Complete that is waiting for a pending read or for the next read, and wakes
    // WaitAllReading.
    changed.notify_all();
    return 0;
}

DWORD CFakeFileWatchSystem::GetResult(HANDLE directory, OVERLAPPED* overlapped, DWORD* bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    *bytes = 0;
    Folder* folder = FindLocked(directory, "GetResult");
    if (!folder)
        return ERROR_INVALID_HANDLE;
    // The result may only be fetched once the read has completed; fetching clears pending, so a
    // second fetch is also caught here.
    if (!folder->pending || !folder->completed) {
        Complain(L"a result fetched before the read completed in " + folder->key);
        return ERROR_IO_INCOMPLETE;
    }
    if (overlapped != folder->overlapped)
        Complain(L"the OVERLAPPED moved while a read was pending in " + folder->key);
    // pending is cleared and waiters are woken before the injected throw, so the throw leaves the
    // folder ready for a new read with no problem recorded.
    folder->pending = false;
    changed.notify_all();
    if (Take(throwOnResult, folder->key))
        throw std::bad_alloc();
    *bytes = folder->resultBytes;
    return folder->resultError;
}

void CFakeFileWatchSystem::CancelRead(HANDLE directory, OVERLAPPED* overlapped) {
    std::lock_guard<std::mutex> lock(mutex);
    Folder* folder = FindLocked(directory, "CancelRead");
    // Cancelling with no read pending does nothing.
    if (!folder || !folder->pending)
        return;
    if (overlapped != folder->overlapped)
        Complain(L"the OVERLAPPED moved while a read was pending in " + folder->key);
    // With cancelCompletes off, the read stays pending for good; a read that has already completed
    // keeps its own result.
    if (!folder->completed && cancelCompletes) {
        folder->completed = true;
        folder->resultError = ERROR_OPERATION_ABORTED;
        folder->resultBytes = 0;
        SetEvent(folder->overlapped->hEvent);
    }
}

DWORD CFakeFileWatchSystem::CloseDirectory(HANDLE directory) {
    std::lock_guard<std::mutex> lock(mutex);
    Folder* folder = FindLocked(directory, "CloseDirectory");
    if (!folder)
        return ERROR_INVALID_HANDLE;
    // The Folder stays in the map, marked closed, so FindLocked rejects later calls and IsOpen and
    // OpenFolders no longer count it.
    folder->open = false;
    // Remembers a read that was started but never signalled at close time, for Problems to report.
    folder->closedUnsettled = folder->pending && !folder->completed;
    changed.notify_all();
    return 0;
}

// Lays out records as FILE_NOTIFY_INFORMATION-shaped entries: next-entry offset, action and name
// length in bytes, then the name with no terminator, each entry padded to a multiple of 4. For the
// name x with 2-byte wchar_t, 12 + 2 = 14 bytes round up to 16. The last entry's offset is 0, and
// an empty list gives no bytes.
std::vector<unsigned char> CFakeFileWatchSystem::Encode(const std::vector<Record>& records) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < records.size(); ++i) {
        DWORD nameBytes = static_cast<DWORD>(records[i].name.size() * sizeof(wchar_t));
        DWORD size = (3 * sizeof(DWORD) + nameBytes + 3) & ~3u;
        size_t start = bytes.size();
        bytes.resize(start + size);
        DWORD header[3] = {i + 1 < records.size() ? size : 0, records[i].action, nameBytes};
        memcpy(&bytes[start], header, sizeof(header));
        memcpy(&bytes[start + sizeof(header)], records[i].name.data(), nameBytes);
    }
    return bytes;
}

// Encodes outside the lock, then completes the read and waits until the worker has served it.
bool CFakeFileWatchSystem::Deliver(const std::wstring& folder, const std::vector<Record>& records) {
    std::vector<unsigned char> bytes = Encode(records);
    return Complete(folder, bytes.data(), static_cast<DWORD>(bytes.size()), 0, true);
}

bool CFakeFileWatchSystem::DeliverBytes(const std::wstring& folder,
                                        const std::vector<unsigned char>& bytes) {
    return Complete(folder, bytes.data(), static_cast<DWORD>(bytes.size()), 0, true);
}

// Completes with zero bytes and the given error code.
bool CFakeFileWatchSystem::DeliverError(const std::wstring& folder, DWORD error) {
    return Complete(folder, nullptr, 0, error, true);
}

// Like Deliver, but returns as soon as the read is signalled, for cases where the worker will not
// come back.
bool CFakeFileWatchSystem::DeliverNoWait(const std::wstring& folder,
                                         const std::vector<Record>& records) {
    std::vector<unsigned char> bytes = Encode(records);
    return Complete(folder, bytes.data(), static_cast<DWORD>(bytes.size()), 0, false);
}

// Waits, unlocked, up to ServeTimeout for a folder with this key that is open and has a read
// pending and not yet completed. If several match, the last one in handle order wins; if none
// appears, it fails.
bool CFakeFileWatchSystem::Complete(const std::wstring& name, const unsigned char* bytes,
                                    DWORD count, DWORD error, bool wait) {
    std::unique_lock<std::mutex> lock(mutex);
    std::wstring key = Key(name);
    Folder* folder = nullptr;
    changed.wait_for(lock, ServeTimeout, [&] {
        for (auto& entry : folders)
            if (entry.second.key == key && entry.second.open && entry.second.pending &&
                !entry.second.completed)
                folder = &entry.second;
        return folder != nullptr;
    });
    if (!folder)
        return false;
    // Bytes beyond the worker's buffer are dropped: 32 bytes delivered into a 16-byte buffer
    // report 16.
    count = std::min(count, folder->size);
    if (count)
        memcpy(folder->buffer, bytes, count);
    folder->resultBytes = count;
    folder->resultError = error;
    folder->completed = true;
    // The count is taken before signalling, so the wait below sees only reads started after this
    // completion.
    int reads = folder->reads;
    SetEvent(folder->overlapped->hEvent);
    if (!wait)
        return true;
    // A refused StartRead is not counted as a read, so in that case only a close ends this wait.
    return changed.wait_for(lock, ServeTimeout,
                            [&] { return folder->reads > reads || !folder->open; });
}

// True once every open folder has a read started and not yet completed; true at once when no
// folder is open.
bool CFakeFileWatchSystem::WaitAllReading() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, ServeTimeout, [&] {
        for (auto& entry : folders)
            if (entry.second.open && (!entry.second.pending || entry.second.completed))
                return false;
        return true;
    });
}

int CFakeFileWatchSystem::OpenFolders() {
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (auto& entry : folders)
        count += entry.second.open;
    return count;
}

// Any open Folder with the key counts, including one reopened under a new handle.
bool CFakeFileWatchSystem::IsOpen(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& entry : folders)
        if (entry.second.key == Key(name) && entry.second.open)
            return true;
    return false;
}

// Unsettled closes are reported only while cancelCompletes is true at the time of this call, so
// reads a test chose never to complete are not listed while that setting is off.
std::wstring CFakeFileWatchSystem::Problems() {
    std::lock_guard<std::mutex> lock(mutex);
    std::wstring all = problems;
    for (auto& entry : folders)
        if (entry.second.closedUnsettled && cancelCompletes)
            all += L"closed with a read still pending: " + entry.second.key + L"\n";
    return all;
}
