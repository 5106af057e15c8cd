// The document window's plug-in menu: the items of every enabled plug-in,
// their clicks, the menu services the plug-in interfaces call, and the busy
// state while a plug-in's background operation runs on this document.
//
// Items and stale clicks: every rebuild bumps PluginMenuGeneration. A click
// handler notes the generation before it calls a plug-in; a rebuild inside
// a nested message loop during that call frees the clicked item, so the
// handler touches the item afterwards only when the generation is unchanged.
#include "app/forms/TForm1.h"

#include "app/AppStrings.h"
#include "app/CQBApp.h"
#include "app/forms/CModalScope.h"
#include "app/textfile/CSavePipeline.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "framework/MainMenu.h"
#include "framework/MenuItem.h"
#include "framework/Panel.h"
#include "framework/ShortCut.h"
#include "plugin-host/CMenu.h"
#include "plugin-host/CPluginHandler.h"
#include "plugin-host/CPluginInstance.h"
#include "plugin-host/CPluginMenu.h"
#include "plugin-host/guard/CPluginCallGuard.h"
#include "app/plugins/AppPlugins.h"

#include <map>
#include <utility>

namespace {

tlib::TFastArray<IMenuPlugin*> HandlerMenuPlugins() {
    CPluginHandler* handler = App ? App->GetPluginHandler() : nullptr;
    return handler ? handler->GetMenuPlugins() : tlib::TFastArray<IMenuPlugin*>();
}

// The items a plug-in may not take: the window's own keys.
bool KeyTaken(fw::TMenuItem* root, fw::TShortCut key) {
    return key != fw::scNone && root->FindShortCut(key) != nullptr;
}

} // namespace

TPluginMenuSource PluginMenuSource = &HandlerMenuPlugins;

fw::TShortCut TForm1::GetShortcut(const CShortcutKey& key) {
    if (key.kind == SHORTCUT_LETTER && key.second >= 'A' && key.second <= 'Z')
        return fw::ShortCut(key.second, key.first ? fw::TShiftState(fw::ssCtrl | fw::ssAlt)
                                                  : fw::TShiftState(fw::ssCtrl));
    if (key.kind == SHORTCUT_FUNCTION && key.number >= 1 && key.number <= 12) {
        fw::TShiftState shift = 0;
        if (key.first)
            shift |= fw::ssCtrl;
        if (key.second)
            shift |= fw::ssShift;
        return fw::ShortCut(static_cast<WORD>(key.number + 111), shift);
    }
    throw fw::Exception("TForm1::GetShortcut() - Invalid shortcut");
}

void TForm1::AssignPluginShortcut(fw::TMenuItem* item, const tlib::TStringMap<CShortcutKey>& keys,
                                  const tlib::TString& name) {
    if (!keys.HasKey(name))
        return;
    const CShortcutKey& key = keys[name];
    // A record the window cannot turn into a key, a reserved key or one the
    // window (or an earlier plug-in) already has gives no key.
    if (key.kind == SHORTCUT_NONE || !key.IsWellFormed() || IsReservedShortcutKey(key))
        return;
    fw::TShortCut shortCut = GetShortcut(key);
    if (KeyTaken(MainMenu1->Items(), shortCut))
        return;
    item->SetShortCut(shortCut);
}

