/*
 * Reads plug-in menu data into a CPluginMenu in one pass, then checks it as a whole. Load drives a
 * CReadState, which turns each bounded read into a value or a CMenuException and, in the module
 * form, resolves captions through LoadModuleString. Hash sets track the menu names read so far,
 * the item names, and the submenu names that items name but no menu has yet taken. Only after the
 * target order and the expanded sizes pass are the menus handed to a new CPluginMenu; SMenuList
 * frees them on any earlier throw.
 */
#include "plugin-host/CMenuLoader.h"

#include "plugin-host/ByteReader.h"

#include "framework/Strings.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Example: id 35 lies in block 3 (35 / 16 + 1) at position 3 (35 % 16). The loop reads four counts
// and skips the units of the first three. Afterwards length holds the count of string 35, and the
// reader stands at its units.
bool LoadModuleString(HMODULE module, uint32_t id, std::string& text) {
    // Strings are stored sixteen to a block, each a u16 count and that many
    // UTF-16 units. The counts come from the library: they are checked
    // against the block's size here (LoadStringW trusts them).
    if (id > 0xFFFF)
        return false;
    HRSRC block = FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
    HGLOBAL loaded = block ? LoadResource(module, block) : nullptr;
    const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return false;
    CByteReader in(bytes, SizeofResource(module, block));
    uint16_t length = 0;
    for (uint32_t i = 0; i <= id % 16; i++) {
        if (!in.U16(length) || static_cast<size_t>(length) * 2 > in.Left())
            return false;
        if (i < id % 16)
            in.Skip(static_cast<size_t>(length) * 2);
    }
    // A zero count means the string is absent, so it is reported as missing rather than as an
    // empty caption.
    if (length == 0)
        return false;
    const uint8_t* units = in.Skip(static_cast<size_t>(length) * 2);
    std::wstring wide(length, L'\0');
    for (uint16_t i = 0; i < length; i++)
        wide[i] = static_cast<wchar_t>(units[2 * i] | (units[2 * i + 1] << 8));
    text = fw::WideToAnsi(wide);
    return true;
}

