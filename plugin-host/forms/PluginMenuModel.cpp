/*
 * Builds the menu configuration dialog's tree from the handler's plug-ins and keeps a working copy
 * of shortcut keys for each shown version. The constructor walks the handler's plug-in order and
 * adds nodes through AddVersion and AddMenuItems; each key-holding node points at a version index
 * and an item name. NodeText, KeyOf and SetKey read and edit only those copies. UsedKeys merges
 * the copies with the handler's stored maps to work out which keys are still free, and Apply
 * writes the copies and the top-level order back.
 */
#include "plugin-host/forms/PluginMenuModel.h"

#include "framework/Exception.h"
#include "framework/Strings.h"

#include <algorithm>

namespace {

// Drops every ampersand, so "&File" shows as "File" in the tree.
std::string WithoutAmpersands(const std::string& caption) {
    std::string text;
    for (char c : caption)
        if (c != '&')
            text.push_back(c);
    return text;
}

std::string Ansi(const tlib::TString& s) {
    return fw::WideToAnsi(std::wstring(s.GetData(), s.length));
}

} // namespace

// Letter keys always carry Ctrl: first means Alt and second is the letter, so first true with 'K'
// gives "Ctrl+Alt+K". For function keys first means Ctrl and second means Shift, so Shift alone
// with number 7 gives "Shift+F7".
std::string ShortcutToString(const CShortcutKey& key) {
    switch (key.kind) {
    case SHORTCUT_NONE:
        return "None";
    case SHORTCUT_LETTER:
        return std::string("Ctrl+") + (key.first ? "Alt+" : "") + static_cast<char>(key.second);
    case SHORTCUT_FUNCTION:
        return std::string(key.first ? "Ctrl+" : "") + (key.second ? "Shift+" : "") + "F" +
               std::to_string(key.number);
    default:
        throw fw::Exception("TPluginMenuForm::ShortcutToString() - Invalid key");
    }
}

// With showAll false, each plug-in gets one top-level node that holds only its local version, if
// it has one. With showAll true, a plug-in with no versions gets a bare node, and a single
// version's items go directly under the top node. Several versions give a title such as "Name (3)"
// and, for each version, a number node like "2.1" whose display-name child holds the items.
CPluginMenuModel::CPluginMenuModel(const CPluginHandler& handler, bool showAll) : handler(handler) {
    tlib::TFastArray<CPluginInstance*> order = handler.GetPluginOrder();
    for (int i = 0; i < order._GetCount(); i++) {
        CPluginInstance* plugin = order[i];
        const tlib::TFastArray<CPluginData*>& stored = plugin->GetVersions();
        if (!showAll) {
            int top = AddNode(-1, Ansi(plugin->GetDisplayName()), plugin->GetName());
            if (plugin->HasLocalVersion())
                AddVersion(plugin->GetLocalVersion(), top);
            continue;
        }
        if (stored._GetCount() == 0) {
            AddNode(-1, Ansi(plugin->GetDisplayName()), plugin->GetName());
            continue;
        }
        std::string title = Ansi(plugin->GetDisplayName());
        if (stored._GetCount() > 1)
            title += " (" + std::to_string(stored._GetCount()) + ")";
        int top = AddNode(-1, title, plugin->GetName());
        for (int v = 0; v < stored._GetCount(); v++) {
            CPluginData* data = stored[v];
            int parent = top;
            if (stored._GetCount() > 1) {
                int number = AddNode(top,
                                     std::to_string(data->versionMajor) + "." +
                                         std::to_string(data->versionMinor),
                                     plugin->GetName());
                parent = AddNode(number, data->displayName, plugin->GetName());
            }
            AddVersion(data, parent);
        }
    }
}

// The returned index is what child nodes use as their parent. Top-level nodes are also appended to
// topOrder, so the starting order is the handler's plug-in order.
int CPluginMenuModel::AddNode(int parent, const std::string& text, const tlib::TString& plugin) {
    SMenuNode node;
    node.parent = parent;
    node.text = text;
    node.plugin = plugin;
    nodes.push_back(node);
    int index = static_cast<int>(nodes.size()) - 1;
    if (parent < 0)
        topOrder.push_back(index);
    return index;
}

