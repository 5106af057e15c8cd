/*
 * Builds the information dialog for one row and fills it from a stored row key. SetPlugin, Refresh
 * and ApplyChanges each look the plug-in and its version up again through LookUpRow. SetPlugin has
 * to come before the dialog is shown, because it stores the key and does the first fill, which is
 * the one fill where the Enabled box takes the stored state. Refresh runs the handler's discovery
 * and then refills the dialog, or closes it when the row is gone. The owner calls ApplyChanges
 * after OK.
 */
#include "plugin-host/forms/TPluginInfoForm.h"

#include "plugin-host/forms/DialogLayout.h"

#include "framework/Application.h"
#include "framework/Event.h"
#include "framework/Screen.h"
#include "framework/Types.h"

using namespace fw;

TPluginInfoForm::TPluginInfoForm(TComponent* owner, CPluginHandler& handler,
                                 IPluginHostEnvironment& environment)
    : TForm(owner), handler(handler), environment(environment), rowFound(false) {
    SetCaption("Plug-in Information");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poOwnerFormCenter);
    // The client size goes through ScaleX and ScaleY, the same as the memo's bounds below.
    SetClientSize(ScaleX(400), ScaleY(352));

    FileGroup = PlaceControl<TGroupBox>(this, this, 8, 8, 384, 64, "File information:");
    Label1 = PlaceControl<TLabel>(FileGroup, this, 12, 20, 60, 16, "Filename:");
    PluginFilenameLbl = PlaceControl<TLabel>(FileGroup, this, 80, 20, 296, 16);
    ValidityLbl = PlaceControl<TLabel>(FileGroup, this, 12, 40, 364, 16);

    PluginGroup = PlaceControl<TGroupBox>(this, this, 8, 80, 384, 224, "Plug-in information:");
    EnabledCB = PlaceControl<TCheckBox>(PluginGroup, this, 12, 20, 120, 18, "Enabled");
    Label6 = PlaceControl<TLabel>(PluginGroup, this, 12, 46, 160, 16, "Version:");
    PluginVersionLbl = PlaceControl<TLabel>(PluginGroup, this, 180, 46, 196, 16);
    Label2 =
        PlaceControl<TLabel>(PluginGroup, this, 12, 66, 160, 16, "Quillbox plug-in architecture:");
    ArchitectureVersionLbl = PlaceControl<TLabel>(PluginGroup, this, 180, 66, 196, 16);
    Label5 = PlaceControl<TLabel>(PluginGroup, this, 12, 86, 160, 16, "Type:");
    TypeLbl = PlaceControl<TLabel>(PluginGroup, this, 180, 86, 196, 16);
    Label3 = PlaceControl<TLabel>(PluginGroup, this, 12, 106, 160, 16, "Name:");
    NameLbl = PlaceControl<TLabel>(PluginGroup, this, 180, 106, 196, 16);
    Label4 = PlaceControl<TLabel>(PluginGroup, this, 12, 126, 160, 16, "Description:");
    // The description is a memo rather than a label: borderless, read-only and in the group's
    // colour, so it looks like the labels around it but has room for several lines.
    DescriptionText = new TMemo(this);
    DescriptionText->SetBorder(false);
    DescriptionText->SetReadOnly(true);
    DescriptionText->SetParentColor(true);
    DescriptionText->SetParent(PluginGroup);
    DescriptionText->SetBounds(ScaleX(180), ScaleY(126), ScaleX(196), ScaleY(56));
    SaveEventsLbl = PlaceControl<TLabel>(PluginGroup, this, 12, 196, 364, 16);

    RefreshBtn = PlaceControl<TButton>(this, this, 8, 316, 88, 26, "Refresh");
    // Refresh is the only button with a handler. OK and Cancel only end the modal loop with their
    // results, and the manager calls ApplyChanges only for mrOk.
    RefreshBtn->OnClick = fw::Bind(this, &TPluginInfoForm::RefreshBtnClick);
    OkBtn = PlaceControl<TButton>(this, this, 216, 316, 84, 26, "OK");
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(mrOk);
    CancelBtn = PlaceControl<TButton>(this, this, 308, 316, 84, 26, "Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
}

// Only the key is kept, not pointers. Passing first as true lets FillInfo take the check mark from
// the plug-in's stored state.
void TPluginInfoForm::SetPlugin(const SPluginRowKey& rowKey) {
    key = rowKey;
    FillInfo(true);
}

void TPluginInfoForm::FillInfo(bool first) {
    CPluginInstance* plugin = nullptr;
    CPluginData* version = nullptr;
    // plugin and version start null, so DescribePluginRow gets nulls for any pointer the lookup
    // does not fill. rowFound records whether the key still names a row.
    rowFound = LookUpRow(handler, key, plugin, version);
    SPluginInfoText text = DescribePluginRow(plugin, version);
    PluginFilenameLbl->SetText(text.fileName);
    ValidityLbl->SetText(text.validity);
    // A box that cannot be used is never left checked: OK must not apply
    // a choice the user could not see.
    if (first || !text.enabledBoxEnabled)
        EnabledCB->SetChecked(text.enabledBoxEnabled && text.enabled);
    // The box's enabled state follows the row on every fill. Its check mark changes only on the
    // first fill or when the box is unusable, so a Refresh keeps a tick the user has not yet
    // applied.
    EnabledCB->SetEnabled(text.enabledBoxEnabled);
    PluginVersionLbl->SetText(text.version);
    ArchitectureVersionLbl->SetText(text.architecture);
    TypeLbl->SetText(text.type);
    NameLbl->SetText(text.name);
    DescriptionText->SetText(text.description);
    SaveEventsLbl->SetText(text.saveEvents);
    // The button's caption and enabled state come from the row text, so the same button can read
    // Refresh or Unload.
    RefreshBtn->SetText(text.refreshCaption);
    RefreshBtn->SetEnabled(text.refreshEnabled);
}

void TPluginInfoForm::RefreshBtnClick(TObject*) {
    CPluginInstance* plugin = nullptr;
    CPluginData* version = nullptr;
    // With no row or no plug-in there is nothing to discover, so FillInfo just shows the row's
    // current state.
    if (!LookUpRow(handler, key, plugin, version) || !plugin) {
        FillInfo(false);
        return;
    }
    bool gone = false;
    {
        // The update block covers Discover and the second lookup, and it closes at the brace
        // before the message box or FillInfo runs. gone is set only when Discover returns true and
        // the key then no longer names a row.
        CPluginUpdateBlock block(handler);
        if (handler.Discover(plugin))
            gone = !LookUpRow(handler, key, plugin, version);
    }
    if (gone) {
        Application().MessageBox("Plug-in file has been deleted.", environment.GetMessageCaption(),
                                 MB_ICONINFORMATION);
        // Ending with mrCancel makes the manager skip ApplyChanges and the list refill.
        SetModalResult(mrCancel);
        return;
    }
    FillInfo(false);
}

void TPluginInfoForm::ApplyChanges() {
    CPluginInstance* plugin = nullptr;
    CPluginData* version = nullptr;
    // Returns without writing when the box is disabled, the row has gone, there is no plug-in, or
    // the plug-in is invalid. So a greyed-out box never reaches the handler.
    if (!EnabledCB->Enabled() || !LookUpRow(handler, key, plugin, version) || !plugin ||
        plugin->IsInvalid())
        return;
    // The enabled state is changed inside an update block.
    CPluginUpdateBlock block(handler);
    handler.SetPluginEnabled(plugin, EnabledCB->Checked());
}
