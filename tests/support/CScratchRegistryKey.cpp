/*
 * Deletes the key's whole tree below HKEY_CURRENT_USER when the object is made and again when it
 * goes, both times through Clear.
 */
#include "tests/support/CScratchRegistryKey.h"

#include "base/WinApi.h"

#include <utility>

namespace testsupport {

CScratchRegistryKey::CScratchRegistryKey(std::wstring path) : path(std::move(path)) {
    Clear();
}

CScratchRegistryKey::~CScratchRegistryKey() {
    Clear();
}

void CScratchRegistryKey::Clear() const {
    // Never the whole of HKEY_CURRENT_USER or Software.
    if (path.find(L'\\') == std::wstring::npos || path.back() == L'\\')
        return;
    // The result is not checked: an absent key is the usual case when the object is made on a
    // first run.
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

} // namespace testsupport
