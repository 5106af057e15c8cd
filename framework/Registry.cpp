/*
 * Wraps the Win32 registry calls for one open key at a time, converting names and strings from
 * 8-bit to wide text on each call. Reads and writes go through Key, which throws when no key is
 * open, while ValueExists and DeleteValue answer false instead. Read failures become an
 * ERegistryException whose reason a caller can test.
 */
#include "Registry.h"

#include "Strings.h"

#include <vector>

namespace fw {

ERegistryException::ERegistryException(const std::string& message, TReason reason)
    : Exception(message), reason(reason) {}

TRegistry::TRegistry(REGSAM access) : access(access) {}

TRegistry::~TRegistry() {
    CloseKey();
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string path = key;
    bool relative = true;
    // A leading backslash makes the path start at the root key. For example, "\Software\X" opens
    // Software\X under rootKey even while another key is open.
    if (!path.empty() && path[0] == '\\') {
        relative = false;
        path.erase(0, 1);
    }
    HKEY base = relative && currentKey ? currentKey : rootKey;
    std::wstring wide = AnsiToWide(path);
    HKEY opened = nullptr;
    LONG result;
    // An empty path is never created. RegOpenKeyExW with an empty subkey opens a new handle to
    // base itself.
    if (canCreate && !path.empty())
        result = RegCreateKeyExW(base, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                 nullptr, &opened, nullptr);
    else
        result = RegOpenKeyExW(base, wide.c_str(), 0, access, &opened);
    if (result != ERROR_SUCCESS)
        return false;
    // The old key is closed only after the open succeeded, so a failed OpenKey leaves the current
    // key in place.
    CloseKey();
    currentKey = opened;
    return true;
}

void TRegistry::CloseKey() {
    if (currentKey) {
        RegCloseKey(currentKey);
        currentKey = nullptr;
    }
}

HKEY TRegistry::Key(const std::string& name) {
    if (!currentKey)
        throw ERegistryException("No registry key is open for '" + name + "'",
                                 ERegistryException::Failed);
    return currentKey;
}

bool TRegistry::ValueExists(const std::string& name) {
    if (!currentKey)
        return false;
    return RegQueryValueExW(currentKey, AnsiToWide(name).c_str(), nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

namespace {

[[noreturn]] void ThrowReadFailure(LONG result, const std::string& name) {
    if (result == ERROR_FILE_NOT_FOUND)
        throw ERegistryException("Value '" + name + "' does not exist",
                                 ERegistryException::ValueMissing);
    throw ERegistryException("Failed to get data for '" + name + "'", ERegistryException::Failed);
}

[[noreturn]] void ThrowWrongType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'", ERegistryException::WrongType);
}

} // namespace

int TRegistry::ReadInteger(const std::string& name) {
    HKEY key = Key(name);
    DWORD type = 0;
    DWORD size = 0;
    std::wstring wide = AnsiToWide(name);
    // The first query asks only for the type and size, so the type is checked before any data is
    // read.
    LONG result = RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        ThrowReadFailure(result, name);
    // A REG_DWORD whose size is not 4 bytes also counts as the wrong type.
    if (type != REG_DWORD || size != sizeof(DWORD))
        ThrowWrongType(name);
    DWORD value = 0;
    result =
        RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (result != ERROR_SUCCESS)
        ThrowReadFailure(result, name);
    // The DWORD is cast to int, the reverse of WriteInteger's cast, so a stored 0xFFFFFFFF reads
    // back as -1.
    return static_cast<int>(value);
}

std::string TRegistry::ReadString(const std::string& name) {
    HKEY key = Key(name);
    std::wstring wide = AnsiToWide(name);
    // A value that grows between the size query and the read makes the second query fail with
    // ERROR_MORE_DATA, and the loop measures again, up to four times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LONG result = RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size);
        if (result != ERROR_SUCCESS)
            ThrowReadFailure(result, name);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            ThrowWrongType(name);
        // One spare wchar_t beyond the reported size stays zero, so the text is terminated even
        // when the data is not. For example, a size of 10 bytes gives 6 units, and got asks for 10
        // bytes.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        result = RegQueryValueExW(key, wide.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (result == ERROR_MORE_DATA)
            continue; // the value grew in between
        if (result != ERROR_SUCCESS)
            ThrowReadFailure(result, name);
        size_t units = got / sizeof(wchar_t);
        // The stored data may or may not end with its terminator.
        while (units > 0 && buffer[units - 1] == L'\0')
            --units;
        return WideToAnsi(std::wstring(buffer.data(), units));
    }
    throw ERegistryException("Failed to get data for '" + name + "'", ERegistryException::Failed);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    DWORD data = static_cast<DWORD>(value);
    if (RegSetValueExW(Key(name), AnsiToWide(name).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&data), sizeof(data)) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'",
                                 ERegistryException::Failed);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    std::wstring data = AnsiToWide(value);
    // The byte count includes the terminating null: "ab" is stored as 3 wide units, 6 bytes.
    DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(Key(name), AnsiToWide(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'",
                                 ERegistryException::Failed);
}

bool TRegistry::DeleteValue(const std::string& name) {
    if (!currentKey)
        return false;
    return RegDeleteValueW(currentKey, AnsiToWide(name).c_str()) == ERROR_SUCCESS;
}

} // namespace fw
