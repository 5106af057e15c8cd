/*
 * Supports the plug-in host's tests: it locates the fixture plug-in DLLs next to the test
 * executable's folder, moves whole files in and out as bytes, swaps resources inside a copied
 * library, and encodes abstract menu descriptions into either of two byte layouts. SameMenus then
 * checks two loaded menus against each other field by field, and MakeTestWindow gives tests a
 * plain top-level window with their own procedure.
 */
#include "TestSupport.h"

#include "plugin-host/ByteWriter.h"

#include <gtest/gtest.h>

std::wstring FixtureFolder() {
    wchar_t buffer[MAX_PATH];
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer);
    // The first cut drops the executable's file name and the second keeps up to the parent's
    // backslash, e.g. C:\b\bin\t.exe gives C:\b\bin, then C:\b\, then C:\b\plugin-fixtures\.
    path = path.substr(0, path.rfind(L'\\'));
    path = path.substr(0, path.rfind(L'\\') + 1);
    return path + L"plugin-fixtures\\";
}

std::wstring FixturePath(const std::wstring& name) {
    return FixtureFolder() + name + L".dll";
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    // The existence check makes a missing file read as an empty vector.
    if (!FileExists(path))
        return {};
    std::string bytes = testsupport::ReadBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    return testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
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
    // A true second argument discards the pending changes, so a failed update leaves the library
    // untouched; the result is true only when both the update and the commit succeed.
    return EndUpdateResourceW(update, !ok) && ok;
}

std::vector<uint8_t> EncodeMenu(const std::vector<SMenuSpec>& menus, bool moduleForm,
                                uint16_t captionId) {
    CByteWriter out;
    auto name = [&](const std::wstring& s) {
        // Module form stores each unit cut to one byte plus a NUL, so names must stay within
        // 0-255.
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
        // The first menu's name is never written: two menus encode as count 2, menu 0's items,
        // menu 1's name, menu 1's items.
        if (m > 0)
            name(menus[m].name);
        out.U32(static_cast<uint32_t>(menus[m].items.size()));
        for (const SItemSpec& item : menus[m].items) {
            out.U32(item.kind);
            // A separator carries only its kind.
            if (item.kind == MENU_ITEM_SEPARATOR)
                continue;
            name(item.name);
            // Module form gives every caption the same 16-bit string id; the other form writes a
            // 32-bit byte length and then the caption bytes.
            if (moduleForm) {
                out.U16(captionId);
            } else {
                out.U32(static_cast<uint32_t>(item.caption.size()));
                out.Bytes(item.caption.data(), item.caption.size());
            }
            // Only submenus, checks and radios carry a trailing field; other kinds end after the
            // caption.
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
            // The casts below rely on `same` already holding equal kinds, so both items are of the
            // cast type.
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
    // Each unit keeps only its low byte.
    for (uint32_t i = 0; i < s.length; i++)
        out.push_back(static_cast<char>(s.GetData()[i]));
    return out;
}

HWND MakeTestWindow(WNDPROC procedure, const wchar_t* className, const wchar_t* caption,
                    DWORD style, int x, int y, int w, int h) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // On repeat calls registration fails and is ignored, and the window takes the class registered
    // first, keeping that first procedure.
    RegisterClassW(&windowClass);
    return CreateWindowW(className, caption, style, x, y, w, h, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}
