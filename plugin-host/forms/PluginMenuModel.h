// What the menu configuration dialog shows and edits, without windows: the
// tree of plug-ins and their menu items, a working copy of each shown
// version's keys, the keys offered for an item and the plug-in order.
//
// Nodes and working copies are keyed by plug-in name and version number,
// never by pointers into the handler, whose state may change while the
// dialog is open. Keys offered for an item exclude the reserved keys and
// every key another item holds, counting the edits made in this dialog, so
// one key can never go to two items.
#pragma once

#include "plugin-host/CPluginHandler.h"

#include <string>
#include <vector>

struct SMenuNode {
    int parent;            // -1 for a top-level node
    std::string text;      // without the key
    tlib::TString plugin;  // the plug-in the node belongs to
    bool holdsKey = false; // a menu item (or a plug-in's single command)
    int version = -1;      // index of the shown version, for holdsKey
    tlib::TString item;    // the item name; empty for a single command
};

struct SShownVersion {
    tlib::TString plugin;
    uint32_t major, minor;
    tlib::TStringMap<CShortcutKey> keys; // the working copy
};

class CPluginMenuModel {
public:
    CPluginMenuModel(const CPluginHandler& handler, bool showAll);

    const std::vector<SMenuNode>& Nodes() const { return nodes; }
    // The node's text, with " (key)" when it holds a key.
    std::string NodeText(int node) const;
    // Kind 0 when the item has no key.
    CShortcutKey KeyOf(int node) const;
    // Kind 0 removes the key.
    void SetKey(int node, const CShortcutKey& key);
    std::vector<uint8_t> OfferedLetters(int node, bool alt) const;
    std::vector<uint32_t> OfferedFunctionKeys(int node, bool ctrl, bool shift) const;

    // The top-level nodes in their current order.
    const std::vector<int>& TopOrder() const { return topOrder; }
    // Moves a top-level node one place up (-1) or down (+1).
    bool Move(int node, int delta);

    // Hands the working copies and the order to the handler in one update
    // block; plug-ins that are gone meanwhile are skipped.
    void Apply(CPluginHandler& handler) const;

private:
    const CPluginHandler& handler;
    std::vector<SMenuNode> nodes;
    std::vector<SShownVersion> versions;
    std::vector<int> topOrder;

    void AddVersion(CPluginData* data, int parent);
    void AddMenuItems(CPluginData* data, int version, int parent, CMenu* menu, int depth);
    int AddNode(int parent, const std::string& text, const tlib::TString& plugin);
    // Collects the keys other items hold: letters by Alt, function keys by
    // Ctrl + 2 x Shift.
    void UsedKeys(int node, std::vector<bool> letters[2], std::vector<bool> functions[4]) const;
};

// "None", "Ctrl+Alt+K", "Ctrl+Shift+F7"; raises
// "TPluginMenuForm::ShortcutToString() - Invalid key" for another kind.
std::string ShortcutToString(const CShortcutKey& key);
