// CFileChangeListener: tells the user-interface thread when a registered file
// is changed, created, deleted or renamed by someone else.
//
// Threads and locks. One worker thread waits on [stop, wake, one event per
// watched folder] and keeps one overlapped change read going per folder.
// The watch lock guards the folder records, the wait list and the
// registrations; the worker holds it at all times except while it is parked
// at the gate. Each user-interface operation closes the gate, sets the wake
// event and then enters the watch lock, which the worker lets go of as soon
// as its wait sees the wake event; the operation leaves the lock and opens
// the gate again on every path. The queue lock guards the queue of changes;
// the lock order is watch lock, then queue lock. DispatchChanges runs the
// callbacks under the queue lock, so a callback must not call back into the
// listener (it is refused with an exception) nor run a modal loop.
//
// Memory. Each folder record (the OVERLAPPED and the buffer the kernel
// writes into) lives on the heap at a fixed address. It is released only
// after its read completed or was cancelled; when a cancelled read does not
// complete within the time-out, the record is leaked rather than freed under
// the kernel.
//
// Failures. Calls on the user-interface thread throw tlib::TException. A
// folder that fails on the worker (deleted, unplugged, a failed read) leaves
// the wait list but keeps its registrations; each of its active files gets
// one queued change and the failure is posted once as the error message.
// Anything else that goes wrong on the worker ends it after posting its text.
// The error message carries a heap copy of the text in wParam and its length
// in lParam; the receiver takes it with TakeErrorText.
#pragma once

#include "app/filewatch/IFileWatchSystem.h"
#include "base/TArray.h"
#include "base/TException.h"
#include "base/TString.h"
#include "base/TStringMap.h"
#include "base/WinApi.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

class CFileChangeListener {
public:
    // An object and one of its methods taking the changed file's path (the
    // folder key followed by the upper-cased file name). Two callbacks are
    // equal when both the object and the method are equal.
    class FileChangeCallback {
    public:
        FileChangeCallback() = default;
        // method: void (T::*)(tlib::TString) or void (T::*)(const tlib::TString&).
        template <class T, class M> FileChangeCallback(T* object, M method) : object(object) {
            static_assert(std::is_member_function_pointer<M>::value, "a method of T");
            static_assert(sizeof(M) <= sizeof(methodBytes), "method pointer too large");
            std::memcpy(methodBytes, &method, sizeof(M));
            invoke = &Invoke<T, M>;
        }

        void operator()(const tlib::TString& path) const { invoke(*this, path); }
        bool operator==(const FileChangeCallback& other) const {
            return object == other.object && invoke == other.invoke &&
                   std::memcmp(methodBytes, other.methodBytes, sizeof(methodBytes)) == 0;
        }
        bool operator!=(const FileChangeCallback& other) const { return !(*this == other); }

    private:
        void* object = nullptr;
        unsigned char methodBytes[16] = {};
        void (*invoke)(const FileChangeCallback&, const tlib::TString&) = nullptr;

        template <class T, class M>
        static void Invoke(const FileChangeCallback& self, const tlib::TString& path) {
            M method;
            std::memcpy(&method, self.methodBytes, sizeof(M));
            (static_cast<T*>(self.object)->*method)(path);
        }
    };

    // Folders watched at once: the wait takes at most 64 handles, two of
    // them the stop and wake events.
    static constexpr int MaxDirectories = MAXIMUM_WAIT_OBJECTS - 2;

    // Uses the real file system.
    CFileChangeListener();
    // Uses fileSystem (not owned; it outlives the listener). cancelTimeout is
    // how long the removal of a folder waits for its cancelled read.
    explicit CFileChangeListener(IFileWatchSystem* fileSystem, DWORD cancelTimeout = 5000);
    // Stops the worker when Stop was not called, and releases every folder.
    ~CFileChangeListener();
    CFileChangeListener(const CFileChangeListener&) = delete;
    CFileChangeListener& operator=(const CFileChangeListener&) = delete;

    // Starts the worker, which posts changedMessage (wParam and lParam 0) to
    // window when the queue becomes non-empty, and errorMessage with a copy
    // of the text of each failure.
    void Start(HWND window, UINT changedMessage, UINT errorMessage);
    // Ends the worker and waits for it; does nothing when it is not running.
    // The worker cancels its reads before it ends; started again, it reports
    // every active file once, since changes made meanwhile went unseen.
    void Stop();

