// The user-interface side of the listener: construction, start and stop,
// the four registration operations inside the gate protocol, and the
// dispatch of queued changes. The worker's side is in
// CFileChangeListenerWorker.cpp.
#include "app/filewatch/CFileChangeListener.h"

#include "app/filewatch/CErrorTextCopies.h"

#include "app/filewatch/CFileChangeListenerLock.h"
#include "app/filewatch/CWin32FileWatchSystem.h"
#include "app/filewatch/SDirectoryListener.h"

#include <exception>

namespace {

// Set while DispatchChanges runs the callbacks on this thread.
thread_local bool inDispatch = false;

// Marks the thread as dispatching for the scope of the callback loop. The destructor clears the
// flag even when the loop is left by an exception.
class CDispatchFlag {
public:
    CDispatchFlag() { inDispatch = true; }
    ~CDispatchFlag() { inDispatch = false; }
};

// Throws instead of returning null, so callers never store a missing event.
HANDLE NewEvent(BOOL manualReset, BOOL signalled) {
    HANDLE event = CreateEventW(nullptr, manualReset, signalled, nullptr);
    if (!event)
        throw tlib::TException(L"CreateEvent() failed");
    return event;
}

// Unit index of the last "\" or ":" of path, -1 when it has none.
int32_t LastSeparator(const tlib::TString& path) {
    // Scans backwards: "C:\Docs\a.txt" gives 7 and "a.txt" gives -1.
    const wchar_t* units = path.GetData();
    for (int32_t i = static_cast<int32_t>(path.length) - 1; i >= 0; --i)
        if (units[i] == L'\\' || units[i] == L':')
            return i;
    return -1;
}

// The first count units of path. Paths are cut by units, never with
// Substring, which counts code points: a name outside the BMP is two units.
tlib::TString FirstUnits(const tlib::TString& path, uint32_t count) {
    return tlib::TString(count, path.GetData());
}

tlib::TString UnitsFrom(const tlib::TString& path, uint32_t start) {
    return tlib::TString(path.length - start, path.GetData() + start);
}

} // namespace

// Brackets a user-interface operation: closes the gate, wakes the worker and
// takes the watch lock; on every way out it leaves the lock and opens the
// gate again, so the worker can take the lock back.
class CFileChangeListener::CGate {
public:
    // The gate is closed before the worker is woken. Once the worker lets go of the watch lock, it
    // therefore parks at the gate instead of taking the lock back. If waking fails, the gate is
    // reopened so the worker is not left parked.
    explicit CGate(CFileChangeListener& listener) : listener(listener) {
        listener.CheckNotInDispatch();
        if (!ResetEvent(listener.gateEvent))
            throw tlib::TException(L"ResetEvent() failed");
        if (!SetEvent(listener.wakeEvent)) {
            SetEvent(listener.gateEvent);
            throw tlib::TException(L"SetEvent() failed");
        }
        EnterCriticalSection(&listener.watchLock);
    }
    // Releases in reverse order, the lock first and then the gate, so the worker wakes to a free
    // lock.
    ~CGate() {
        LeaveCriticalSection(&listener.watchLock);
        SetEvent(listener.gateEvent);
    }
    CGate(const CGate&) = delete;
    CGate& operator=(const CGate&) = delete;

private:
    CFileChangeListener& listener;
};

CFileChangeListener::CFileChangeListener() : CFileChangeListener(nullptr) {}

CFileChangeListener::CFileChangeListener(IFileWatchSystem* fileSystem, DWORD cancelTimeout)
    : fileSystem(fileSystem), cancelTimeout(cancelTimeout) {
    // Without a file system given, the listener makes and owns a CWin32FileWatchSystem.
    if (!fileSystem) {
        ownedFileSystem.reset(new CWin32FileWatchSystem());
        this->fileSystem = ownedFileSystem.get();
    }
    try {
        // The stop event stays set once signalled (manual reset), the wake event resets itself
        // when a wait sees it, and the gate starts open.
        stopEvent = NewEvent(TRUE, FALSE);
        wakeEvent = NewEvent(FALSE, FALSE);
        gateEvent = NewEvent(TRUE, TRUE);
    } catch (...) {
        // Events not yet made are still null from their initialisers and are skipped.
        for (HANDLE event : {stopEvent, wakeEvent, gateEvent})
            if (event)
                CloseHandle(event);
        throw;
    }
    InitializeCriticalSection(&watchLock);
    InitializeCriticalSection(&queueLock);
    // Slots 0 and 1 of the wait list are always stop and wake. DropWaitSlot relies on folder slots
    // starting at 2.
    waitHandles.Add(stopEvent);
    waitHandles.Add(wakeEvent);
}

