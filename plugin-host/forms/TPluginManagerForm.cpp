/*
 * Builds the manager window and keeps rows, the output of BuildPluginRows, in step with the list's
 * items by index, so the selected item index picks that row's key. FillPluginList rebuilds both
 * together. The information dialog's OK path calls it after the dialog's ApplyChanges. Each click
 * creates a fresh dialog, runs it through runModal and frees it through SFree when its unique_ptr
 * leaves scope. FormResize places the list, widens the description column and moves the buttons
 * from ManagerLayout.
 */
#include "plugin-host/forms/TPluginManagerForm.h"

#include "plugin-host/forms/StatusPictures.h"
#include "plugin-host/forms/TPluginInfoForm.h"
#include "plugin-host/forms/TPluginMenuForm.h"

#include "framework/Event.h"
#include "framework/Screen.h"
#include "framework/Types.h"

#include <memory>

using namespace fw;

namespace {

// Dialogs end through Free, which takes the window down while the form is
// still whole.
struct SFree {
    void operator()(TComponent* component) const { component->Free(); }
};

} // namespace

TPluginManagerForm::TPluginManagerForm(TComponent* owner, CPluginHandler& handler,
                                       IPluginHostEnvironment& environment)
    : TForm(owner), handler(handler), environment(environment) {
    // The default just calls ShowModal. The demo swaps in a version that positions the dialog and
    // selects a node first.
    runModal = [](TForm* form) { return form->ShowModal(); };
    SetCaption("Plug-in Manager");
    SetClientSize(ScaleX(440), ScaleY(300));

    StatusImg = new TImageList(this);
    AddStatusPictures(StatusImg);

    PluginList = new TListView(this);
    PluginList->SetRowSelect(true);
    PluginList->SetGridLines(true);
    PluginList->SetHideSelection(false);
    PluginList->SetColumnClick(false);
    PluginList->SetSmallImages(StatusImg);
    PluginList->AddColumn("Status", ScaleX(68), ScaleX(60));
    PluginList->AddColumn("Name", ScaleX(144), ScaleX(128));
    PluginList->AddColumn("Description", ScaleX(56));
    PluginList->AddColumn("Version", ScaleX(72), ScaleX(64));
    PluginList->SetParent(this);
    PluginList->SetBounds(ScaleX(9), ScaleY(9), ScaleX(422), ScaleY(245));
    PluginList->OnSelectItem = fw::Bind(this, &TPluginManagerForm::PluginListSelectItem);
    PluginList->OnDblClick = fw::Bind(this, &TPluginManagerForm::PluginListDblClick);

    // Every button is 100 wide at top 263 and only x differs. FormResize later moves their tops.
    auto button = [&](const char* text, int x) {
        TButton* b = new TButton(this);
        b->SetParent(this);
        b->SetBounds(ScaleX(x), ScaleY(263), ScaleX(100), ScaleY(26));
        b->SetText(text);
        return b;
    };
    RefreshBtn = button("Refresh", 9);
    RefreshBtn->OnClick = fw::Bind(this, &TPluginManagerForm::RefreshBtnClick);
    MenuShortcutKeysBtn = button("Plug-ins Menu", 117);
    MenuShortcutKeysBtn->OnClick = fw::Bind(this, &TPluginManagerForm::MenuShortcutKeysBtnClick);
    PluginInfoBtn = button("Plug-in Info", 225);
    PluginInfoBtn->OnClick = fw::Bind(this, &TPluginManagerForm::PluginInfoBtnClick);
    // Disabled until an item is selected, since the handler needs a row index.
    PluginInfoBtn->SetEnabled(false);

    OnResize = fw::Bind(this, &TPluginManagerForm::FormResize);
    // The buttons already exist at this point, because FillPluginList sets their enabled state.
    FillPluginList();
    FormResize(this);
}

void TPluginManagerForm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    // Together with the null parent window, this gives the form a taskbar button and no owner
    // window, so Windows does not keep it above another form or minimise it with one.
    params.ExStyle |= WS_EX_APPWINDOW;
    params.WndParent = nullptr;
}

void TPluginManagerForm::FillPluginList() {
    PluginList->Clear();
    rows = BuildPluginRows(handler);
    // Item i shows rows[i]. Its caption is empty, so the Status column shows only the picture.
    for (const SPluginRow& row : rows) {
        TListItem* item = PluginList->AddItem(std::string());
        item->SetImageIndex(row.picture);
        item->AddSubItem(row.name);
        item->AddSubItem(row.description);
        item->AddSubItem(row.version);
    }
    // The menu dialog needs at least one row. The Info button reads ItemIndex again after Clear
    // instead of keeping its old state.
    MenuShortcutKeysBtn->SetEnabled(!rows.empty());
    PluginInfoBtn->SetEnabled(PluginList->ItemIndex() >= 0);
}

void TPluginManagerForm::FormResize(TObject*) {
    // others is the total width of the three fixed columns (Status, Name, Version). ManagerLayout
    // gives the description column what remains of the list's client width.
    int others = PluginList->Column(0)->Width() + PluginList->Column(1)->Width() +
                 PluginList->Column(3)->Width();
    auto layout = [&] {
        return ManagerLayout(ClientWidth(), ClientHeight(), PluginList->ClientWidth(), others,
                             ScaleY(28), ScaleX(100));
    };
    // This first call still sees the list's old client width, so only the list size and button top
    // are taken from it.
    SManagerLayout sized = layout();
    PluginList->SetBounds(PluginList->Left(), PluginList->Top(), sized.listWidth, sized.listHeight);
    // The description column fills the list's client width, which is known
    // once the list has its new size.
    PluginList->Column(2)->SetWidth(layout().descriptionWidth);
    for (TButton* b : {RefreshBtn, MenuShortcutKeysBtn, PluginInfoBtn})
        b->SetTop(sized.buttonTop);
}

void TPluginManagerForm::RefreshBtnClick(TObject*) {
    // The handler refresh runs inside an update block. This method does not call FillPluginList
    // itself.
    CPluginUpdateBlock block(handler);
    handler.Refresh(true);
}

void TPluginManagerForm::PluginListSelectItem(TObject*, TListItem*, bool) {
    PluginInfoBtn->SetEnabled(PluginList->ItemIndex() >= 0);
}

void TPluginManagerForm::PluginListDblClick(TObject* sender) {
    PluginInfoBtnClick(sender);
}

void TPluginManagerForm::PluginInfoBtnClick(TObject*) {
    int index = PluginList->ItemIndex();
    // The bounds check covers a list and a rows vector that have drifted apart, as well as no
    // selection (-1).
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    // SFree frees the dialog on every exit from this method, including an exception from
    // ApplyChanges.
    std::unique_ptr<TPluginInfoForm, SFree> info(new TPluginInfoForm(this, handler, environment));
    info->SetPlugin(rows[static_cast<size_t>(index)].key);
    // Only OK applies the change and refills the list. Cancel, and the mrCancel that Refresh sets
    // for a deleted file, leave the list as it was.
    if (runModal(info.get()) == mrOk) {
        info->ApplyChanges();
        FillPluginList();
    }
}

void TPluginManagerForm::MenuShortcutKeysBtnClick(TObject*) {
    std::unique_ptr<TPluginMenuForm, SFree> menu(new TPluginMenuForm(this, handler));
    // On OK, Update hands the dialog's model to the handler. The manager's list is not refilled
    // here.
    if (runModal(menu.get()) == mrOk)
        menu->Update();
}