    // Registers callback for the file at path (a full path). The first file
    // of a folder opens the folder; a folder that cannot be watched (missing,
    // refused, more than MaxDirectories folders) throws and nothing is kept.
    void AddListener(const tlib::TString& path, const FileChangeCallback& callback);
    // Removes the first registration of callback for path ("Listener not
    // found") and every queued change of that path, whatever its callback.
    // The last file of a folder ends the folder's watch.
    void RemoveListener(const tlib::TString& path, const FileChangeCallback& callback);
    // While suspended, changes of the registration are dropped, not kept.
    void SuspendListener(const tlib::TString& path, const FileChangeCallback& callback);
    void ResumeListener(const tlib::TString& path, const FileChangeCallback& callback);

    // Calls the callback of every queued change, in arrival order, each under
    // its own catch, and empties the queue. The first exception a callback
    // threw is rethrown once the queue lock is released. Call it on the
    // user-interface thread when the changed message arrives.
    void DispatchChanges();

    // The folder key of a path: everything up to and including its last "\"
    // or ":", upper-cased.
    static tlib::TString DirectoryKey(const tlib::TString& path);
    // The file key of a path: the part after the folder, upper-cased.
    static tlib::TString FileKey(const tlib::TString& path);
    // Upper-cases text unit for unit the way file names compare (CharUpperBuffW).
    static tlib::TString UpperCase(const tlib::TString& text);

    // The receiver's side of the error message: the text of a copy the
    // worker posted, which is then freed. A wParam that is not such a copy
    // (null, forged by another program, already taken) gives an empty text
    // and is not touched.
    static tlib::TString TakeErrorText(WPARAM wParam, LPARAM lParam);

    // Watched folders and wait handles, for tests and diagnostics.
    int GetDirectoryCount();
    int GetWaitHandleCount();

private:
    // One registration of a file.
    struct SFileListener {
        bool active = true;
        FileChangeCallback callback;
    };
    // One queued change: the upper-cased full path and whom to tell.
    struct SFileChangeInfo {
        tlib::TString path;
        FileChangeCallback callback;
        bool operator==(const SFileChangeInfo& other) const {
            return path == other.path && callback == other.callback;
        }
    };
    struct SDirectoryListener;
    class CGate;
    class CLock;

    IFileWatchSystem* fileSystem;
    std::unique_ptr<IFileWatchSystem> ownedFileSystem;
    DWORD cancelTimeout;
    HANDLE workerThread = nullptr;
    HWND window = nullptr;
    UINT changedMessage = 0;
    UINT errorMessage = 0;
    // Folder records by key, each on the heap at a fixed address; failed
    // folders stay here (without handles) while they have registrations.
    tlib::TStringMap<SDirectoryListener*> directories;
    // [stop, wake, event of directoryKeys[0], ...]
    tlib::TFastArray<HANDLE> waitHandles;
    tlib::TArray<tlib::TString> directoryKeys;
    HANDLE stopEvent = nullptr;
    HANDLE wakeEvent = nullptr;
    HANDLE gateEvent = nullptr;
    CRITICAL_SECTION watchLock;
    CRITICAL_SECTION queueLock;
    tlib::TArray<SFileChangeInfo> queue;
    // A changed message is on its way; the next dispatch clears it.
    bool changePosted = false;

    static DWORD WINAPI ThreadProc(LPVOID parameter);
    void Run();
    // Cancels the worker's pending reads and waits for them, before it ends.
    void SettleReads();
    void ServeDirectory(int index);
    void ServeOtherCompleted(const tlib::TString& served);
    void ProcessNotification(SDirectoryListener* directory, DWORD bytes);
    void QueueChange(SDirectoryListener* directory, const tlib::TString& fileKey);
    void QueueAllActive(SDirectoryListener* directory);
    void FailDirectory(int index, const wchar_t* text);
    void PostChanged();
    void PostError(const wchar_t* text);
    // Opens the folder, starts its first read and adds it to the wait list;
    // on failure nothing of it stays open.
    void ArmDirectory(SDirectoryListener* directory);
    void StartRead(SDirectoryListener* directory);
    // Cancels a pending read, closes the folder, waits (bounded) for the read
    // to settle and closes the event. False when the read did not settle in
    // time: the record must then never be freed. A failed close sets
    // *closeFailed (when given).
    bool EndWatch(SDirectoryListener* directory, bool* closeFailed);
    void DropWaitSlot(const tlib::TString& key);
    SFileListener& FindRegistration(const tlib::TString& path, const FileChangeCallback& callback);
    void CheckNotInDispatch();
};
