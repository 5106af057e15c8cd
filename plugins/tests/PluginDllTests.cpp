// The built plug-in libraries as the host finds them: resources read with
// the plain Win32 calls from a library mapped as data, and exports bound by
// their plain names.
#include "PluginFiles.h"

#include "plugin-host/abi/PluginAbi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Declared with C linkage; each index asks for one size, which is compared below with the C++
// sizeof or with a fixed byte count.
extern "C" unsigned AbiSizeFromC(int which);

namespace {

// The resource's bytes, or "<none>".
std::string Resource(HMODULE module, const wchar_t* name) {
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(10));
    if (!found)
        return "<none>";
    HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return std::string(bytes, SizeofResource(module, found));
}

// Appends each value's four bytes in the machine's byte order, which is the order the resource
// bytes are compared in.
std::string U32s(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}
std::string U16(uint16_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 2);
}
// Keeps the terminating zero, as the menu records store it: "CharMap" gives 8 bytes.
std::string Name(const char* s) {
    return std::string(s, std::strlen(s) + 1);
}

// LoadStringA returns the copied length, or 0 when the id has no string. Clamping at 0 makes a
// missing caption read as "".
std::string String(HMODULE module, UINT id) {
    char buffer[256] = {0};
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
}

TEST(PluginAbi, CAndCppSeeTheSameSizes) {
    EXPECT_EQ(AbiSizeFromC(0), sizeof(CPluginFunctions_0_3));
    EXPECT_EQ(AbiSizeFromC(1), 56u);
    // The expected size is 148 bytes, written as 37 four-byte units.
    EXPECT_EQ(AbiSizeFromC(2), 37u * 4);
    EXPECT_EQ(AbiSizeFromC(3), 12u);
    EXPECT_EQ(AbiSizeFromC(4), sizeof(SBlockReplaceLines));
}