CFileChangeListener::~CFileChangeListener() {
    try {
        Stop();
    } catch (...) {
        // A destructor must not throw; the worker is gone or cannot be waited for.
    }
    // A record whose cancelled read did not settle stays allocated, since the kernel may still
    // write into it.
    tlib::TArray<SDirectoryListener*> records = directories.GetValues();
    for (int32_t i = 0; i < records._GetCount(); ++i) {
        SDirectoryListener* directory = records[i];
        if (EndWatch(directory, nullptr))
            delete directory;
    }
    CloseHandle(stopEvent);
    CloseHandle(wakeEvent);
    CloseHandle(gateEvent);
    DeleteCriticalSection(&watchLock);
    DeleteCriticalSection(&queueLock);
}

void CFileChangeListener::Start(HWND window, UINT changedMessage, UINT errorMessage) {
    if (workerThread)
        throw tlib::TException(L"Listener already started");
    this->window = window;
    this->changedMessage = changedMessage;
    this->errorMessage = errorMessage;
    // Stop leaves the stop event set, so it is reset here to let a stopped listener start again.
    if (!ResetEvent(stopEvent))
        throw tlib::TException(L"ResetEvent() failed");
    workerThread = CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
    if (!workerThread)
        throw tlib::TException(L"CreateThread() failed");
}

void CFileChangeListener::Stop() {
    if (!workerThread)
        return;
    // Refused from a callback, where waiting for the worker could deadlock on the queue lock the
    // dispatch holds.
    CheckNotInDispatch();
    if (!SetEvent(stopEvent))
        throw tlib::TException(L"SetEvent() failed");
    if (WaitForSingleObject(workerThread, INFINITE) != WAIT_OBJECT_0)
        throw tlib::TException(L"WaitForSingleObject() failed");
    CloseHandle(workerThread);
    workerThread = nullptr;
}

void CFileChangeListener::AddListener(const tlib::TString& path,
                                      const FileChangeCallback& callback) {
    // The keys are built before the gate. A path ending in a separator has an empty file key, so
    // it throws without waking the worker.
    tlib::TString directoryKey = DirectoryKey(path);
    tlib::TString fileKey = FileKey(path);
    if (fileKey.IsEmpty())
        throw tlib::TException(L"Invalid file path");
    CGate gate(*this);

    SDirectoryListener* directory = nullptr;
    std::unique_ptr<SDirectoryListener> created;
    // A new record stays owned by created until it is in the map, so a failure in ArmDirectory
    // frees it.
    if (directories.HasKey(directoryKey)) {
        directory = directories[directoryKey];
    } else {
        created.reset(new SDirectoryListener());
        directory = created.get();
        directory->path = directoryKey;
        directory->openPath = FirstUnits(path, directoryKey.length);
    }
    if (!directory->watching) {
        // A new folder, or one whose watch failed earlier: watch it (again).
        if (waitHandles._GetCount() - 2 >= MaxDirectories)
            throw tlib::TException(L"Too many folders are watched (at most %d)", MaxDirectories);
        ArmDirectory(directory);
    }
    if (created) {
        try {
            directories.Set(directoryKey, created.get());
        } catch (...) {
            // Undoes the arming. If the cancelled read has not settled, the record is leaked
            // rather than freed.
            DropWaitSlot(directoryKey);
            if (!EndWatch(directory, nullptr))
                created.release(); // the kernel may still write into it
            throw;
        }
        created.release();
    }
    // Registrations are appended without a duplicate check. Adding the same callback twice gives
    // two entries, and each needs its own RemoveListener.
    if (!directory->files.HasKey(fileKey))
        directory->files.Set(fileKey, tlib::TArray<SFileListener>());
    SFileListener registration;
    registration.callback = callback;
    directory->files[fileKey].Add(registration);
}