namespace {

// The hash key for the name sets holds the name's UTF-16 units, so names match only when every
// unit is equal.
std::wstring Key(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

// A short or malformed read becomes MENU_ERROR_FORMAT. A caption id missing from the library's
// string table becomes MENU_ERROR_STRING_INDEX.
class CReadState {
public:
    CReadState(HMODULE module, bool moduleForm, const uint8_t* data, size_t size)
        : module(module), moduleForm(moduleForm), in(data, size) {}

    uint32_t U32() {
        uint32_t v;
        if (!in.U32(v))
            throw CMenuException(MENU_ERROR_FORMAT);
        return v;
    }
    uint16_t U16() {
        uint16_t v;
        if (!in.U16(v))
            throw CMenuException(MENU_ERROR_FORMAT);
        return v;
    }
    tlib::TString Name() {
        tlib::TString s;
        bool ok = moduleForm ? in.Latin1Z(s) : in.String(s);
        if (!ok)
            throw CMenuException(MENU_ERROR_FORMAT);
        return s;
    }
    std::string Caption() {
        std::string s;
        if (!moduleForm) {
            if (!in.Counted8(s))
                throw CMenuException(MENU_ERROR_FORMAT);
            return s;
        }
        uint16_t id = U16();
        if (!LoadModuleString(module, id, s))
            throw CMenuException(MENU_ERROR_STRING_INDEX);
        return s;
    }
    bool IsModuleForm() const { return moduleForm; }

private:
    HMODULE module;
    bool moduleForm;
    CByteReader in;
};

// Deletes the menus read so far unless they were handed on.
struct SMenuList {
    std::vector<CMenu*> menus;
    ~SMenuList() {
        for (CMenu* m : menus)
            delete m;
    }
};

} // namespace

CMenuLoader::CMenuLoader(HMODULE module, const uint8_t* data, size_t size)
    : module(module), moduleForm(true), data(data), size(size) {}

CMenuLoader::CMenuLoader(const uint8_t* data, size_t size)
    : module(nullptr), moduleForm(false), data(data), size(size) {}

CPluginMenu* CMenuLoader::Load() {
    CReadState in(module, moduleForm, data, size);
    SMenuList list;
    std::unordered_set<std::wstring> menuNames;
    std::unordered_set<std::wstring> itemNames;
    std::unordered_set<std::wstring> pending;

    uint32_t menuCount = in.U32();
    if (menuCount == 0)
        throw CMenuException(MENU_ERROR_FORMAT);
    // Every item of an accepted menu is reached from the top menu, so the
    // items of all menus together count towards its expanded size: data
    // with more is refused as soon as it is seen.
    uint32_t itemsRead = 0;
    for (uint32_t m = 0; m < menuCount; m++) {
        tlib::TString name;
        // Menu 0 is the top menu and has no name in the data, so its name stays empty.
        if (m > 0) {
            name = in.Name();
            if (menuNames.count(Key(name)))
                throw CMenuException(MENU_ERROR_DUPLICATE_NAME);
            // A named menu that no earlier submenu item names can never be
            // reached: the data is malformed.
            if (!pending.erase(Key(name)))
                throw CMenuException(MENU_ERROR_FORMAT);
        }
        // Held by a unique_ptr while its items are read, so a throw frees the menu and the items
        // already added.
        std::unique_ptr<CMenu> menu(new CMenu(name));
        uint32_t itemCount = in.U32();
        // group numbers the runs of consecutive radio items, runLength counts the current run, and
        // checkedInRun tells whether the run has a checked item.
        uint32_t group = 0, runLength = 0;
        bool checkedInRun = false;
        for (uint32_t i = 0; i < itemCount; i++) {
            if (++itemsRead > MaxExpandedItems)
                throw CMenuException(MENU_ERROR_FORMAT);
            uint32_t kind = in.U32();
            if (kind > MENU_ITEM_RADIO)
                throw CMenuException(MENU_ERROR_FORMAT);
            tlib::TString itemName;
            std::string caption;
            if (kind != MENU_ITEM_SEPARATOR) {
                itemName = in.Name();
                // Only the module form refuses empty names; the block form accepts them.
                if (in.IsModuleForm() && itemName.IsEmpty())
                    throw CMenuException(MENU_ERROR_FORMAT);
                if (!itemNames.insert(Key(itemName)).second)
                    throw CMenuException(MENU_ERROR_DUPLICATE_NAME);
                caption = in.Caption();
            } else {
                // A separator reserves the empty name. In the block form, an item with an empty
                // name read after a separator is therefore refused as a duplicate.
                itemNames.insert(std::wstring());
            }
            CMenuItem* item = nullptr;
            switch (kind) {
            case MENU_ITEM_COMMAND:
                item = new CCommandMenuItem(itemName, caption);
                break;
            case MENU_ITEM_SUBMENU: {
                tlib::TString subMenu = in.Name();
                if (in.IsModuleForm() && subMenu.IsEmpty())
                    throw CMenuException(MENU_ERROR_FORMAT);
                // A target already read is not pending. A later menu must clear its name from
                // pending, and any name left there fails the load once all menus are read.
                if (!menuNames.count(Key(subMenu)))
                    pending.insert(Key(subMenu));
                item = new CSubMenuItem(itemName, caption, subMenu);
                break;
            }
            case MENU_ITEM_SEPARATOR:
                item = new CSeparatorMenuItem();
                break;
            case MENU_ITEM_CHECK: {
                bool checked = in.U16() != 0;
                item = new CCheckMenuItem(itemName, caption, checked);
                break;
            }
            case MENU_ITEM_RADIO: {
                bool checked = in.U16() != 0;
                // Thrown before the item is built, so nothing is left to free.
                if (checked && checkedInRun)
                    throw CMenuException(MENU_ERROR_RADIO_TWO_CHECKED);
                item = new CRadioMenuItem(itemName, caption, checked, group);
                checkedInRun = checkedInRun || checked;
                runLength++;
                break;
            }
            }
            // A non-radio item ends a run. Example: radio (checked), radio, command gives both
            // radios group 0, and the command moves group to 1. Had neither radio been checked,
            // the command, which the menu does not yet own, is freed before the throw.
            if (kind != MENU_ITEM_RADIO && runLength != 0) {
                if (!checkedInRun) {
                    DeleteMenuItem(item);
                    throw CMenuException(MENU_ERROR_RADIO_NONE_CHECKED);
                }
                group++;
                runLength = 0;
                checkedInRun = false;
            }
            menu->AddItem(item);
        }
        // A run at the end of the menu has no following item to end it, so it is checked here.
        if (runLength != 0 && !checkedInRun)
            throw CMenuException(MENU_ERROR_RADIO_NONE_CHECKED);
        // Added only after the menu's items. An item naming its own menu therefore goes to
        // pending, and since no later menu may reuse the name, the load fails with
        // MENU_ERROR_INVALID_MENU.
        menuNames.insert(Key(name));
        list.menus.push_back(menu.release());
    }
    if (!pending.empty())
        throw CMenuException(MENU_ERROR_INVALID_MENU);

    // Each submenu item of a named menu must lead to a later named menu, so
    // the submenu graph has no cycles. With two menus this catches a
    // submenu item of menu 1 that names the top menu.
    std::unordered_map<std::wstring, uint32_t> indexOf;
    // Holds named menus only. A submenu item of a named menu that names the top menu is not found,
    // and the load fails.
    for (uint32_t m = 1; m < list.menus.size(); m++)
        indexOf[Key(list.menus[m]->GetName())] = m;
    for (uint32_t m = 1; m < list.menus.size(); m++) {
        CMenu* menu = list.menus[m];
        for (int i = 0; i < menu->GetItemCount(); i++) {
            CMenuItem* item = menu->GetItem(i);
            if (item->kind != MENU_ITEM_SUBMENU)
                continue;
            auto found = indexOf.find(Key(static_cast<CSubMenuItem*>(item)->subMenu));
            if (found == indexOf.end())
                throw CMenuException(MENU_ERROR_INVALID_MENU);
            if (found->second <= m)
                throw CMenuException(MENU_ERROR_CYCLE);
        }
    }

    // Expanded sizes, the last menu first: every target lies later.
    std::vector<uint32_t> expanded(list.menus.size(), 0);
    for (size_t m = list.menus.size(); m-- > 0;) {
        CMenu* menu = list.menus[m];
        uint64_t total = 0;
        // The sum stops once it passes the cap. The 64-bit total keeps the additions, each at most
        // the cap, from overflowing.
        for (int i = 0; i < menu->GetItemCount() && total <= MaxExpandedItems; i++) {
            CMenuItem* item = menu->GetItem(i);
            total += 1;
            // Example: a top menu of three submenu items, each naming menu 1 with 2000 items,
            // reaches 3 + 3 × 2000 = 6003 and is refused, though only 2003 items were read.
            if (item->kind == MENU_ITEM_SUBMENU) {
                auto found = indexOf.find(Key(static_cast<CSubMenuItem*>(item)->subMenu));
                if (found != indexOf.end() && found->second > m)
                    total += expanded[found->second];
            }
        }
        if (total > MaxExpandedItems)
            throw CMenuException(MENU_ERROR_FORMAT);
        expanded[m] = static_cast<uint32_t>(total);
    }

    tlib::TFastArray<CMenu*> menus;
    for (CMenu* m : list.menus)
        menus.Add(m);
    CPluginMenu* result = new CPluginMenu(menus);
    // Cleared so the SMenuList destructor does not free the menus the result now holds.
    list.menus.clear();
    return result;
}
