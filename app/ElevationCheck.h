// Whether writing a file needs administrator rights: on Windows 6.0 or later,
// when this process is not elevated, an access check of the file's security
// descriptor for write access with this process's token.
//
// The check never throws: any failure along the way (version query, token,
// security descriptor, duplicate token, access check) answers "no elevation
// needed", so the file opens here and a later save reports its own failure.
// A file that does not exist therefore opens here too and gets the ordinary
// "File not found" message.
//
// CSecurityCalls holds the system calls, one virtual each, so a test can make
// any of them fail. The environment variable QB_TEST_NOT_ELEVATED=1 makes the
// elevation query answer "not elevated" (under Wine the token always is).
#pragma once

#include "base/WinApi.h"

#include <string>

namespace qb {

class CSecurityCalls {
public:
    virtual ~CSecurityCalls() = default;
    // False when the version query itself failed.
    virtual bool IsVistaOrLater(bool& result);
    virtual bool OpenProcessToken(HANDLE& token);
    virtual bool IsTokenElevated(HANDLE token, bool& elevated);
    // On success descriptor is freed with LocalFree.
    virtual bool ReadSecurityDescriptor(const std::wstring& path, PSECURITY_DESCRIPTOR& descriptor);
    virtual bool DuplicateToken(HANDLE token, HANDLE& duplicate);
    virtual bool AccessCheck(PSECURITY_DESCRIPTOR descriptor, HANDLE token, bool& granted);
};

bool NeedsElevationCheck(const std::wstring& path, CSecurityCalls& calls);

} // namespace qb
