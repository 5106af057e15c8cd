// The worker's side of the listener: the wait loop, serving a folder whose
// read completed, turning its change records into queued changes, and the
// messages to the window. Everything here runs on the worker thread with the
// watch lock held (see CFileChangeListener.h for the locking).
#include "app/filewatch/CFileChangeListener.h"

#include "app/filewatch/CErrorTextCopies.h"
#include "app/filewatch/CFileChangeListenerLock.h"
#include "app/filewatch/SDirectoryListener.h"

#include <exception>
#include <new>

namespace {

// Created, deleted and renamed files, and writes.
const DWORD NotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The fixed part of a FILE_NOTIFY_INFORMATION record, before its name.
const DWORD RecordHeaderSize = 3 * sizeof(DWORD);

tlib::TString TextOf(const tlib::TException& e) {
    return tlib::TString(static_cast<uint32_t>(wcslen(e.GetMessage())), e.GetMessage());
}

} // namespace

DWORD WINAPI CFileChangeListener::ThreadProc(LPVOID parameter) {
    // Nothing may leave a thread procedure: every failure is posted.
    CFileChangeListener* listener = static_cast<CFileChangeListener*>(parameter);
    DWORD result = 1;
    try {
        listener->Run();
        result = 0;
    } catch (tlib::TException& e) {
        listener->PostError(e.GetMessage());
    } catch (std::bad_alloc&) {
        listener->PostError(L"Out of memory");
    } catch (...) {
        listener->PostError(L"The file-change listener failed");
    }
    try {
        listener->SettleReads();
    } catch (...) {
        // Reads that could not be settled stay pending; their records are
        // then never freed (see EndWatch).
    }
    return result;
}

void CFileChangeListener::SettleReads() {
    // The system cancels the reads a thread started when the thread ends,
    // and may complete them after it is gone. Cancel them here and wait, so
    // that every read this worker started has completed before it ends.
    CLock watch(watchLock);
    for (int32_t i = 0; i < directoryKeys._GetCount(); ++i) {
        SDirectoryListener* directory = directories[directoryKeys[i]];
        if (!directory->readPending)
            continue;
        fileSystem->CancelRead(directory->handle, &directory->overlapped);
        if (WaitForSingleObject(directory->event, cancelTimeout) != WAIT_OBJECT_0)
            continue;
        DWORD bytes = 0;
        fileSystem->GetResult(directory->handle, &directory->overlapped, &bytes);
        // The event stays signalled: a worker started again serves the
        // folder at once and starts its next read.
        directory->readPending = false;
    }
}

void CFileChangeListener::Run() {
    CLock watch(watchLock);
    for (;;) {
        HANDLE handles[MAXIMUM_WAIT_OBJECTS];
        DWORD count = static_cast<DWORD>(waitHandles._GetCount());
        if (count > MAXIMUM_WAIT_OBJECTS) // AddListener keeps below the limit
            throw tlib::TException(L"WaitForMultipleObjects() failed");
        for (DWORD i = 0; i < count; ++i)
            handles[i] = waitHandles[static_cast<int32_t>(i)];
        DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0)
            return;
        if (result == WAIT_OBJECT_0 + 1) {
            // Parked at the gate: a user-interface operation has the lock.
            // Stop is waited on too, so it is never missed here.
            watch.Leave();
            HANDLE parked[2] = {stopEvent, gateEvent};
            DWORD gate = WaitForMultipleObjects(2, parked, FALSE, INFINITE);
            if (gate == WAIT_OBJECT_0)
                return;
            if (gate != WAIT_OBJECT_0 + 1)
                throw tlib::TException(L"WaitForSingleObject() failed");
            watch.Enter();
            continue;
        }
        if (result < WAIT_OBJECT_0 + 2 || result >= WAIT_OBJECT_0 + count)
            throw tlib::TException(L"WaitForMultipleObjects() failed");
        int index = static_cast<int>(result - WAIT_OBJECT_0 - 2);
        tlib::TString served = directoryKeys[index];
        ServeDirectory(index);
        ServeOtherCompleted(served);
    }
}

void CFileChangeListener::ServeOtherCompleted(const tlib::TString& served) {
    // The wait returns the lowest signalled index, so a folder that is busy
    // all the time would starve the folders registered after it. Serve every
    // other folder whose read has completed too before waiting again.
    tlib::TArray<tlib::TString> keys = directoryKeys; // serving may remove slots
    for (int32_t i = 0; i < keys._GetCount(); ++i) {
        if (keys[i] == served)
            continue;
        int32_t index = directoryKeys.IndexOf(keys[i]);
        if (index < 0)
            continue;
        if (WaitForSingleObject(directories[keys[i]]->event, 0) == WAIT_OBJECT_0)
            ServeDirectory(index);
    }
}