void TForm1::UpdatePluginsMenu() {
    // Check and radio marks survive the rebuild for plug-ins that stay.
    std::map<std::pair<IMenuPlugin*, std::wstring>, bool> marks;
    for (const CMenuItemInfo& info : PluginMenuItems)
        marks[{info.Plugin, info.Name.GetData()}] = info.Item->Checked();
    while (PluginsMenu->Count() > 2)
        PluginsMenu->Delete(2);
    PluginMenuItems.clear();
    PluginMenuGeneration++;
    tlib::TFastArray<IMenuPlugin*> plugins = PluginMenuSource();
    for (int i = 0; i < plugins._GetCount(); i++) {
        IMenuPlugin* plugin = plugins[i];
        fw::TMenuItem* top = new fw::TMenuItem(this);
        top->SetTag(i);
        PluginsMenu->Add(top);
        try {
            top->SetCaption(qb::EscapeAmpersands(plugin->GetMenuName()));
            tlib::TStringMap<CShortcutKey> keys = plugin->GetMenuShortcutKeyMap();
            CPluginMenu* menu = plugin->GetMenu();
            if (!menu) {
                top->OnClick = CModalScope::Command(this, &TForm1::PluginSingleItemClick);
                AssignPluginShortcut(top, keys, tlib::TString());
            } else {
                FillPluginMenu(top, plugin, menu, menu->GetTopMenu(), keys, 0);
            }
        } catch (...) {
            // One plug-in's broken entries leave the others alone.
            top->Clear();
            top->SetEnabled(false);
            continue;
        }
        top->SetEnabled(InterruptEvent == nullptr);
    }
    for (CMenuItemInfo& info : PluginMenuItems) {
        auto found = marks.find({info.Plugin, info.Name.GetData()});
        if (found != marks.end())
            info.Item->SetChecked(found->second);
    }
}

void TForm1::FillPluginMenu(fw::TMenuItem* parent, IMenuPlugin* plugin, CPluginMenu* menus,
                            CMenu* menu, const tlib::TStringMap<CShortcutKey>& keys, int depth) {
    // Submenus nest at most this deep: menu data that names its own menu
    // again ends here instead of recursing for ever.
    if (!menu || depth > 16)
        return;
    for (int i = 0; i < menu->GetItemCount(); i++) {
        CMenuItem* source = menu->GetItem(i);
        fw::TMenuItem* item = new fw::TMenuItem(this);
        item->SetCaption(source->kind == MENU_ITEM_SEPARATOR ? std::string("-") : source->caption);
        item->SetTag(static_cast<int>(PluginMenuItems.size()));
        if (source->kind != MENU_ITEM_SUBMENU && source->kind != MENU_ITEM_SEPARATOR)
            AssignPluginShortcut(item, keys, source->name);
        parent->Add(item);
        switch (source->kind) {
        case MENU_ITEM_COMMAND:
            item->OnClick = CModalScope::Command(this, &TForm1::PluginCommandItemClick);
            PluginMenuItems.push_back(CMenuItemInfo{plugin, source->name, item});
            break;
        case MENU_ITEM_SUBMENU:
            FillPluginMenu(item, plugin, menus,
                           menus->FindMenu(static_cast<CSubMenuItem*>(source)->subMenu), keys,
                           depth + 1);
            break;
        case MENU_ITEM_CHECK:
            item->SetChecked(static_cast<CCheckMenuItem*>(source)->checked);
            item->OnClick = CModalScope::Command(this, &TForm1::PluginCheckItemClick);
            PluginMenuItems.push_back(CMenuItemInfo{plugin, source->name, item});
            break;
        case MENU_ITEM_RADIO: {
            CRadioMenuItem* radio = static_cast<CRadioMenuItem*>(source);
            item->SetRadioItem(true);
            item->SetGroupIndex(static_cast<unsigned char>(radio->group));
            item->SetChecked(radio->checked);
            item->OnClick = CModalScope::Command(this, &TForm1::PluginRadioMenuItemClick);
            PluginMenuItems.push_back(CMenuItemInfo{plugin, source->name, item});
            break;
        }
        default:
            break;
        }
    }
}

bool TForm1::PluginClickAllowed() {
    // Not while the search or go-to-line bar is open, nor while busy.
    return Inkwell->GetEditMode() == Inkwell::INKEditMode_Edit && InterruptEvent == nullptr;
}

