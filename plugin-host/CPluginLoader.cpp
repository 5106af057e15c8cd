#include "plugin-host/CPluginLoader.h"

#include "plugin-host/CMenuLoader.h"
#include "plugin-host/InvalidReason.h"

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
    if (Failed()) {
        info.menu.reset();
        reason = error;
    }
}

bool CPluginLoader::FindData(HMODULE module, const wchar_t* name, HRSRC& resource) {
    resource = FindResourceW(module, name, MAKEINTRESOURCEW(10));
    return resource != nullptr;
}

CPluginLoader::EResourceRead CPluginLoader::LoadDataResource(HMODULE module, HRSRC resource,
                                                             uint32_t minimum,
                                                             const uint8_t*& bytes,
                                                             uint32_t& size) {
    size = SizeofResource(module, resource);
    if (size == 0 || size < minimum)
        return RESOURCE_TOO_SMALL;
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded)
        return RESOURCE_FAILED;
    bytes = static_cast<const uint8_t*>(LockResource(loaded));
    return bytes ? RESOURCE_OK : RESOURCE_FAILED;
}

uint32_t CPluginLoader::U32At(const uint8_t* bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void CPluginLoader::ReadResources(const tlib::TString& libraryPath, HMODULE& module,
                                  bool asDataFile, SPluginDataInfo& info) {
    info.versionMajor = info.versionMinor = 0;
    info.archMajor = info.archMinor = 0;
    info.saveEvents = false;
    info.menu.reset();
    info.displayName.clear();
    info.description.clear();

    HRSRC resource;
    const uint8_t* bytes;
    uint32_t size;
    if (!FindData(module, L"PluginVersion", resource)) {
        if (asDataFile) {
            FreeLibrary(module);
            module = LoadLibraryW(libraryPath.GetData());
            if (!module)
                return Fail(REASON_INVALID_DLL);
        }
        typedef const char*(__cdecl * ItemNameFunction)();
        ItemNameFunction itemName = reinterpret_cast<ItemNameFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "ItemName")));
        if (!itemName)
            return Fail(REASON_NO_PLUGIN_VERSION);
        // Copied at once: the text lives in the library.
        const char* text = itemName();
        info.displayName = text ? text : "";
    } else {
        switch (LoadDataResource(module, resource, 8, bytes, size)) {
        case RESOURCE_TOO_SMALL:
            return Fail(REASON_PLUGIN_VERSION_FORMAT);
        case RESOURCE_FAILED:
            return Fail(REASON_INVALID_DLL);
        case RESOURCE_OK:
            break;
        }
        info.archMajor = U32At(bytes, 0);
        info.archMinor = U32At(bytes, 4);
        if (info.archMajor != 0 || (info.archMinor != 2 && info.archMinor != 3))
            return Fail(REASON_ARCHITECTURE);
        if (!LoadModuleString(module, 0, info.displayName))
            return Fail(REASON_NO_NAME);
        if (!LoadModuleString(module, 1, info.description))
            info.description.clear();
    }
    if (info.displayName.empty())
        return Fail(REASON_EMPTY_NAME);
    if (info.archMajor == 0 && info.archMinor == 0)
        return;

    if (!LoadMenu(module, info))
        return;
    if (FindData(module, L"SaveEvents", resource)) {
        switch (LoadDataResource(module, resource, 4, bytes, size)) {
        case RESOURCE_TOO_SMALL:
            return Fail(REASON_SAVE_EVENTS);
        case RESOURCE_FAILED:
            return Fail(REASON_INVALID_DLL);
        case RESOURCE_OK:
            break;
        }
        uint32_t value = U32At(bytes, 0);
        if (value > 1)
            return Fail(REASON_SAVE_EVENTS);
        info.saveEvents = value == 1;
    }
    if (info.archMinor == 3 && FindData(module, L"VersionInfo", resource)) {
        switch (LoadDataResource(module, resource, 8, bytes, size)) {
        case RESOURCE_TOO_SMALL:
            return Fail(REASON_VERSION_INFO);
        case RESOURCE_FAILED:
            return Fail(REASON_INVALID_DLL);
        case RESOURCE_OK:
            break;
        }
        info.versionMajor = U32At(bytes, 0);
        info.versionMinor = U32At(bytes, 4);
    }
}

bool CPluginLoader::LoadMenu(HMODULE module, SPluginDataInfo& info) {
    HRSRC resource;
    const uint8_t* bytes;
    uint32_t size;
    if (!FindData(module, L"MenuType", resource)) {
        Fail(REASON_MENU_TYPE);
        return false;
    }
    switch (LoadDataResource(module, resource, 4, bytes, size)) {
    case RESOURCE_TOO_SMALL:
        Fail(REASON_MENU_TYPE);
        return false;
    case RESOURCE_FAILED:
        Fail(REASON_INVALID_DLL);
        return false;
    case RESOURCE_OK:
        break;
    }
    uint32_t menuType = U32At(bytes, 0);
    if (menuType > 1) {
        Fail(REASON_MENU_TYPE);
        return false;
    }
    if (menuType == 0)
        return true;
    if (!FindData(module, L"MenuData", resource)) {
        Fail(REASON_MENU_DATA);
        return false;
    }
    switch (LoadDataResource(module, resource, 0, bytes, size)) {
    case RESOURCE_TOO_SMALL:
        Fail(REASON_MENU_FORMAT);
        return false;
    case RESOURCE_FAILED:
        Fail(REASON_INVALID_DLL);
        return false;
    case RESOURCE_OK:
        break;
    }
    try {
        // The bytes point into the module: the menu is built before any
        // handle is freed.
        info.menu.reset(CMenuLoader(module, bytes, size).Load());
    } catch (CMenuException& e) {
        Fail(REASON_MENU_FORMAT + static_cast<uint32_t>(e.code));
        return false;
    }
    return true;
}
