// A throw-away key under HKEY_CURRENT_USER for tests that write settings:
// whatever an earlier run left there is removed when the object is made,
// and the key with everything below it when the object goes, on every path
// out of the test.
#pragma once

#include <string>

namespace testsupport {

class CScratchRegistryKey {
public:
    explicit CScratchRegistryKey(std::wstring path);
    CScratchRegistryKey(const CScratchRegistryKey&) = delete;
    CScratchRegistryKey& operator=(const CScratchRegistryKey&) = delete;
    ~CScratchRegistryKey();

    // The key's path below HKEY_CURRENT_USER.
    const std::wstring& Path() const { return path; }
    // Removes the key with everything below it now.
    void Clear() const;

private:
    std::wstring path;
};

} // namespace testsupport