bool TForm1::RefusePluginReentry(IMenuPlugin* plugin) {
    // A click that arrives through a nested message loop while this plug-in,
    // or any plug-in working on this document, is still in its call.
    if (!CPluginCallGuard::Refusal(plugin, Document))
        return false;
    CQBApp::ShowBox(CQBApp::PluginBusyText, MB_ICONWARNING);
    return true;
}

void TForm1::ShowPluginResult(uint8_t result) {
    if (result == PLUGIN_FAILED)
        CQBApp::ShowBox("The plug-in has caused an error and will be disabled.", MB_ICONWARNING);
    else if (result == PLUGIN_CHANGED)
        CQBApp::ShowBox("Plug-in has changed. Please retry action.", MB_ICONWARNING);
}

const CMenuItemInfo* TForm1::ClickedInfo(fw::TObject* sender) {
    fw::TMenuItem* item = static_cast<fw::TMenuItem*>(sender);
    size_t index = static_cast<size_t>(item->Tag());
    if (index >= PluginMenuItems.size() || PluginMenuItems[index].Item != item) {
        // A click on an item of an older menu: call nothing, rebuild.
        UpdatePluginsMenu();
        return nullptr;
    }
    return &PluginMenuItems[index];
}

uint8_t TForm1::CallPlugin(IMenuPlugin* plugin, const std::function<uint8_t()>& call) {
    uint8_t result;
    const unsigned changes = Inkwell->GetChangeCount();
    {
        CPluginCallGuard guard(plugin, Document);
        result = call();
    }
    // A background operation started by the call shows it when it ends.
    if (!InterruptEvent)
        ShowCursorAfterPluginEdit(changes);
    // A close or reload asked for during the call runs now.
    ResumePendingClose();
    return result;
}

void TForm1::ShowCursorAfterPluginEdit(unsigned changesBefore) {
    if (Inkwell->GetChangeCount() != changesBefore && !Inkwell->IsModifyBlock())
        Inkwell->ShowCursor();
}

void TForm1::PluginSingleItemClick(fw::TObject* sender) {
    if (!PluginClickAllowed())
        return;
    int index = static_cast<fw::TMenuItem*>(sender)->Tag();
    tlib::TFastArray<IMenuPlugin*> plugins = PluginMenuSource();
    if (index < 0 || index >= plugins._GetCount()) {
        UpdatePluginsMenu();
        return;
    }
    IMenuPlugin* plugin = plugins[index];
    if (RefusePluginReentry(plugin))
        return;
    ShowPluginResult(CallPlugin(plugin, [&] { return plugin->MenuCommand(Document); }));
}

bool TForm1::PluginItemToCall(fw::TObject* sender, CMenuItemInfo& call) {
    if (!PluginClickAllowed())
        return false;
    const CMenuItemInfo* info = ClickedInfo(sender);
    if (!info)
        return false;
    // A copy: a rebuild during the call may free the menu's own record.
    call = *info;
    return !RefusePluginReentry(call.Plugin);
}

void TForm1::PluginCommandItemClick(fw::TObject* sender) {
    CMenuItemInfo call{};
    if (!PluginItemToCall(sender, call))
        return;
    ShowPluginResult(
        CallPlugin(call.Plugin, [&] { return call.Plugin->MenuItemClick(Document, call.Name); }));
}

void TForm1::PluginCheckItemClick(fw::TObject* sender) {
    CMenuItemInfo call{};
    if (!PluginItemToCall(sender, call))
        return;
    // Inverted first: the plug-in sees the new state.
    bool state = !call.Item->Checked();
    call.Item->SetChecked(state);
    ShowPluginResult(CallPlugin(
        call.Plugin, [&] { return call.Plugin->CheckItemClick(Document, call.Name, state); }));
}

