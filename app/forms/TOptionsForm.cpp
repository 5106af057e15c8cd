/*
 * Builds the Options dialog in code. The Main page holds the recent-document, plug-in and
 * compatibility settings, and the Format page holds the defaults for new documents; the Add
 * helpers place each control with scaled coordinates. The constructor loads the stored values
 * through LoadOptionsValues before it binds the click handlers. When OK is clicked, Values
 * collects the control states for WriteOptionsValues. The other handlers keep the enabled states
 * of the dependent controls in step with their checkboxes.
 */
#include "app/forms/TOptionsForm.h"

#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/Label.h"
#include "framework/PageControl.h"
#include "framework/Screen.h"
#include "framework/TabSheet.h"

TOptionsForm::TOptionsForm(fw::TComponent* owner, const CRegistryOptions& options,
                           IOptionsSite& site)
    : fw::TForm(owner), options(options), site(site) {
    SetVisible(false);
    SetText("Options");
    SetBorderStyle(fw::bsDialog);
    // The dialog is centred over its owner when the owner is a form, and over the main form
    // otherwise.
    SetPosition(owner && dynamic_cast<fw::TForm*>(owner) ? fw::poOwnerFormCenter
                                                         : fw::poMainFormCenter);
    SetClientSize(fw::ScaleX(417), fw::ScaleY(393));

    PageControl1 = new fw::TPageControl(this);
    PageControl1->SetParent(this);
    PageControl1->SetBounds(fw::ScaleX(8), fw::ScaleY(8), fw::ScaleX(401), fw::ScaleY(344));
    MainSheet = PageControl1->AddPage("Main");
    FormatSheet = PageControl1->AddPage("Format");

    // Main page, in Tab order.
    AddLabel(MainSheet, "Recent documents:", 8, 8);
    RecentDocumentsEnabledCB = AddCheckBox(MainSheet, "Remember recent documents", 16, 28, 300);
    // The button is owned by the form but placed on the Main page, as are the controls that the
    // helpers make.
    RecentDocumentsClearBtn = new fw::TButton(this);
    RecentDocumentsClearBtn->SetParent(MainSheet);
    RecentDocumentsClearBtn->SetText("Clear Recent Documents");
    RecentDocumentsClearBtn->SetBounds(fw::ScaleX(16), fw::ScaleY(50), fw::ScaleX(150),
                                       fw::ScaleY(25));
    AddLabel(MainSheet, "Plug-ins:", 8, 92);
    PlugAutoDiscoverCB =
        AddCheckBox(MainSheet, "Load plug-in information for new plug-ins", 16, 112, 360);
    // This box is indented under the discovery box because it depends on it:
    // PlugAutoDiscoverCBClick enables it only while discovery is checked.
    PlugAutoEnableCB = AddCheckBox(MainSheet, "Enable new plug-ins", 34, 134, 340);
    AddLabel(MainSheet, "Compatibility:", 8, 168);
    AddLabel(MainSheet, "F5 shortcut key:", 16, 191);
    CompF5List = AddList(MainSheet, {"(Unassigned)", "Reload file", "Time/Date"}, 120, 188, 150);
    CompDotLogEnableCB = AddCheckBox(MainSheet, ".LOG Enabled", 16, 218, 300);

    // Format page.
    AddLabel(FormatSheet, "Default format:", 8, 8);
    AddLabel(FormatSheet, "Character encoding:", 16, 31);
    // The items are in the same order as the encoding menu items that
    // TForm1::ApplyNewDocumentFormats indexes with the stored default. The newline list likewise
    // follows the order of its newline items there.
    FmtDefaultCharsetList =
        AddList(FormatSheet, {"ANSI", "UTF-16", "UTF-16 (Big endian)", "UTF-8"}, 150, 28, 180);
    AddLabel(FormatSheet, "Newline format:", 16, 59);
    FmtDefaultNewlineList =
        AddList(FormatSheet, {"Unix (\\n)", "Windows (\\r\\n)", "Mac (\\r)"}, 150, 56, 180);
    AddLabel(FormatSheet, "Include trailing newline:", 16, 86);
    // An empty caption 17 units wide leaves only the box itself; the label to its left names it.
    FmtDefaultTrailingNewlineChk = AddCheckBox(FormatSheet, "", 150, 85, 17);

    OkBtn = new fw::TButton(this);
    OkBtn->SetParent(this);
    OkBtn->SetText("OK");
    OkBtn->SetDefault(true);
    OkBtn->SetBounds(fw::ScaleX(251), fw::ScaleY(360), fw::ScaleX(75), fw::ScaleY(25));
    CancelBtn = new fw::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetText("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(fw::mrCancel);
    CancelBtn->SetBounds(fw::ScaleX(334), fw::ScaleY(360), fw::ScaleX(75), fw::ScaleY(25));

    // Load also sets the enabled states of the enable checkbox and the clear button from the
    // stored values, not from the handlers.
    Load(LoadOptionsValues(options));

    // The handlers go on after loading: loading is nobody's click.
    OkBtn->OnClick = fw::Bind(this, &TOptionsForm::OkBtnClick);
    PlugAutoDiscoverCB->OnClick = fw::Bind(this, &TOptionsForm::PlugAutoDiscoverCBClick);
    RecentDocumentsEnabledCB->OnClick =
        fw::Bind(this, &TOptionsForm::RecentDocumentsEnabledCBClick);
    RecentDocumentsClearBtn->OnClick = fw::Bind(this, &TOptionsForm::RecentDocumentsClearBtnClick);
    // The Main page is shown first, whichever page was added last.
    PageControl1->SetActivePageIndex(0);
}

// Labels keep their own size; only their position is set.
fw::TLabel* TOptionsForm::AddLabel(fw::TControl* parent, const char* text, int x, int y) {
    fw::TLabel* label = new fw::TLabel(this);
    label->SetParent(parent);
    label->SetText(text);
    label->SetLeft(fw::ScaleX(x));
    label->SetTop(fw::ScaleY(y));
    return label;
}

fw::TCheckBox* TOptionsForm::AddCheckBox(fw::TControl* parent, const char* text, int x, int y,
                                         int width) {
    fw::TCheckBox* box = new fw::TCheckBox(this);
    box->SetParent(parent);
    box->SetText(text);
    box->SetBounds(fw::ScaleX(x), fw::ScaleY(y), fw::ScaleX(width), fw::ScaleY(17));
    return box;
}

fw::TComboBox* TOptionsForm::AddList(fw::TControl* parent, std::initializer_list<const char*> items,
                                     int x, int y, int width) {
    fw::TComboBox* list = new fw::TComboBox(this);
    list->SetParent(parent);
    for (const char* item : items)
        list->Add(item);
    list->SetBounds(fw::ScaleX(x), fw::ScaleY(y), fw::ScaleX(width), list->Height());
    return list;
}

void TOptionsForm::Load(const SOptionsValues& values) {
    PlugAutoDiscoverCB->SetChecked(values.discoverNew);
    PlugAutoEnableCB->SetChecked(values.enableNew);
    PlugAutoEnableCB->SetEnabled(values.enableNewEnabled);
    CompF5List->SetItemIndex(values.f5Index);
    CompDotLogEnableCB->SetChecked(values.dotLogEnabled);
    RecentDocumentsEnabledCB->SetChecked(values.recentDocumentsEnabled);
    RecentDocumentsClearBtn->SetEnabled(values.clearButtonEnabled);
    FmtDefaultCharsetList->SetItemIndex(values.charsetIndex);
    FmtDefaultNewlineList->SetItemIndex(values.newlineIndex);
    FmtDefaultTrailingNewlineChk->SetChecked(values.trailingNewline);
}

// The enabled states go along with the checks, so the writer receives both, just as Load takes
// both.
SOptionsValues TOptionsForm::Values() const {
    SOptionsValues values;
    values.recentDocumentsEnabled = RecentDocumentsEnabledCB->Checked();
    values.clearButtonEnabled = RecentDocumentsClearBtn->Enabled();
    values.discoverNew = PlugAutoDiscoverCB->Checked();
    values.enableNew = PlugAutoEnableCB->Checked();
    values.enableNewEnabled = PlugAutoEnableCB->Enabled();
    values.f5Index = CompF5List->ItemIndex();
    values.dotLogEnabled = CompDotLogEnableCB->Checked();
    values.charsetIndex = FmtDefaultCharsetList->ItemIndex();
    values.newlineIndex = FmtDefaultNewlineList->ItemIndex();
    values.trailingNewline = FmtDefaultTrailingNewlineChk->Checked();
    return values;
}

void TOptionsForm::OkBtnClick(fw::TObject*) {
    // When a result comes back, nothing was written. The message names the problem and its page
    // comes to the front. Focus then goes to the first list on that page that has no selection,
    // checked in the order F5, encoding, newline.
    if (auto missing = WriteOptionsValues(Values(), options, site)) {
        fw::Application().MessageBox(missing->Message(), fw::Application().Title(),
                                     MB_ICONEXCLAMATION);
        PageControl1->SetActivePageIndex(missing->page);
        fw::TComboBox* lists[] = {CompF5List, FmtDefaultCharsetList, FmtDefaultNewlineList};
        for (fw::TComboBox* list : lists)
            if (list->ItemIndex() < 0 && list->Parent() == PageControl1->Page(missing->page)) {
                list->SetFocus();
                break;
            }
        // Returning without setting a modal result keeps the dialog open so the user can pick an
        // entry.
        return;
    }
    SetModalResult(fw::mrOk);
}

void TOptionsForm::PlugAutoDiscoverCBClick(fw::TObject*) {
    // Unchecking discovery disables the enable box but leaves its check as it was.
    PlugAutoEnableCB->SetEnabled(PlugAutoDiscoverCB->Checked());
}

void TOptionsForm::RecentDocumentsEnabledCBClick(fw::TObject*) {
    // ClearButtonEnabled decides whether Clear is available, using both the checkbox and the
    // stored options, not the checkbox alone.
    RecentDocumentsClearBtn->SetEnabled(
        ClearButtonEnabled(RecentDocumentsEnabledCB->Checked(), options));
}

void TOptionsForm::RecentDocumentsClearBtnClick(fw::TObject*) {
    // Answering No, or closing the question, clears nothing.
    if (fw::Application().MessageBox("Are you sure you want to clear the recent documents?",
                                     fw::Application().Title(),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The focus leaves the button before it is disabled.
    RecentDocumentsEnabledCB->SetFocus();
    // Once the site has cleared the list there is nothing left to clear, so the button is
    // disabled.
    site.ClearRecentDocuments();
    RecentDocumentsClearBtn->SetEnabled(false);
}