TEST(PluginDlls, ResourcesDescribeEachPlugin) {
    struct Case {
        const wchar_t* dll;
        std::string name, description, menuType, menuData, saveEvents;
        std::string caption100, caption101;
    } cases[] = {
        {L"Charback", "Charback", "Converts hex numbers to characters.", U32s({1}),
         U32s({1, 2, 0}) + Name("Charbackify") + U16(100) + U32s({0}) + Name("CharMap") + U16(101),
         "<none>", "&Charbackify Document", "&Character Map"},
        {L"Compatibility", "Compatibility", "Allows converting tabs to spaces when saving.",
         U32s({1}),
         U32s({1, 2, 3}) + Name("Format2Spaces") + U16(100) + U16(0) + U32s({3}) +
             Name("Format4Spaces") + U16(101) + U16(0),
         U32s({1}), "&2 Spaces/Tab", "&4 Spaces/Tab"},
        {L"Reflow", "Reflow", "Breaks up long lines to make a document easier to read.", U32s({0}),
         "<none>", "<none>", "", ""},
    };
    for (const Case& c : cases) {
        // As a data file the library is mapped only for reading resources, and its entry point
        // does not run.
        HMODULE module =
            LoadLibraryExW(PluginPath(c.dll).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        std::string what(c.name);
        EXPECT_EQ(Resource(module, L"PLUGINVERSION"), U32s({0, 3})) << what;
        EXPECT_EQ(Resource(module, L"VERSIONINFO"), U32s({1, 0})) << what;
        EXPECT_EQ(Resource(module, L"MENUTYPE"), c.menuType) << what;
        EXPECT_EQ(Resource(module, L"MENUDATA"), c.menuData) << what;
        EXPECT_EQ(Resource(module, L"SAVEEVENTS"), c.saveEvents) << what;
        EXPECT_EQ(String(module, 0), c.name);
        EXPECT_EQ(String(module, 1), c.description);
        EXPECT_EQ(String(module, 100), c.caption100) << what;
        EXPECT_EQ(String(module, 101), c.caption101) << what;
        FreeLibrary(module);
    }
    // A null module searches the test program's own image, which carries no MENUDATA.
    EXPECT_EQ(Resource(nullptr, L"MENUDATA"), "<none>");
}

TEST(PluginDlls, MenuDataHasTheSizeTheHostExpects) {
    HMODULE charback =
        LoadLibraryExW(PluginPath(L"Charback").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE compatibility =
        LoadLibraryExW(PluginPath(L"Compatibility").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Charback is 12 bytes of counts, 12 for "Charbackify\0", 2, 4, 8 for "CharMap\0" and 2,
    // giving 40. Compatibility is 12 + 14 + 2 + 2 + 4 + 14 + 2 + 2, giving 52.
    EXPECT_EQ(Resource(charback, L"MENUDATA").size(), 40u);
    EXPECT_EQ(Resource(compatibility, L"MENUDATA").size(), 52u);
    FreeLibrary(charback);
    FreeLibrary(compatibility);
}

TEST(PluginDlls, ExportsBindByPlainName) {
    const char* exports03[] = {QB_EXPORT_PLUGIN_INITIALISE,      QB_EXPORT_PLUGIN_CLOSE,
                               QB_EXPORT_PLUGIN_EVENT,           QB_EXPORT_PLUGIN_DOCUMENT_CREATE,
                               QB_EXPORT_PLUGIN_DOCUMENT_DELETE, QB_EXPORT_PLUGIN_DOCUMENT_EVENT};
    for (const wchar_t* dll : {L"Charback", L"Compatibility", L"Reflow"}) {
        // GetProcAddress needs a full image mapping, so each library is loaded normally here and
        // its entry point runs.
        HMODULE module = LoadLibraryW(PluginPath(dll).c_str());
        ASSERT_NE(module, nullptr);
        for (const char* name : exports03)
            EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
        // The decorated stdcall form must not bind, so a host that looks up plain names finds
        // every export.
        EXPECT_EQ(GetProcAddress(module, "PluginInitialise@12"), nullptr);
        EXPECT_EQ(GetProcAddress(module, "Activate"), nullptr);
        FreeLibrary(module);
    }
    // Linesift has no PLUGINVERSION resource. It exports the item-name and Activate entries but
    // not PluginInitialise.
    HMODULE linesift = LoadLibraryW(PluginPath(L"Linesift").c_str());
    ASSERT_NE(linesift, nullptr);
    EXPECT_EQ(Resource(linesift, L"PLUGINVERSION"), "<none>");
    // The FARPROC goes through void* instead of being converted straight to another
    // function-pointer type.
    auto itemName = reinterpret_cast<PFN_ItemName>(
        reinterpret_cast<void*>(GetProcAddress(linesift, QB_EXPORT_ITEM_NAME)));
    ASSERT_NE(itemName, nullptr);
    EXPECT_STREQ(itemName(), "Linesift");
    EXPECT_NE(GetProcAddress(linesift, QB_EXPORT_ACTIVATE), nullptr);
    EXPECT_EQ(GetProcAddress(linesift, QB_EXPORT_PLUGIN_INITIALISE), nullptr);
    FreeLibrary(linesift);
}

// The names of the DLLs a loaded module imports.
std::vector<std::string> Imports(HMODULE module) {
    std::vector<std::string> names;
    const char* base = reinterpret_cast<const char*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; entry->Name; entry++)
        names.push_back(base + entry->Name);
    return names;
}

TEST(PluginDlls, EveryPluginLinksTheCppRuntimeDynamically) {
    for (const wchar_t* dll : {L"Charback", L"Compatibility", L"Reflow", L"Linesift"}) {
        HMODULE module = LoadLibraryW(PluginPath(dll).c_str());
        ASSERT_NE(module, nullptr);
        std::vector<std::string> imports = Imports(module);
        // Compares without regard to case, since the stored import names may differ in case from
        // the ones expected.
        auto has = [&](const char* name) {
            for (const std::string& i : imports)
                if (_stricmp(i.c_str(), name) == 0)
                    return true;
            return false;
        };
        // Copies the wide name unit by unit, which is exact for ASCII names.
        EXPECT_TRUE(has("libstdc++-6.dll")) << std::string(dll, dll + wcslen(dll));
        EXPECT_TRUE(has("libgcc_s_dw2-1.dll")) << std::string(dll, dll + wcslen(dll));
        FreeLibrary(module);
    }
}

} // namespace