void TForm1::PluginRadioMenuItemClick(fw::TObject* sender) {
    if (!PluginClickAllowed())
        return;
    const CMenuItemInfo* info = ClickedInfo(sender);
    if (!info)
        return;
    CMenuItemInfo call = *info;
    if (call.Item->Checked())
        return;
    fw::TMenuItem* previous = CheckedRadioSibling(call.Item);
    if (!previous)
        throw fw::Exception("TForm1::PluginRadioMenuItemClick() - Invalid radio item");
    tlib::TString previousName = GetPluginMenuItemName(previous);
    if (RefusePluginReentry(call.Plugin))
        return;
    uint32_t generation = PluginMenuGeneration;
    uint8_t result = CallPlugin(call.Plugin, [&] {
        return call.Plugin->RadioItemClick(Document, call.Name, previousName);
    });
    // The item may have been freed by a rebuild during the call.
    if (generation == PluginMenuGeneration && result == PLUGIN_DONE)
        call.Item->SetChecked(true);
    ShowPluginResult(result);
}

fw::TMenuItem* TForm1::CheckedRadioSibling(fw::TMenuItem* item) {
    fw::TMenuItem* parent = item->Parent();
    for (int i = 0; parent && i < parent->Count(); i++) {
        fw::TMenuItem* sibling = parent->Item(i);
        if (sibling->RadioItem() && sibling->GroupIndex() == item->GroupIndex() &&
            sibling->Checked())
            return sibling;
    }
    return nullptr;
}

void TForm1::ManagePluginsItemClick(fw::TObject*) {
    if (!PluginManagerForm)
        return;
    if (!PluginManagerForm->Visible())
        PluginManagerForm->Show();
    else
        SetForegroundWindow(PluginManagerForm->Handle());
}

// --- Menu services for the plug-in interfaces --------------------------------

fw::TMenuItem* TForm1::GetMenuItem(IMenuPlugin* plugin, const tlib::TString& name) {
    for (const CMenuItemInfo& info : PluginMenuItems)
        if (info.Plugin == plugin && info.Name == name)
            return info.Item;
    throw fw::Exception("TForm1::GetMenuItem() - Invalid arguments");
}

tlib::TString TForm1::GetPluginMenuItemName(fw::TMenuItem* item) {
    for (const CMenuItemInfo& info : PluginMenuItems)
        if (info.Item == item)
            return info.Name;
    throw fw::Exception("TForm1::GetPluginMenuItemName() - Invalid arguments");
}

uint32_t TForm1::PluginItemKind(IMenuPlugin* plugin, const tlib::TString& name,
                                const char* method) {
    CPluginMenu* menu = plugin->GetMenu();
    CMenuItem* item = nullptr;
    try {
        item = menu ? menu->GetMenuItem(name) : nullptr;
    } catch (...) {
    }
    if (!item)
        throw fw::Exception(std::string("TForm1::") + method + "() - Invalid menu item");
    return item->kind;
}

bool TForm1::IsPluginMenuItemChecked(IMenuPlugin* plugin, const tlib::TString& name) {
    uint32_t kind = PluginItemKind(plugin, name, "IsMenuItemChecked");
    if (kind != MENU_ITEM_CHECK && kind != MENU_ITEM_RADIO)
        throw fw::Exception("TForm1::IsMenuItemChecked() - Invalid menu item");
    return GetMenuItem(plugin, name)->Checked();
}

void TForm1::SetPluginMenuItemChecked(IMenuPlugin* plugin, const tlib::TString& name,
                                      bool checked) {
    if (PluginItemKind(plugin, name, "SetMenuItemChecked") != MENU_ITEM_CHECK)
        throw fw::Exception("TForm1::SetMenuItemChecked() - Invalid menu item");
    GetMenuItem(plugin, name)->SetChecked(checked);
}

tlib::TString TForm1::GetSelectedPluginRadioItem(IMenuPlugin* plugin, const tlib::TString& name) {
    if (PluginItemKind(plugin, name, "GetSelectedRadioItem") != MENU_ITEM_RADIO)
        throw fw::Exception("TForm1::GetSelectedRadioItem() - Invalid menu item");
    fw::TMenuItem* checked = CheckedRadioSibling(GetMenuItem(plugin, name));
    if (!checked)
        throw fw::Exception("TForm1::GetSelectedRadioItem() - Invalid radio item");
    return GetPluginMenuItemName(checked);
}

