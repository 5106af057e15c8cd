#include "app/textfile/PathKind.h"

#include "app/logic/PathText.h"
#include "base/WinApi.h"
#include "base/WinHandle.h"
#include "framework/Strings.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (std::towupper(*text) != std::towupper(*prefix))
            return false;
    }
    return true;
}

// The full path as the system resolves it: a reserved device name such as
// "NUL" or "COM1", in any folder, becomes "\\.\NUL". Empty when it fails.
std::wstring FullPathOf(const wchar_t* path) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (size == 0)
        return std::wstring();
    std::vector<wchar_t> full(size + 1);
    DWORD length = GetFullPathNameW(path, size + 1, full.data(), nullptr);
    if (length == 0 || length > size)
        return std::wstring();
    return std::wstring(full.data(), length);
}

} // namespace

EPathKind PathKindOfName(const wchar_t* full) {
    const tlib::TString path(static_cast<uint32_t>(wcslen(full)), full);
    // A drive or share path in another spelling, or a volume's: files on it.
    if (!IsDeviceNamespacePath(path) || StartsWithNoCase(full + 4, L"Volume{"))
        return EPathKind::File;
    return StartsWithNoCase(full + 4, L"pipe\\") ? EPathKind::Pipe : EPathKind::Device;
}

EPathKind HandleKindOf(void* handle) {
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return EPathKind::File;
    case FILE_TYPE_PIPE:
        return EPathKind::Pipe;
    default:
        return EPathKind::Device;
    }
}

EPathKind PathKindOf(const tlib::TString& path) {
    const std::wstring full = FullPathOf(path.GetData());
    const EPathKind byName = PathKindOfName(full.empty() ? path.GetData() : full.c_str());
    if (byName != EPathKind::File)
        return byName;
    SetLastError(0);
    const DWORD attributes = GetFileAttributesW(path.GetData());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? EPathKind::Folder : EPathKind::File;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return EPathKind::Missing;
    // No access asked for: nothing is read, and sharing never refuses it.
    tlib::TWinHandle handle(
        CreateFileW(path.GetData(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid())
        return EPathKind::File; // unknown: the caller's own steps report it
    return HandleKindOf(handle.Get());
}

std::string NotAFileText(const tlib::TString& path, EPathKind kind) {
    const char* what = kind == EPathKind::Folder ? "a folder"
                       : kind == EPathKind::Pipe ? "a pipe"
                                                 : "a device";
    return "\"" + fw::WideToAnsi(std::wstring(path.GetData(), path.length)) + "\" is " + what +
           ", not a file";
}
