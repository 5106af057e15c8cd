#include "base/CAtomicFile.h"

#include "base/CFileSystem.h"
#include "base/TException.h"

#include <memory>
#include <new>

namespace Codex {

namespace {

const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_TEMPORARY;
const int kNameAttempts = 100;

// A different 32-bit value on every call, also across processes that start
// in the same tick.
uint32_t NextNameValue() {
    static uint32_t counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint32_t x = __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED) * 0x9E3779B9u;
    x ^= static_cast<uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^ GetTickCount();
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/' || c == L':';
}

// The plain spelling of a final path ("\\?\X:\..." as "X:\...",
// "\\?\UNC\server\..." as "\\server\..."), or the final path itself when
// the system would read the plain spelling as another name.
tlib::TString PlainFinalPath(const std::wstring& finalPath) {
    std::wstring plain;
    if (finalPath.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        plain = L"\\\\" + finalPath.substr(8);
    else if (finalPath.compare(0, 4, L"\\\\?\\") == 0 && finalPath.size() >= 7 &&
             finalPath[5] == L':' && finalPath[6] == L'\\')
        plain = finalPath.substr(4);
    else
        return tlib::TString(static_cast<uint32_t>(finalPath.size()), finalPath.data());
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW(plain.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH || plain.compare(full) != 0)
        return tlib::TString(static_cast<uint32_t>(finalPath.size()), finalPath.data());
    return tlib::TString(static_cast<uint32_t>(plain.size()), plain.data());
}

// The file calls of the in-place copy, from the finished temporary file
// (in) into the target (out). The first failure is kept with its text and
// the system's error; every call after it still runs, so that the target
// can be cut back and both handles closed.
class CInPlaceCopy {
public:
    CInPlaceCopy(IFileApi& api, HANDLE in, HANDLE out) : api(api), in(in), out(out) {}

    bool Failed() const { return failure != nullptr; }
    const wchar_t* Failure() const { return failure; }
    DWORD Error() const { return error; }

    bool SizeOf(HANDLE file, int64_t& size) {
        return api.Seek(file, 0, FILE_END, &size) ||
               Fails(L"CAtomicFile::Commit() - SetFilePointerEx() failed", ERROR_SEEK);
    }
    // Copies the bytes from `from` to `from + bytes` of the temporary file to
    // the same place in the target.
    bool Copy(int64_t from, int64_t bytes) {
        return MoveTo(in, from) && MoveTo(out, from) && CopyHere(bytes);
    }
    // Copies `bytes` bytes from where the temporary file's pointer is to
    // where the target's is.
    bool CopyHere(int64_t bytes) {
        if (bytes > 0 && !block) {
            block.reset(new (std::nothrow) uint8_t[kBlock]);
            if (!block)
                return Fails(L"CAtomicFile::Commit() - Out of memory", ERROR_NOT_ENOUGH_MEMORY);
        }
        while (bytes > 0) {
            const DWORD want = bytes < kBlock ? static_cast<DWORD>(bytes) : kBlock;
            DWORD got = 0, written = 0;
            if (!api.Read(in, block.get(), want, &got))
                return Fails(L"CAtomicFile::Commit() - ReadFile() failed", ERROR_READ_FAULT);
            if (got == 0)
                return Fails(L"CAtomicFile::Commit() - ReadFile() failed", ERROR_HANDLE_EOF);
            if (!api.Write(out, block.get(), got, &written))
                return Fails(L"CAtomicFile::Commit() - WriteFile() failed", ERROR_WRITE_FAULT);
            // Taken in part with success reported (Wine on a full disk sets
            // no error): the disk is full.
            if (written != got) {
                SetLastError(ERROR_DISK_FULL);
                return Fails(L"CAtomicFile::Commit() - WriteFile() failed", ERROR_DISK_FULL);
            }
            bytes -= got;
        }
        return true;
    }
    bool MoveTo(HANDLE file, int64_t offset) {
        return api.Seek(file, offset, FILE_BEGIN, nullptr) ||
               Fails(L"CAtomicFile::Commit() - SetFilePointerEx() failed", ERROR_SEEK);
    }
    bool SetEnd() {
        return api.SetEnd(out) ||
               Fails(L"CAtomicFile::Commit() - SetEndOfFile() failed", ERROR_WRITE_FAULT);
    }
    bool Flush() {
        return api.Flush(out) ||
               Fails(L"CAtomicFile::Commit() - FlushFileBuffers() failed", ERROR_WRITE_FAULT);
    }
    // Sets the target's end at size: true when it is there now.
    bool CutTo(int64_t size) { return MoveTo(out, size) && SetEnd(); }
    bool Close(HANDLE file) {
        return api.Close(file) ||
               Fails(L"CAtomicFile::Commit() - CloseHandle() failed", ERROR_INVALID_HANDLE);
    }

private:
    static const DWORD kBlock = 1024 * 1024;
    IFileApi& api;
    HANDLE in, out;
    std::unique_ptr<uint8_t[]> block;
    const wchar_t* failure = nullptr;
    DWORD error = 0;

    // Keeps the first failure with the last error (otherwise) and returns
    // false.
    bool Fails(const wchar_t* text, DWORD otherwise) {
        const DWORD now = GetLastError();
        if (!failure) {
            failure = text;
            error = now ? now : otherwise;
        }
        return false;
    }
};

} // namespace

tlib::TString CAtomicFile::FileOf(const tlib::TString& path, IFileApi* api) {
    SFileKey key;
    if (path.IsEmpty() || !IFileApi::Resolve(api).LookAlikeOf(path.GetData()).empty() ||
        !IFileApi::Resolve(api).Identify(path.GetData(), &key))
        return path;
    return FileNamed(path, key, IFileApi::Resolve(api));
}

tlib::TString CAtomicFile::FileNamed(const tlib::TString& path, const SFileKey& key,
                                     IFileApi& api) {
    if (key.finalPath.empty())
        return path;
    // Wine spells a name it cannot show in Win32 (a trailing dot) as
    // another one: the final path counts only when it opens the same file.
    const tlib::TString named = PlainFinalPath(key.finalPath);
    SFileKey check;
    if (!api.Identify(named.GetData(), &check) || !check.SameFile(key))
        return path;
    return named;
}

tlib::TString CAtomicFile::FolderOf(const tlib::TString& path) {
    const wchar_t* units = path.GetData();
    uint32_t end = path.length;
    while (end > 0 && !IsSeparator(units[end - 1]))
        end--;
    return tlib::TString(end, units);
}

CAtomicFile::CAtomicFile(const tlib::TString& target, IFileApi* api, EPlacement placement,
                         const tlib::TString& temporaryFolder)
    : api(IFileApi::Resolve(api)), placement(placement), target(target), sink(nullptr),
      state(EState::Writing), kept(false), failureError(0), nameTaken(false), hasOriginal(false) {
    if (!target.IsEmpty() && this->api.LookAlikeOf(target.GetData()).empty() &&
        this->api.Identify(target.GetData(), &original)) {
        hasOriginal = true;
        this->target = FileNamed(target, original, this->api);
    }
    tlib::TString folder = temporaryFolder.IsEmpty() ? FolderOf(this->target) : temporaryFolder;
    SFileOptions options = CFileSystem::GetDefaultOptions(false);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        temporary = tlib::TString::Format(L"%ls~qb%08X.tmp", folder.GetData(), NextNameValue());
        handle =
            this->api.Create(temporary.GetData(), GENERIC_WRITE, CFileSystem::ShareMode(options),
                             CREATE_NEW, CFileSystem::FlagsAndAttributes(options));
        if (handle != INVALID_HANDLE_VALUE)
            break;
        failureError = GetLastError();
        if (failureError != ERROR_FILE_EXISTS && failureError != ERROR_ALREADY_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        state = EState::Failed;
        temporary = tlib::TString();
        throw tlib::TException(L"CAtomicFile::CAtomicFile() - Unable to create file");
    }
    try {
        sink = new CFileSink(handle, &this->api);
    } catch (...) {
        this->api.Close(handle);
        this->api.Delete(temporary.GetData());
        throw;
    }
    try {
        // Large files are written while the next block is being prepared;
        // without the writer thread they are written here.
        sink->WriteBehind();
    } catch (...) {
    }
}

CAtomicFile::~CAtomicFile() {
    if (state == EState::Writing)
        Discard();
    delete sink;
}

IFileSink& CAtomicFile::GetSink() {
    if (state != EState::Writing)
        throw tlib::TException(L"CAtomicFile::GetSink() - File already committed");
    return *sink;
}

void CAtomicFile::Discard() {
    delete sink;
    sink = nullptr;
    if (!kept && !temporary.IsEmpty())
        api.Delete(temporary.GetData());
}

void CAtomicFile::Fail(const wchar_t* text, DWORD error) {
    failureError = error;
    state = EState::Failed;
    Discard();
    throw tlib::TException(L"%ls", text);
}

bool CAtomicFile::CheckName(SFileKey& now) {
    if (!api.Identify(target.GetData(), &now))
        return false;
    if (!hasOriginal || !now.SameFile(original)) {
        nameTaken = true;
        Fail(L"CAtomicFile::Commit() - The name now opens another file", ERROR_FILE_EXISTS);
    }
    return true;
}

void CAtomicFile::PlaceBesideLookAlike(const std::wstring& other) {
    // Every call that replaces or opens by this name would reach the other
    // file; a rename that may not replace makes the exact name or fails.
    if (!api.MoveNew(temporary.GetData(), target.GetData())) {
        const DWORD error = GetLastError();
        std::vector<std::wstring> all = api.LookAlikesOf(target.GetData());
        if (all.empty())
            all.push_back(other);
        for (const std::wstring& each : all)
            lookAlikes.emplace_back(static_cast<uint32_t>(each.size()), each.data());
        Fail(L"CAtomicFile::Commit() - Only a look-alike answers to the name", error);
    }
    state = EState::Committed;
}

void CAtomicFile::RestoreAttributes(DWORD original) {
    // Best effort: the content is in place either way.
    DWORD now = api.GetAttributes(target.GetData());
    if (now == INVALID_FILE_ATTRIBUTES || (now & kKeptAttributes) == (original & kKeptAttributes))
        return;
    DWORD wanted = (now & kSettableAttributes & ~kKeptAttributes) | (original & kKeptAttributes);
    api.SetAttributes(target.GetData(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

void CAtomicFile::Commit() {
    if (state != EState::Writing)
        throw tlib::TException(L"CAtomicFile::Commit() - File already committed");
    try {
        sink->FlushToDisk();
        sink->Close();
    } catch (const tlib::TException& e) {
        const DWORD error = sink->GetError();
        Fail(e.GetMessage(), error ? error : GetLastError());
    } catch (...) {
        state = EState::Failed;
        Discard();
        throw;
    }

    const std::wstring other = api.LookAlikeOf(target.GetData());
    if (!other.empty()) {
        PlaceBesideLookAlike(other);
        return;
    }

    DWORD attributes = api.GetAttributes(target.GetData());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            Fail(L"CAtomicFile::Commit() - GetFileAttributes() failed", error);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Fail(L"CAtomicFile::Commit() - The target is a folder", ERROR_ACCESS_DENIED);
    } else if (attributes & FILE_ATTRIBUTE_READONLY) {
        // Checked here because a move may replace a read-only file.
        Fail(L"CAtomicFile::Commit() - The file is read-only", ERROR_ACCESS_DENIED);
    }

    SFileKey now;
    const bool opens = exists && CheckName(now);
    if (exists && placement == EPlacement::Copy) {
        CopyIntoTarget();
        return;
    }
    if (exists) {
        // Every name of a file with several keeps showing its content.
        if (opens && now.links > 1 && placement == EPlacement::ReplaceOrCopy) {
            CopyIntoTarget();
            return;
        }
        // A target that another program holds open without delete sharing
        // cannot be replaced. Find that out before ReplaceFileW, which under
        // Wine leaves an empty file of its own behind in that case.
        HANDLE probe =
            api.Create(target.GetData(), DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
        if (probe != INVALID_HANDLE_VALUE)
            api.Close(probe);
        else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            if (placement != EPlacement::ReplaceOrCopy)
                Fail(L"CAtomicFile::Commit() - The file is in use", ERROR_SHARING_VIOLATION);
            CopyIntoTarget();
            return;
        }
        if (api.CountSpellings(target.GetData()) > 1) {
            // Names that differ only in letter case: the rename onto the
            // exact name, checked just above to open the original.
            if (!api.Move(temporary.GetData(), target.GetData()))
                Fail(L"CAtomicFile::Commit() - MoveFileEx() failed", GetLastError());
            state = EState::Committed;
            RestoreAttributes(attributes);
            return;
        }
        if (api.Replace(target.GetData(), temporary.GetData())) {
            state = EState::Committed;
            RestoreAttributes(attributes);
            return;
        }
        DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
            error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The original may be gone: from here on the temporary file is
            // never deleted unless it has become the target. Nor is it moved
            // onto a file the name opens now that is not the original.
            kept = true;
            CheckName(now);
            if (!api.Move(temporary.GetData(), target.GetData()))
                Fail(L"CAtomicFile::Commit() - MoveFileEx() failed", GetLastError());
            kept = false;
            state = EState::Committed;
            RestoreAttributes(attributes);
            return;
        }
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_INVALID_FUNCTION &&
            error != ERROR_NOT_SUPPORTED)
            Fail(L"CAtomicFile::Commit() - ReplaceFile() failed", error);
    }
    if (!api.Move(temporary.GetData(), target.GetData()))
        Fail(L"CAtomicFile::Commit() - MoveFileEx() failed", GetLastError());
    state = EState::Committed;
    if (exists)
        RestoreAttributes(attributes);
}

void CAtomicFile::CopyIntoTarget() {
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out = api.Create(target.GetData(), GENERIC_WRITE, shareAll, OPEN_EXISTING, 0);
    if (out == INVALID_HANDLE_VALUE)
        Fail(L"CAtomicFile::Commit() - The file cannot be opened for writing", GetLastError());
    HANDLE in = api.Create(temporary.GetData(), GENERIC_READ, shareAll, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN);
    if (in == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        api.Close(out);
        Fail(L"CAtomicFile::Commit() - CreateFile() failed", error);
    }
    CInPlaceCopy copy(api, in, out);
    int64_t oldSize = 0, newSize = 0;
    if (copy.SizeOf(out, oldSize) && copy.SizeOf(in, newSize)) {
        // First what lies beyond the old end, which touches none of the old
        // bytes, flushed so that its room is known to be there.
        const bool grows = newSize > oldSize;
        if (grows) {
            kept = true;
            if (copy.Copy(oldSize, newSize - oldSize))
                copy.Flush();
        }
        // Then the part that overlaps the old text, and the new end. From
        // its first write on, the target may hold part of the new content:
        // the temporary file is the one whole copy until the copy is done.
        if (!copy.Failed() && copy.MoveTo(in, 0) && copy.MoveTo(out, 0)) {
            kept = true;
            if (copy.CopyHere(newSize < oldSize ? newSize : oldSize) &&
                (newSize >= oldSize || copy.SetEnd()))
                copy.Flush();
        } else if (grows) {
            // No old byte was written: cut back to the old length, the file
            // holds exactly its old bytes.
            kept = !copy.CutTo(oldSize);
        }
    }
    copy.Close(out);
    api.Close(in);
    if (copy.Failed())
        Fail(copy.Failure(), copy.Error());
    kept = false;
    state = EState::Committed;
    api.Delete(temporary.GetData());
}

void WriteFileAtomically(const tlib::TString& path, const void* data, uint32_t bytes,
                         IFileApi* api) {
    CAtomicFile file(path, api);
    file.GetSink().WriteData(data, bytes);
    file.Commit();
}

} // namespace Codex
