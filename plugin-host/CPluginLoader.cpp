/*
 * Examines one library's resources and, for an architecture-0.0 library, its ItemName export,
 * filling an SPluginDataInfo or recording an invalid reason through Fail, which keeps only the
 * first reason given. The constructor hands the work to ReadResources and, on failure, drops any
 * menu and copies the reason out. ReadResources reads PluginVersion first, then the name and
 * description strings, the menu, SaveEvents and, for architecture 0.3 only, VersionInfo. ReadData
 * does every RCDATA lookup, and RunLibraryCode wraps each step that runs the library's own code.
 */
#include "plugin-host/CPluginLoader.h"

#include "plugin-host/CMenuLoader.h"
#include "plugin-host/InvalidReason.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/guard/CheckedCall.h"

#include <new>

CPluginLoader::CPluginLoader(tlib::TString name, bool folderForm, tlib::TString libraryPath,
                             HMODULE& module, bool asDataFile, SPluginDataInfo& info,
                             uint32_t& reason)
    : error(NoError) {
    info.name = name;
    info.folderForm = folderForm;
    if (!module) {
        Fail(REASON_INVALID_DLL);
    } else {
        try {
            ReadResources(libraryPath, module, asDataFile, info);
        } catch (...) {
            // Only an allocation failure can get here; the library is
            // refused rather than the caller's scan stopped.
            Fail(REASON_INVALID_DLL);
        }
    }
    // On failure `info` keeps whatever fields were read before the failing step, except the menu,
    // which is dropped; on success `reason` is left untouched.
    if (Failed()) {
        info.menu.reset();
        reason = error;
    }
}

// Run returns true when the code failed. Any failure makes the library invalid, but only a fault
// also nulls `module`, so the caller neither reads from nor frees a handle whose code is in an
// unknown state.
bool CPluginLoader::RunLibraryCode(const std::function<void()>& code, HMODULE& module) {
    CPluginCall wrapper;
    if (!wrapper.Run(code))
        return true;
    Fail(REASON_INVALID_DLL);
    if (wrapper.Faulted()) {
        faulted = true;
        module = nullptr;
    }
    return false;
}

CPluginLoader::EData CPluginLoader::ReadData(HMODULE module, const wchar_t* name, uint32_t minimum,
                                             uint32_t tooSmall, const uint8_t*& bytes,
                                             uint32_t& size) {
    // Resource type 10 is RT_RCDATA.
    HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(10));
    if (!resource)
        return DATA_ABSENT;
    size = SizeofResource(module, resource);
    // A zero-size resource fails even when `minimum` is 0, as it is for MenuData.
    if (size == 0 || size < minimum) {
        Fail(tooSmall);
        return DATA_BAD;
    }
    HGLOBAL loaded = LoadResource(module, resource);
    // A null from either LoadResource or LockResource gives REASON_INVALID_DLL, not the resource's
    // own too-small reason.
    bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes) {
        Fail(REASON_INVALID_DLL);
        return DATA_BAD;
    }
    return DATA_OK;
}