void CFileChangeListener::RemoveListener(const tlib::TString& path,
                                         const FileChangeCallback& callback) {
    tlib::TString directoryKey = DirectoryKey(path);
    tlib::TString fileKey = FileKey(path);
    CGate gate(*this);

    // Only its exception matters here: it throws before anything is changed when the registration
    // does not exist.
    FindRegistration(path, callback);
    SDirectoryListener* directory = directories[directoryKey];
    tlib::TArray<SFileListener>& list = directory->files[fileKey];
    for (int32_t i = 0; i < list._GetCount(); ++i) {
        if (list[i].callback == callback) {
            list.Remove(i);
            break;
        }
    }
    bool closeFailed = false;
    if (list._GetCount() == 0)
        directory->files.Remove(fileKey);
    if (directory->files._GetCount() == 0) {
        directories.Remove(directoryKey);
        // A folder that failed on the worker has already left the wait list, so only a watched one
        // gives up its slot.
        if (directory->watching)
            DropWaitSlot(directory->path);
        if (EndWatch(directory, &closeFailed))
            delete directory;
    }

    {
        // Taken while the watch lock is held, which keeps the required lock order.
        CLock queueGuard(queueLock);
        tlib::TString changedPath = directoryKey + fileKey;
        for (int32_t i = queue._GetCount() - 1; i >= 0; --i)
            if (queue[i].path == changedPath)
                queue.Remove(i);
    }
    // Thrown only after all state is updated, so the registration is gone even when this throws.
    if (closeFailed)
        throw tlib::TException(L"CloseHandle() failed");
}

void CFileChangeListener::SuspendListener(const tlib::TString& path,
                                          const FileChangeCallback& callback) {
    CGate gate(*this);
    SFileListener& registration = FindRegistration(path, callback);
    // Suspending twice, or resuming an active registration, is an error rather than a no-op.
    if (!registration.active)
        throw tlib::TException(L"Listener already suspended");
    registration.active = false;
}

void CFileChangeListener::ResumeListener(const tlib::TString& path,
                                         const FileChangeCallback& callback) {
    CGate gate(*this);
    SFileListener& registration = FindRegistration(path, callback);
    if (registration.active)
        throw tlib::TException(L"Listener not suspended");
    registration.active = true;
}

