// Registry access under one root key (HKEY_CURRENT_USER by default). Names
// and strings are 8-bit (code page 1252); strings are stored as REG_SZ,
// integers and booleans as REG_DWORD.
//
// The reads tell their failures apart, so that a caller can fall back to a
// default: OpenKey answers false for a key that is missing (or cannot be
// opened), and the Read functions throw ERegistryException whose Reason is
// ValueMissing, WrongType or Failed.
#pragma once

#include "Component.h"
#include "Exception.h"
#include "base/WinApi.h"

#include <string>

namespace fw {

class FW_API ERegistryException : public Exception {
public:
    enum TReason { ValueMissing, WrongType, Failed };
    ERegistryException(const std::string& message, TReason reason);
    TReason Reason() const { return reason; }

private:
    TReason reason;
};

class FW_API TRegistry : public TObject {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry() override;

    HKEY RootKey() const { return rootKey; }
    REGSAM Access() const { return access; }
    void SetAccess(REGSAM value) { access = value; }
    HKEY CurrentKey() const { return currentKey; }

    // Opens key relative to the open key (or to the root when none is open,
    // or when key starts with "\"), creating missing keys with canCreate.
    // The opened key becomes the current key.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name);
    int ReadInteger(const std::string& name);
    bool ReadBool(const std::string& name) { return ReadInteger(name) != 0; }
    std::string ReadString(const std::string& name);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteString(const std::string& name, const std::string& value);
    bool DeleteValue(const std::string& name);

private:
    HKEY Key(const std::string& name);
    HKEY rootKey = HKEY_CURRENT_USER;
    REGSAM access;
    HKEY currentKey = nullptr;
};

} // namespace fw