// The working copy starts empty and receives only the stored keys of items this model shows, so a
// stored key whose item is not in the menu is not copied.
void CPluginMenuModel::AddVersion(CPluginData* data, int parent) {
    SShownVersion shown{data->name, data->versionMajor, data->versionMinor, {}};
    versions.push_back(shown);
    int version = static_cast<int>(versions.size()) - 1;
    tlib::TStringMap<CShortcutKey> stored = data->GetShortcutKeyMap();
    if (data->menu) {
        AddMenuItems(data, version, parent, data->menu->GetTopMenu(), 0);
        return;
    }
    // A plug-in without menu: its node is its single command.
    nodes[parent].holdsKey = true;
    nodes[parent].version = version;
    // The single command's key sits under a default TString, which is the same value the node's
    // item field keeps, so KeyOf and SetKey find it like any item's key.
    if (stored.HasKey(tlib::TString()))
        versions[version].keys.Set(tlib::TString(), stored[tlib::TString()]);
}

// Submenu nodes never hold a key. With 3 menus in all, a menu that names itself adds its items at
// depths 0 to 3, and the call at depth 4 returns.
void CPluginMenuModel::AddMenuItems(CPluginData* data, int version, int parent, CMenu* menu,
                                    int depth) {
    // Accepted menus lead only to later menus; the depth guard is for hand
    // -made ones.
    if (!menu || depth > data->menu->GetMenuCount())
        return;
    tlib::TStringMap<CShortcutKey> stored = data->GetShortcutKeyMap();
    for (int i = 0; i < menu->GetItemCount(); i++) {
        CMenuItem* item = menu->GetItem(i);
        if (item->kind == MENU_ITEM_SEPARATOR)
            continue;
        int node = AddNode(parent, WithoutAmpersands(item->caption), data->name);
        if (item->kind == MENU_ITEM_SUBMENU) {
            // An unknown submenu is an empty one.
            AddMenuItems(data, version, node,
                         data->menu->FindMenu(static_cast<CSubMenuItem*>(item)->subMenu),
                         depth + 1);
            continue;
        }
        if (item->name.IsEmpty())
            continue; // an item without a name takes no key
        nodes[node].holdsKey = true;
        nodes[node].version = version;
        nodes[node].item = item->name;
        if (stored.HasKey(item->name))
            versions[version].keys.Set(item->name, stored[item->name]);
    }
}

std::string CPluginMenuModel::NodeText(int node) const {
    CShortcutKey key = KeyOf(node);
    if (key.kind == SHORTCUT_NONE)
        return nodes[node].text;
    return nodes[node].text + " (" + ShortcutToString(key) + ")";
}

// Both nodes that hold no key and holders missing from the working copy get a default-constructed
// key.
CShortcutKey CPluginMenuModel::KeyOf(int node) const {
    const SMenuNode& n = nodes[node];
    if (!n.holdsKey || !versions[n.version].keys.HasKey(n.item))
        return CShortcutKey();
    return versions[n.version].keys[n.item];
}

// Only the working copy changes, and the handler sees it when Apply runs. Nodes that hold no key,
// such as submenus, are ignored.
void CPluginMenuModel::SetKey(int node, const CShortcutKey& key) {
    const SMenuNode& n = nodes[node];
    if (!n.holdsKey)
        return;
    tlib::TStringMap<CShortcutKey>& keys = versions[n.version].keys;
    if (key.kind == SHORTCUT_NONE)
        keys.RemoveIfPresent(n.item);
    else
        keys.Set(n.item, key);
}

