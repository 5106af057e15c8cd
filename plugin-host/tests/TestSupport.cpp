#include "TestSupport.h"

#include "plugin-host/ByteWriter.h"

#include <gtest/gtest.h>

#include <sstream>

std::wstring FixtureFolder() {
    wchar_t buffer[MAX_PATH];
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer);
    path = path.substr(0, path.rfind(L'\\'));
    path = path.substr(0, path.rfind(L'\\') + 1);
    return path + L"plugin-fixtures\\";
}

std::wstring FixturePath(const std::wstring& name) {
    return FixtureFolder() + name + L".dll";
}

CTempFolder::CTempFolder() {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    for (;;) {
        std::wostringstream name;
        name << temp << L"qbph" << GetCurrentProcessId() << L"_" << ++counter << L"\\";
        path = name.str();
        if (CreateDirectoryW(path.c_str(), nullptr))
            break;
    }
}

CTempFolder::~CTempFolder() {
    RemoveTree(path);
}

void RemoveTree(const std::wstring& folder) {
    std::wstring base = folder;
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = base + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(base.c_str());
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    CloseHandle(file);
    return ok;
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr);
    bytes.resize(size);
    DWORD got = 0;
    if (size)
        ReadFile(file, bytes.data(), size, &got, nullptr);
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CopyFixture(const std::wstring& name, const std::wstring& target) {
    ASSERT_TRUE(CopyFileW(FixturePath(name).c_str(), target.c_str(), FALSE))
        << "copy of fixture " << Narrow(T(name)) << " failed: " << GetLastError();
}

bool ReplaceResource(const std::wstring& path, const wchar_t* name,
                     const std::vector<uint8_t>& bytes, const wchar_t* type) {
    HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    if (!update)
        return false;
    BOOL ok = UpdateResourceW(update, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    return EndUpdateResourceW(update, !ok) && ok;
}

std::vector<uint8_t> EncodeMenu(const std::vector<SMenuSpec>& menus, bool moduleForm,
                                uint16_t captionId) {
    CByteWriter out;
    auto name = [&](const std::wstring& s) {
        if (moduleForm) {
            for (wchar_t c : s)
                out.U8(static_cast<uint8_t>(c));
            out.U8(0);
        } else {
            out.String(T(s));
        }
    };
    out.U32(static_cast<uint32_t>(menus.size()));
    for (size_t m = 0; m < menus.size(); m++) {
        if (m > 0)
            name(menus[m].name);
        out.U32(static_cast<uint32_t>(menus[m].items.size()));
        for (const SItemSpec& item : menus[m].items) {
            out.U32(item.kind);
            if (item.kind == MENU_ITEM_SEPARATOR)
                continue;
            name(item.name);
            if (moduleForm) {
                out.U16(captionId);
            } else {
                out.U32(static_cast<uint32_t>(item.caption.size()));
                out.Bytes(item.caption.data(), item.caption.size());
            }
            if (item.kind == MENU_ITEM_SUBMENU)
                name(item.subMenu);
            else if (item.kind == MENU_ITEM_CHECK || item.kind == MENU_ITEM_RADIO)
                out.U16(static_cast<uint16_t>(item.checked));
        }
    }
    return out.Take();
}

::testing::AssertionResult SameMenus(const CPluginMenu& a, const CPluginMenu& b) {
    if (a.GetMenuCount() != b.GetMenuCount())
        return ::testing::AssertionFailure() << "menu counts differ";
    for (int m = 0; m < a.GetMenuCount(); m++) {
        CMenu* x = a.GetMenuAt(m);
        CMenu* y = b.GetMenuAt(m);
        if (x->GetName() != y->GetName() || x->GetItemCount() != y->GetItemCount())
            return ::testing::AssertionFailure() << "menu " << m << " differs";
        for (int i = 0; i < x->GetItemCount(); i++) {
            CMenuItem* p = x->GetItem(i);
            CMenuItem* q = y->GetItem(i);
            bool same = p->kind == q->kind && p->name == q->name && p->caption == q->caption;
            if (same && p->kind == MENU_ITEM_SUBMENU)
                same = static_cast<CSubMenuItem*>(p)->subMenu ==
                       static_cast<CSubMenuItem*>(q)->subMenu;
            if (same && p->kind == MENU_ITEM_CHECK)
                same = static_cast<CCheckMenuItem*>(p)->checked ==
                       static_cast<CCheckMenuItem*>(q)->checked;
            if (same && p->kind == MENU_ITEM_RADIO)
                same = static_cast<CRadioMenuItem*>(p)->checked ==
                           static_cast<CRadioMenuItem*>(q)->checked &&
                       static_cast<CRadioMenuItem*>(p)->group ==
                           static_cast<CRadioMenuItem*>(q)->group;
            if (!same)
                return ::testing::AssertionFailure() << "menu " << m << " item " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string Narrow(const tlib::TString& s) {
    std::string out;
    for (uint32_t i = 0; i < s.length; i++)
        out.push_back(static_cast<char>(s.GetData()[i]));
    return out;
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}