// Little-endian read: bytes 02 00 00 00 give 2. ReadData's `minimum` is what keeps offset + 4
// inside the resource.
uint32_t CPluginLoader::U32At(const uint8_t* bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void CPluginLoader::ReadResources(const tlib::TString& libraryPath, HMODULE& module,
                                  bool asDataFile, SPluginDataInfo& info) {
    // Reset first, so a failure partway through leaves nothing from what `info` held before.
    info.versionMajor = info.versionMinor = 0;
    info.archMajor = info.archMinor = 0;
    info.saveEvents = false;
    info.menu.reset();
    info.displayName.clear();
    info.description.clear();

    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    EData version =
        ReadData(module, L"PluginVersion", 8, REASON_PLUGIN_VERSION_FORMAT, bytes, size);
    if (version == DATA_BAD)
        return;
    // No PluginVersion resource: an architecture-0.0 library, named by its ItemName export, whose
    // architecture fields stay 0.0.
    if (version == DATA_ABSENT) {
        if (asDataFile) {
            // Both run the library's DllMain when it was loaded to run.
            HMODULE mapped = module;
            HMODULE loaded = nullptr;
            // Nulled before the wrapper runs, so that after any failure inside it the caller is
            // not left holding the freed mapping.
            module = nullptr;
            if (!RunLibraryCode(
                    [&] {
                        FreeLibrary(mapped);
                        loaded = LoadLibraryW(libraryPath.GetData());
                    },
                    module))
                return;
            // The normally loaded handle replaces the mapping for the caller; it is null when
            // LoadLibraryW failed.
            module = loaded;
            if (!module)
                return Fail(REASON_INVALID_DLL);
        }
        FARPROC itemName = GetProcAddress(module, "ItemName");
        if (!itemName)
            return Fail(REASON_NO_PLUGIN_VERSION);
        // Copied at once, inside the call: the text lives in the library,
        // and a bad pointer faults like the call itself.
        std::string name;
        if (!RunLibraryCode(
                [&] {
                    const char* text = reinterpret_cast<const char*>(CheckedCall::Cdecl(itemName));
                    // A null pointer gives an empty name, which is then refused with
                    // REASON_EMPTY_NAME.
                    name = text ? text : "";
                },
                module))
            return;
        info.displayName = name;
    } else {
        info.archMajor = U32At(bytes, 0);
        info.archMinor = U32At(bytes, 4);
        // Only 0.2 and 0.3 are accepted from the resource: 0.1 or 1.2, for example, fail with
        // REASON_ARCHITECTURE.
        if (info.archMajor != 0 || (info.archMinor != 2 && info.archMinor != 3))
            return Fail(REASON_ARCHITECTURE);
        // String 0, the display name, is required; string 1, the description, is optional and left
        // empty when missing.
        if (!LoadModuleString(module, 0, info.displayName))
            return Fail(REASON_NO_NAME);
        if (!LoadModuleString(module, 1, info.description))
            info.description.clear();
    }
    if (info.displayName.empty())
        return Fail(REASON_EMPTY_NAME);
    // A 0.0 library has no menu, save-event or version resources, so it ends here valid, with no
    // menu.
    if (info.archMajor == 0 && info.archMinor == 0)
        return;

    if (!LoadMenu(module, info))
        return;
    // SaveEvents is optional; when present it must be 0 or 1, so a stored 2 fails with
    // REASON_SAVE_EVENTS.
    switch (ReadData(module, L"SaveEvents", 4, REASON_SAVE_EVENTS, bytes, size)) {
    case DATA_BAD:
        return;
    case DATA_ABSENT:
        break;
    case DATA_OK: {
        uint32_t value = U32At(bytes, 0);
        if (value > 1)
            return Fail(REASON_SAVE_EVENTS);
        info.saveEvents = value == 1;
        break;
    }
    }
    // VersionInfo is read only for 0.3; for 0.2, or when the resource is absent, the version stays
    // 0.0.
    if (info.archMinor == 3) {
        switch (ReadData(module, L"VersionInfo", 8, REASON_VERSION_INFO, bytes, size)) {
        case DATA_BAD:
            return;
        case DATA_ABSENT:
            break;
        case DATA_OK:
            info.versionMajor = U32At(bytes, 0);
            info.versionMinor = U32At(bytes, 4);
            break;
        }
    }
}

// Returns true when the menu step passed. MenuType is required: 0 leaves `info.menu` empty, and 1
// requires a MenuData resource. A missing MenuType or any value above 1 fails with
// REASON_MENU_TYPE.
bool CPluginLoader::LoadMenu(HMODULE module, SPluginDataInfo& info) {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    switch (ReadData(module, L"MenuType", 4, REASON_MENU_TYPE, bytes, size)) {
    case DATA_BAD:
        return false;
    case DATA_ABSENT:
        Fail(REASON_MENU_TYPE);
        return false;
    case DATA_OK:
        break;
    }
    uint32_t menuType = U32At(bytes, 0);
    if (menuType > 1) {
        Fail(REASON_MENU_TYPE);
        return false;
    }
    if (menuType == 0)
        return true;
    // A minimum of 0 lets any non-empty MenuData through, leaving the format checks to
    // CMenuLoader.
    switch (ReadData(module, L"MenuData", 0, REASON_MENU_FORMAT, bytes, size)) {
    case DATA_BAD:
        return false;
    case DATA_ABSENT:
        Fail(REASON_MENU_DATA);
        return false;
    case DATA_OK:
        break;
    }
    try {
        // The bytes point into the module: the menu is built before any
        // handle is freed.
        info.menu.reset(CMenuLoader(module, bytes, size).Load());
    } catch (CMenuException& e) {
        // The reader's codes are offset from REASON_MENU_FORMAT, so code 2 gives
        // REASON_MENU_FORMAT + 2.
        Fail(REASON_MENU_FORMAT + static_cast<uint32_t>(e.code));
        return false;
    }
    return true;
}