void CFileChangeListener::DispatchChanges() {
    // A callback's modal loop may deliver another changed message: the
    // dispatch already running goes on through the queue, new entries too.
    if (inDispatch)
        return;
    std::exception_ptr firstError;
    {
        CLock queueGuard(queueLock);
        CDispatchFlag flag;
        changePosted = false;
        for (int32_t i = 0; i < queue._GetCount(); ++i) {
            // Each entry is copied before its callback runs, and an exception is only remembered,
            // so one failing callback does not stop the rest.
            SFileChangeInfo change = queue[i];
            try {
                change.callback(change.path);
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        // Cleared even when callbacks threw, so a failing change is not run again by the next
        // dispatch.
        queue.Clear();
    }
    // Rethrown outside the queue lock and after the dispatch flag is cleared, so the catching code
    // may call the listener again.
    if (firstError)
        std::rethrow_exception(firstError);
}

tlib::TString CFileChangeListener::DirectoryKey(const tlib::TString& path) {
    // Example: "C:\Docs\a.txt" gives "C:\DOCS\". A path without a separator gives an empty key.
    return UpperCase(FirstUnits(path, static_cast<uint32_t>(LastSeparator(path) + 1)));
}

tlib::TString CFileChangeListener::FileKey(const tlib::TString& path) {
    // Example: "C:\Docs\a.txt" gives "A.TXT". A path ending in a separator gives an empty key.
    return UpperCase(UnitsFrom(path, static_cast<uint32_t>(LastSeparator(path) + 1)));
}

tlib::TString CFileChangeListener::UpperCase(const tlib::TString& text) {
    if (text.IsEmpty())
        return text;
    wchar_t* units = nullptr;
    // The units go into a fresh buffer and are upper-cased in place, so the length in units stays
    // the same.
    tlib::TString upper = tlib::TString::Uninitialised(text.length, &units);
    memcpy(units, text.GetData(), text.length * sizeof(wchar_t));
    CharUpperBuffW(units, text.length);
    return upper;
}

tlib::TString CFileChangeListener::TakeErrorText(WPARAM wParam, LPARAM lParam) {
    return CErrorTextCopies::Take(wParam, lParam);
}

int CFileChangeListener::GetDirectoryCount() {
    // Goes through the gate because otherwise the worker holds the watch lock.
    CGate gate(*this);
    return directories._GetCount();
}

int CFileChangeListener::GetWaitHandleCount() {
    CGate gate(*this);
    return waitHandles._GetCount();
}

void CFileChangeListener::ArmDirectory(SDirectoryListener* directory) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A failed open throws before the wait list is touched.
    if (fileSystem->OpenDirectory(directory->openPath.GetData(), &handle) != 0 ||
        handle == INVALID_HANDLE_VALUE)
        throw tlib::TException(L"CreateFile() failed");
    directory->handle = handle;
    try {
        // A record armed before keeps its event, which is reset so a stale signal does not look
        // like a completed read.
        if (!directory->event)
            directory->event = NewEvent(TRUE, FALSE);
        else
            ResetEvent(directory->event);
        // The event and the key go in at matching positions: waitHandles[i + 2] belongs to
        // directoryKeys[i].
        waitHandles.Add(directory->event);
        try {
            directoryKeys.Add(directory->path);
        } catch (...) {
            // Removes the handle just added so the two lists stay aligned.
            waitHandles.Remove(waitHandles._GetCount() - 1);
            throw;
        }
        try {
            StartRead(directory);
        } catch (...) {
            DropWaitSlot(directory->path);
            throw;
        }
    } catch (...) {
        EndWatch(directory, nullptr); // no read is pending here
        throw;
    }
    // Set only once the read is running, so a failed arm leaves the record marked as not watching.
    directory->watching = true;
}

bool CFileChangeListener::EndWatch(SDirectoryListener* directory, bool* closeFailed) {
    bool settled = true;
    if (directory->handle != INVALID_HANDLE_VALUE) {
        // The read is cancelled before the folder is closed. The event then tells when the
        // cancelled read has completed.
        if (directory->readPending)
            fileSystem->CancelRead(directory->handle, &directory->overlapped);
        if (fileSystem->CloseDirectory(directory->handle) != 0 && closeFailed)
            *closeFailed = true;
        directory->handle = INVALID_HANDLE_VALUE;
        if (directory->readPending) {
            // The kernel may still write into the buffer until the cancelled
            // read completes.
            settled = WaitForSingleObject(directory->event, cancelTimeout) == WAIT_OBJECT_0;
            if (settled)
                directory->readPending = false;
        }
    }
    // An unsettled read keeps its event open and readPending set, along with the record.
    if (directory->event && settled) {
        CloseHandle(directory->event);
        directory->event = nullptr;
    }
    directory->watching = false;
    return settled;
}

void CFileChangeListener::DropWaitSlot(const tlib::TString& key) {
    // Example: the key at directoryKeys[1] takes the handle at waitHandles[3] with it. An unknown
    // key changes nothing.
    for (int32_t i = 0; i < directoryKeys._GetCount(); ++i) {
        if (directoryKeys[i] == key) {
            directoryKeys.Remove(i);
            waitHandles.Remove(i + 2);
            return;
        }
    }
}

// The reference points into a registration list and is valid only until that list changes.
CFileChangeListener::SFileListener&
CFileChangeListener::FindRegistration(const tlib::TString& path,
                                      const FileChangeCallback& callback) {
    tlib::TString directoryKey = DirectoryKey(path);
    tlib::TString fileKey = FileKey(path);
    if (directories.HasKey(directoryKey)) {
        SDirectoryListener* directory = directories[directoryKey];
        if (directory->files.HasKey(fileKey)) {
            tlib::TArray<SFileListener>& list = directory->files[fileKey];
            for (int32_t i = 0; i < list._GetCount(); ++i)
                if (list[i].callback == callback)
                    return list[i];
        }
    }
    throw tlib::TException(L"Listener not found");
}

void CFileChangeListener::CheckNotInDispatch() {
    // The worker may hold the watch lock while it waits for the queue lock
    // that the dispatch holds: calling in from a callback would deadlock.
    if (inDispatch)
        throw tlib::TException(L"The file-change listener cannot be called from a change callback");
}
