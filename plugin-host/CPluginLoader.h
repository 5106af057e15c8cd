// Examines one library and describes it as a plug-in version, or says why it
// is not a valid plug-in (an invalid reason). Nothing a library holds makes
// it raise: a resource that is missing, too short, malformed or cannot be
// loaded is a reason, and a bad menu is reason 9 + the menu reader's code.
//
// An architecture-0.0 library (no PluginVersion resource) is described by
// its ItemName export, so the loader must run its code: a handle mapped as
// a data file is freed and the library is loaded normally, and the new
// handle is handed back through `module`.
//
// Loading a library runs its DllMain, and ItemName is its code too: both
// run inside the call wrapper. A library whose code faulted there is
// invalid, and its handle is given up without freeing it (`module` comes
// back null; freeing it would run its code again): Faulted() says so.
#pragma once

#include "plugin-host/SPluginDataInfo.h"

#include <windows.h>

#include <cstdint>
#include <functional>

class CPluginLoader {
public:
    CPluginLoader(tlib::TString name, bool folderForm, tlib::TString libraryPath, HMODULE& module,
                  bool asDataFile, SPluginDataInfo& info, uint32_t& reason);

    bool Failed() const { return error != NoError; }
    bool Faulted() const { return faulted; }

    static const uint32_t NoError = 0xFFFFFFFFu;

private:
    enum EData { DATA_ABSENT, DATA_OK, DATA_BAD };

    uint32_t error;
    bool faulted = false;

    void ReadResources(const tlib::TString& libraryPath, HMODULE& module, bool asDataFile,
                       SPluginDataInfo& info);
    bool LoadMenu(HMODULE module, SPluginDataInfo& info);
    // Finds RCDATA resource `name` and points `bytes` at its `size` bytes.
    // DATA_BAD has failed the library: with `tooSmall` when the resource is
    // empty or shorter than `minimum`, with reason 0 when it cannot be
    // loaded.
    EData ReadData(HMODULE module, const wchar_t* name, uint32_t minimum, uint32_t tooSmall,
                   const uint8_t*& bytes, uint32_t& size);
    // Runs code of the library in the call wrapper; false when it failed
    // (the library is then invalid, and given up when it faulted).
    bool RunLibraryCode(const std::function<void()>& code, HMODULE& module);
    static uint32_t U32At(const uint8_t* bytes, uint32_t offset);
    void Fail(uint32_t reason) {
        if (error == NoError)
            error = reason;
    }
};