void CFileChangeListener::ServeDirectory(int index) {
    SDirectoryListener* directory = directories[directoryKeys[index]];
    tlib::TString failure;
    {
        CLock queueGuard(queueLock);
        try {
            if (!ResetEvent(directory->event))
                throw tlib::TException(L"ResetEvent() failed");
            DWORD bytes = 0;
            // No read is pending when a stop settled it: changes made while
            // no worker ran were not seen, so every file counts as changed.
            DWORD error =
                directory->readPending
                    ? fileSystem->GetResult(directory->handle, &directory->overlapped, &bytes)
                    : ERROR_NOTIFY_ENUM_DIR;
            directory->readPending = false;
            // The kernel's own record buffer overflowed: the same as an
            // empty read, every file may have changed.
            if (error == ERROR_NOTIFY_ENUM_DIR)
                bytes = 0;
            else if (error != 0)
                throw tlib::TException(L"GetOverlappedResult() failed: %d (0x%08x)",
                                       static_cast<int>(error), static_cast<unsigned>(error));
            ProcessNotification(directory, bytes);
        } catch (tlib::TException& e) {
            failure = TextOf(e);
        }
    }
    if (failure.IsEmpty()) {
        try {
            StartRead(directory);
            return;
        } catch (tlib::TException& e) {
            failure = TextOf(e);
        }
    }
    FailDirectory(index, failure.GetData());
}

void CFileChangeListener::ProcessNotification(SDirectoryListener* directory, DWORD bytes) {
    if (bytes > SDirectoryListener::BufferSize)
        bytes = SDirectoryListener::BufferSize;
    if (bytes == 0) {
        QueueAllActive(directory);
    } else {
        DWORD offset = 0;
        for (;;) {
            // A record must start DWORD-aligned and fit, name included, in
            // what the read delivered; a malformed list counts as an overflow.
            if (offset % sizeof(DWORD) != 0 || bytes - offset < RecordHeaderSize) {
                QueueAllActive(directory);
                break;
            }
            const FILE_NOTIFY_INFORMATION* record =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(directory->buffer + offset);
            DWORD nameBytes = record->FileNameLength;
            if (nameBytes % sizeof(wchar_t) != 0 || nameBytes > bytes - offset - RecordHeaderSize) {
                QueueAllActive(directory);
                break;
            }
            // Every kind of record (added, removed, modified, renamed from
            // or to) counts as a change of that name.
            QueueChange(directory,
                        UpperCase(tlib::TString(nameBytes / sizeof(wchar_t), record->FileName)));
            DWORD next = record->NextEntryOffset;
            if (next == 0)
                break;
            if (next >= bytes - offset) {
                QueueAllActive(directory);
                break;
            }
            offset += next;
        }
    }
    PostChanged();
}

void CFileChangeListener::QueueChange(SDirectoryListener* directory, const tlib::TString& fileKey) {
    // Look the name up before building any path: names of unregistered files
    // (however long) cost nothing.
    if (!directory->files.HasKey(fileKey))
        return;
    const tlib::TArray<SFileListener>& list = directory->files[fileKey];
    tlib::TString path;
    for (int32_t i = 0; i < list._GetCount(); ++i) {
        if (!list[i].active)
            continue;
        if (path.IsEmpty())
            path = directory->path + fileKey;
        SFileChangeInfo change;
        change.path = path;
        change.callback = list[i].callback;
        if (!queue.Contains(change))
            queue.Add(change);
    }
}

void CFileChangeListener::QueueAllActive(SDirectoryListener* directory) {
    tlib::TArray<tlib::TString> names = directory->files.GetKeys();
    for (int32_t i = 0; i < names._GetCount(); ++i)
        QueueChange(directory, names[i]);
}

void CFileChangeListener::FailDirectory(int index, const wchar_t* text) {
    // Only this folder's watch ends; its registrations stay, so later
    // suspend, resume and remove calls still find them. Each active file
    // gets one change so that its document looks at what became of it.
    SDirectoryListener* directory = directories[directoryKeys[index]];
    directoryKeys.Remove(index);
    waitHandles.Remove(index + 2);
    EndWatch(directory, nullptr);
    {
        CLock queueGuard(queueLock);
        QueueAllActive(directory);
        PostChanged();
    }
    tlib::TString message =
        tlib::TString::Format(L"Watching %ls failed: %ls", directory->openPath.GetData(), text);
    PostError(message.GetData());
}

void CFileChangeListener::StartRead(SDirectoryListener* directory) {
    ZeroMemory(&directory->overlapped, sizeof(directory->overlapped));
    directory->overlapped.hEvent = directory->event;
    if (fileSystem->StartRead(directory->handle, directory->buffer, SDirectoryListener::BufferSize,
                              NotifyFilter, &directory->overlapped) != 0)
        throw tlib::TException(L"ReadDirectoryChangesW() failed");
    directory->readPending = true;
}

void CFileChangeListener::PostChanged() {
    // One message covers every change queued until the dispatch empties the
    // queue. A post that fails is tried again with the next notification.
    if (changePosted || queue._GetCount() == 0)
        return;
    if (PostMessageW(window, changedMessage, 0, 0))
        changePosted = true;
}

void CFileChangeListener::PostError(const wchar_t* text) {
    // The receiver takes the copy with TakeErrorText; a copy whose post
    // fails is freed here.
    try {
        size_t length = 0;
        const wchar_t* copy = CErrorTextCopies::Make(text, &length);
        if (!PostMessageW(window, errorMessage, reinterpret_cast<WPARAM>(copy),
                          static_cast<LPARAM>(length)))
            CErrorTextCopies::Discard(copy);
    } catch (...) {
        // Out of memory: the failure cannot be reported.
    }
}
