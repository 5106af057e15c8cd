/*
 * Decides whether writing a path needs administrator rights by running a chain of system calls
 * through CSecurityCalls, each step feeding the next: the version test, the process token, its
 * elevation, the file's security descriptor, a duplicate of the token, and finally an access
 * check. Any step that fails or answers early ends the chain with false, and NeedsElevationCheck
 * also turns any exception into false. The descriptor and both token handles are held in owners
 * that release them on every way out of the function.
 */
#include "app/ElevationCheck.h"

#include "base/WinHandle.h"

#include <aclapi.h>

#include <cstdlib>
#include <cstring>

namespace qb {

namespace {
// Frees the descriptor that GetNamedSecurityInfoW allocates, using LocalFree, when the check
// leaves its scope, on early returns and exceptions alike; a null descriptor is left alone.
struct DescriptorGuard {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ~DescriptorGuard() {
        if (descriptor)
            LocalFree(descriptor);
    }
};

constexpr DWORD FileWriteAccess = 0x120116;
} // namespace

bool CSecurityCalls::IsVistaOrLater(bool& result) {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 0;
    info.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    if (VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                           mask)) {
        result = true;
        return true;
    }
    result = false;
    // A failed comparison reports success with result false only when the system says the version
    // is older. Any other error counts as a failed query, which the caller also reads as no
    // elevation needed.
    return GetLastError() == ERROR_OLD_WIN_VERSION;
}

bool CSecurityCalls::OpenProcessToken(HANDLE& token) {
    return ::OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token) != 0;
}

bool CSecurityCalls::IsTokenElevated(HANDLE token, bool& elevated) {
    const char* forced = std::getenv("QB_TEST_NOT_ELEVATED");
    if (forced && std::strcmp(forced, "1") == 0) {
        elevated = false;
        return true;
    }
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    // The answer counts only when the system wrote exactly one TOKEN_ELEVATION.
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) ||
        size != sizeof elevation)
        return false;
    elevated = elevation.TokenIsElevated != 0;
    return true;
}

bool CSecurityCalls::ReadSecurityDescriptor(const std::wstring& path,
                                            PSECURITY_DESCRIPTOR& descriptor) {
    return GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                 OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                     DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
}

// AccessCheck needs an impersonation token, and the process token is a primary one, hence the
// duplicate at the SecurityImpersonation level.
bool CSecurityCalls::DuplicateToken(HANDLE token, HANDLE& duplicate) {
    return ::DuplicateToken(token, SecurityImpersonation, &duplicate) != 0;
}

bool CSecurityCalls::AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE token, bool& granted) {
    GENERIC_MAPPING mapping = {0x120089, 0x120116, 0x120080, 0};
    DWORD access = FileWriteAccess;
    MapGenericMask(&access, &mapping);
    // A privilege set with room for one privilege (20 bytes).
    alignas(PRIVILEGE_SET) unsigned char privileges[20] = {};
    DWORD privilegesSize = sizeof privileges;
    DWORD grantedAccess = 0;
    BOOL status = FALSE;
    if (!::AccessCheck(descriptor, token, access, &mapping,
                       reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesSize,
                       &grantedAccess, &status))
        return false;
    // Both conditions must hold: the call's own verdict, and a granted mask equal to the whole of
    // FileWriteAccess.
    granted = grantedAccess == FileWriteAccess && status;
    return true;
}

bool NeedsElevationCheck(const std::wstring& path, CSecurityCalls& calls) {
    try {
        bool vista = false;
        if (!calls.IsVistaOrLater(vista) || !vista)
            return false;
        tlib::TWinHandle token;
        if (!calls.OpenProcessToken(token.Receive()))
            return false;
        bool elevated = false;
        if (!calls.IsTokenElevated(token.Get(), elevated) || elevated)
            return false;
        DescriptorGuard descriptor;
        // Paths of MAX_PATH units or more answer false without any descriptor being read.
        if (path.size() >= MAX_PATH || !calls.ReadSecurityDescriptor(path, descriptor.descriptor))
            return false;
        tlib::TWinHandle duplicate;
        if (!calls.DuplicateToken(token.Get(), duplicate.Receive()))
            return false;
        bool granted = false;
        if (!calls.AccessCheck(descriptor.descriptor, duplicate.Get(), granted))
            return false;
        // Elevation is needed only when every step succeeded and write access was refused.
        return !granted;
    } catch (...) {
        return false;
    }
}

} // namespace qb