void TForm1::SetSelectedPluginRadioItem(IMenuPlugin* plugin, const tlib::TString& name) {
    if (PluginItemKind(plugin, name, "SetSelectedRadioItem") != MENU_ITEM_RADIO)
        throw fw::Exception("TForm1::SetSelectedRadioItem() - Invalid menu item");
    GetMenuItem(plugin, name)->SetChecked(true);
}

// --- Busy state ---------------------------------------------------------------

void TForm1::StartPluginOperation(IMenuPlugin* plugin, HANDLE interruptEvent) {
    PluginNameLbl->SetText(plugin ? plugin->GetMenuName() : std::string());
    InterruptEvent = interruptEvent;
    PluginOperationChanges = Inkwell->GetChangeCount();
    PluginInterruptArea->SetVisible(true);
    PluginInterruptArea->BringToFront();
    // The same blocker count as the save's: the later of the two unblocks.
    BlockEditing();
    SetPluginBusyItems(false);
}

void TForm1::EndPluginOperation() {
    PluginInterruptArea->SetVisible(false);
    InterruptEvent = nullptr;
    UnblockEditing();
    SetPluginBusyItems(true);
    ShowCursorAfterPluginEdit(PluginOperationChanges);
    ResumePendingClose();
}

bool TForm1::RefusePluginDocumentUse() {
    if (!CPluginCallGuard::IsDocumentInUse(Document))
        return false;
    CQBApp::ShowBox(CQBApp::PluginBusyText, MB_ICONWARNING);
    return true;
}

bool TForm1::RefusePluginSave() {
    // A save already running refuses a second one with its own text.
    if (CQBApp::GetSavePipeline().IsSaving() || !App->IsSaveRefusedByPlugins(Document))
        return false;
    CQBApp::ShowBox(CQBApp::PluginBusyText, MB_ICONWARNING);
    return true;
}

bool TForm1::IsInUseByPlugin() const {
    return InterruptEvent || (Document && CPluginCallGuard::IsDocumentInUse(Document));
}

bool TForm1::DeferCloseForPlugin() {
    return DeferForPlugin(PluginClosePending);
}

bool TForm1::DeferReloadForPlugin() {
    return DeferForPlugin(PluginReloadPending);
}

bool TForm1::DeferForPlugin(bool& pending) {
    if (!IsInUseByPlugin())
        return false;
    // Remembered for ResumePendingClose; a running operation is asked to stop.
    pending = true;
    if (InterruptEvent)
        SetEvent(InterruptEvent);
    return true;
}

void TForm1::ResumePendingClose() {
    if ((!PluginClosePending && !PluginReloadPending) || IsInUseByPlugin())
        return;
    // Posted: the caller (a plug-in call's clean-up) still runs on this
    // window. A waiting reload goes first, then a waiting close.
    if (PluginReloadPending) {
        PluginReloadPending = false;
        PostMessageW(Handle(), WM_QB_PLUGIN_RELOAD, 0, 0);
    }
    if (PluginClosePending) {
        PluginClosePending = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

void TForm1::SetPluginBusyItems(bool enabled) {
    ReloadFileItem->SetEnabled(enabled);
    QuitItem->SetEnabled(enabled);
    EditMenu->SetEnabled(enabled);
    for (int i = 2; i < PluginsMenu->Count(); i++)
        PluginsMenu->Item(i)->SetEnabled(enabled);
}

void TForm1::PluginInterruptBtnClick(fw::TObject*) {
    if (InterruptEvent && !SetEvent(InterruptEvent))
        throw fw::Exception("TForm1::PluginInterruptBtnClick() - SetEvent() failed");
    if (Inkwell->CanFocus())
        Inkwell->SetFocus();
}