// The node must hold a key, because its version index selects its own shown version. For the
// node's own plug-in, only that version is counted, and its own item is skipped so that its
// current key stays offered. Other versions use their working copy when they are shown and the
// handler's stored map otherwise.
void CPluginMenuModel::UsedKeys(int node, std::vector<bool> letters[2],
                                std::vector<bool> functions[4]) const {
    for (int i = 0; i < 2; i++)
        letters[i].assign(26, false);
    // Thirteen slots let function numbers 1 to 12 index directly, with slot 0 unused.
    // Ctrl+Shift+F7 marks functions[3][7].
    for (int i = 0; i < 4; i++)
        functions[i].assign(13, false);
    const SMenuNode& selected = nodes[node];
    const SShownVersion& own = versions[selected.version];
    auto add = [&](const tlib::TStringMap<CShortcutKey>& keys, bool ownVersion) {
        tlib::TArray<tlib::TString> names = keys.GetKeys();
        for (int k = 0; k < names._GetCount(); k++) {
            if (ownVersion && names[k] == selected.item)
                continue;
            const CShortcutKey& key = keys[names[k]];
            if (key.kind == SHORTCUT_LETTER && key.second >= 'A' && key.second <= 'Z')
                letters[key.first ? 1 : 0][key.second - 'A'] = true;
            else if (key.kind == SHORTCUT_FUNCTION && key.number >= 1 && key.number <= 12)
                functions[(key.first ? 1 : 0) + (key.second ? 2 : 0)][key.number] = true;
        }
    };
    tlib::TFastArray<CPluginInstance*> plugins = handler.GetPlugins();
    for (int p = 0; p < plugins._GetCount(); p++) {
        const tlib::TFastArray<CPluginData*>& stored = plugins[p]->GetVersions();
        bool ownPlugin = plugins[p]->GetName() == own.plugin;
        for (int v = 0; v < stored._GetCount(); v++) {
            CPluginData* data = stored[v];
            bool ownVersion = ownPlugin && data->HasVersion(own.major, own.minor);
            if (ownPlugin && !ownVersion)
                continue;
            // Matches on the version's own name and number; if several match, the last one wins.
            const SShownVersion* shown = nullptr;
            for (const SShownVersion& s : versions)
                if (s.plugin == data->name && s.major == data->versionMajor &&
                    s.minor == data->versionMinor)
                    shown = &s;
            add(shown ? shown->keys : data->GetShortcutKeyMap(), ownVersion);
        }
    }
}

std::vector<uint8_t> CPluginMenuModel::OfferedLetters(int node, bool alt) const {
    std::vector<bool> letters[2], functions[4];
    UsedKeys(node, letters, functions);
    std::vector<uint8_t> offered;
    for (uint8_t c = 'A'; c <= 'Z'; c++)
        if (!IsReservedShortcutKey(CShortcutKey(alt, c)) && !letters[alt ? 1 : 0][c - 'A'])
            offered.push_back(c);
    return offered;
}

// For example, Ctrl alone checks slot 1.
std::vector<uint32_t> CPluginMenuModel::OfferedFunctionKeys(int node, bool ctrl, bool shift) const {
    std::vector<bool> letters[2], functions[4];
    UsedKeys(node, letters, functions);
    std::vector<uint32_t> offered;
    for (uint32_t n = 1; n <= 12; n++)
        if (!IsReservedShortcutKey(CShortcutKey(ctrl, shift, n)) &&
            !functions[(ctrl ? 1 : 0) + (shift ? 2 : 0)][n])
            offered.push_back(n);
    return offered;
}

// Only topOrder changes; node indices stay the same. With {0, 3, 7}, Move(3, -1) gives {3, 0, 7},
// while Move(0, -1), like any node that is not top-level, returns false.
bool CPluginMenuModel::Move(int node, int delta) {
    auto at = std::find(topOrder.begin(), topOrder.end(), node);
    if (at == topOrder.end())
        return false;
    long position = at - topOrder.begin();
    long target = position + delta;
    if (target < 0 || target >= static_cast<long>(topOrder.size()))
        return false;
    std::swap(topOrder[position], topOrder[target]);
    return true;
}

void CPluginMenuModel::Apply(CPluginHandler& target) const {
    CPluginUpdateBlock block(target);
    for (const SShownVersion& shown : versions) {
        CPluginInstance* plugin = nullptr;
        CPluginData* data = nullptr;
        // A copy is written only when GetPluginData returns false, which this code treats as the
        // version being found.
        if (!target.GetPluginData(shown.plugin, shown.major, shown.minor, plugin, data))
            target.SetShortcutKeyMap(data, shown.keys);
    }
    // The new order lists only plug-ins that are still present, in the dialog's top-level order.
    tlib::TFastArray<CPluginInstance*> order;
    const tlib::TStringMap<CPluginInstance*>& all = target.GetAllPlugins();
    for (int node : topOrder)
        if (all.HasKey(nodes[node].plugin))
            order.Add(all[nodes[node].plugin]);
    target.SetPluginOrder(order);
}
