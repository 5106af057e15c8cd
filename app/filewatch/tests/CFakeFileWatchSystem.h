// A file system for the listener's tests: folders are opened by name, reads
// stay pending until the test delivers change records, an empty read or a
// failure into them, and every call is checked against the rules the kernel
// relies on (one read at a time, the same OVERLAPPED until it completed, no
// record released under a pending read). Thread-safe: the worker and the
// test thread both call in.
#pragma once

#include "app/filewatch/IFileWatchSystem.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFakeFileWatchSystem : public IFileWatchSystem {
public:
    struct Record {
        DWORD action;
        std::wstring name;
    };

    DWORD OpenDirectory(const wchar_t* path, HANDLE* handle) override;
    DWORD StartRead(HANDLE directory, void* buffer, DWORD size, DWORD filter,
                    OVERLAPPED* overlapped) override;
    DWORD GetResult(HANDLE directory, OVERLAPPED* overlapped, DWORD* bytes) override;
    void CancelRead(HANDLE directory, OVERLAPPED* overlapped) override;
    DWORD CloseDirectory(HANDLE directory) override;

    // Behaviour, by folder path as the listener opens it (letter case ignored).
    void RefuseOpen(const std::wstring& folder) { Set(refusedOpen, folder); }
    // The next read started in the folder fails (once).
    void FailNextRead(const std::wstring& folder) { Set(failNextRead, folder); }
    // The next result fetched in the folder throws std::bad_alloc (once).
    void ThrowOnNextResult(const std::wstring& folder) { Set(throwOnResult, folder); }
    // Every read started in the folder completes at once, with no bytes: a
    // folder that is never quiet.
    void SetBusy(const std::wstring& folder) { Set(busy, folder); }
    // Cancelled reads complete at once (the default) or never.
    void SetCancelCompletes(bool completes);

    // Completes the folder's pending read with these records, an empty read,
    // raw bytes or a failure, then waits until the worker has served it (a
    // new read started, or the folder closed). False when the folder had no
    // pending read or the worker did not serve it within the time-out.
    bool Deliver(const std::wstring& folder, const std::vector<Record>& records);
    bool DeliverBytes(const std::wstring& folder, const std::vector<unsigned char>& bytes);
    bool DeliverError(const std::wstring& folder, DWORD error);
    // Completes the read without waiting for the worker.
    bool DeliverNoWait(const std::wstring& folder, const std::vector<Record>& records);

    // The change records a read of these files delivers.
    static std::vector<unsigned char> Encode(const std::vector<Record>& records);

    // Waits until every open folder has a read pending that has not
    // completed (the worker served them all); false on time-out.
    bool WaitAllReading();
    int OpenFolders();
    bool IsOpen(const std::wstring& folder);
    // Rule violations seen so far, and closed folders whose read never
    // completed (an empty text when all is well).
    std::wstring Problems();

private:
    struct Folder {
        std::wstring key;
        bool open = true;
        bool pending = false;   // a read was started and not fetched
        bool completed = false; // that read's completion was signalled
        bool closedUnsettled = false;
        OVERLAPPED* overlapped = nullptr;
        void* buffer = nullptr;
        DWORD size = 0;
        DWORD resultError = 0;
        DWORD resultBytes = 0;
        int reads = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::map<HANDLE, Folder> folders;
    uintptr_t nextHandle = 0x10000;
    std::vector<std::wstring> refusedOpen, failNextRead, throwOnResult, busy;
    bool cancelCompletes = true;
    std::wstring problems;

    static std::wstring Key(const std::wstring& folder);
    void Set(std::vector<std::wstring>& list, const std::wstring& folder);
    static bool Take(std::vector<std::wstring>& list, const std::wstring& key);
    bool Complete(const std::wstring& folder, const unsigned char* bytes, DWORD count, DWORD error,
                  bool wait);
    Folder* FindLocked(HANDLE handle, const char* call);
    void Complain(const std::wstring& text) { problems += text + L"\n"; }
};
