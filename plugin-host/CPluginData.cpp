/*
 * Holds one stored plug-in version built from an SPluginDataInfo record, owning its menu and a
 * private copy of its shortcut keys. DataDiffers compares the stored description with a freshly
 * read record and uses MenusDiffer for the menu's structure. Key maps are copied entry by entry
 * and compared name by name with SameKey.
 */
#include "plugin-host/CPluginData.h"

#include "plugin-host/InvalidReason.h"

// A version is deprecated exactly when archMajor is 0, archMinor is 2 and it has save events.
// deprecationCode then holds REASON_DEPRECATED, otherwise 0.
CPluginData::CPluginData(SPluginDataInfo& info)
    : name(info.name), useCount(info.useCount), folderForm(info.folderForm),
      versionMajor(info.versionMajor), versionMinor(info.versionMinor),
      deprecated(info.archMajor == 0 && info.archMinor == 2 && info.saveEvents), deprecationCode(0),
      archMajor(info.archMajor), archMinor(info.archMinor), displayName(info.displayName),
      description(info.description), menu(nullptr), saveEvents(info.saveEvents),
      shortcutKeys(CopyShortcutKeys(info.shortcutKeys)) {
    if (deprecated)
        deprecationCode = REASON_DEPRECATED;
    // Taken after every member initializer has run, so if one of them raises, the record still
    // owns the menu.
    menu = info.menu.release();
}

CPluginData::~CPluginData() {
    delete menu;
}

bool CPluginData::DataDiffers(const SPluginDataInfo& info) const {
    return folderForm != info.folderForm || archMajor != info.archMajor ||
           archMinor != info.archMinor || displayName != info.displayName ||
           description != info.description || saveEvents != info.saveEvents ||
           MenusDiffer(menu, info.menu.get());
}

tlib::TStringMap<CShortcutKey> CPluginData::GetShortcutKeyMap() const {
    return CopyShortcutKeys(shortcutKeys);
}

bool CPluginData::SetShortcutKeyMap(const tlib::TStringMap<CShortcutKey>& keys) {
    // Equal keys store nothing and report no change.
    if (ShortcutKeysEqual(shortcutKeys, keys))
        return false;
    shortcutKeys = CopyShortcutKeys(keys);
    return true;
}

tlib::TStringMap<CShortcutKey> CopyShortcutKeys(const tlib::TStringMap<CShortcutKey>& keys) {
    tlib::TStringMap<CShortcutKey> copy;
    tlib::TArray<tlib::TString> names = keys.GetKeys();
    for (int i = 0; i < names._GetCount(); i++)
        copy.Set(names[i], keys[names[i]]);
    return copy;
}

namespace {

bool SameKey(const CShortcutKey& a, const CShortcutKey& b) {
    if (a.kind != b.kind)
        return false;
    // Kinds above SHORTCUT_FUNCTION are equal on first, second and number alone; other kinds use
    // the key's own operator==.
    if (a.kind > SHORTCUT_FUNCTION)
        return a.first == b.first && a.second == b.second && a.number == b.number;
    return a == b;
}

bool SameMenu(const CPluginMenu* ma, const CMenu* a, const CPluginMenu* mb, const CMenu* b,
              int depth) {
    if (!a || !b)
        return !a && !b;
    // Accepted menus lead only to later menus, so the depth is bounded by
    // the menu count; the guard keeps a hand-built menu from recursing far.
    if (depth > ma->GetMenuCount() + 1)
        return true;
    if (a->GetName() != b->GetName() || a->GetItemCount() != b->GetItemCount())
        return false;
    for (int i = 0; i < a->GetItemCount(); i++) {
        CMenuItem* x = a->GetItem(i);
        CMenuItem* y = b->GetItem(i);
        if (x->kind != y->kind)
            return false;
        // Separators are matched by kind alone.
        if (x->kind == MENU_ITEM_SEPARATOR)
            continue;
        if (x->name != y->name)
            return false;
        if (x->kind == MENU_ITEM_SUBMENU) {
            CMenu* sa = ma->FindMenu(static_cast<CSubMenuItem*>(x)->subMenu);
            CMenu* sb = mb->FindMenu(static_cast<CSubMenuItem*>(y)->subMenu);
            // A target that neither plug-in menu holds is compared by the name the items give.
            if (!sa && !sb) {
                if (static_cast<CSubMenuItem*>(x)->subMenu !=
                    static_cast<CSubMenuItem*>(y)->subMenu)
                    return false;
                continue;
            }
            if (!SameMenu(ma, sa, mb, sb, depth + 1))
                return false;
        }
    }
    return true;
}

} // namespace

bool ShortcutKeysEqual(const tlib::TStringMap<CShortcutKey>& a,
                       const tlib::TStringMap<CShortcutKey>& b) {
    // With equal counts, finding each name of a in b proves the two name sets are the same.
    if (a._GetCount() != b._GetCount())
        return false;
    tlib::TArray<tlib::TString> names = a.GetKeys();
    for (int i = 0; i < names._GetCount(); i++) {
        if (!b.HasKey(names[i]) || !SameKey(a[names[i]], b[names[i]]))
            return false;
    }
    return true;
}

bool MenusDiffer(const CPluginMenu* a, const CPluginMenu* b) {
    if (!a || !b)
        return a != b;
    return !SameMenu(a, a->GetTopMenu(), b, b->GetTopMenu(), 0);
}
