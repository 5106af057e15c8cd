/*
 * Builds the menu dialog and mirrors a CPluginMenuModel in a tree. treeNodes maps a model index to
 * its tree node and nodeOf maps back; BuildTree rebuilds both together with the model. Selecting a
 * leaf that holds a key loads its shortcut into the radio buttons, modifier boxes and key lists
 * while loading is set, so their handlers write nothing back. A later user change goes through
 * GetShortcutKey into model->SetKey and relabels the node. The move buttons reorder top-level
 * nodes in the tree and the model together, and the handler sees nothing until Update.
 */
#include "plugin-host/forms/TPluginMenuForm.h"

#include "plugin-host/forms/DialogLayout.h"
#include "plugin-host/forms/StatusPictures.h"

#include "framework/Event.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "framework/Screen.h"
#include "framework/Types.h"

#include <algorithm>

using namespace fw;

TPluginMenuForm::TPluginMenuForm(TComponent* owner, CPluginHandler& handler)
    : TForm(owner), handler(handler), loading(false) {
    SetCaption("Configure Plug-ins Menu");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poOwnerFormCenter);
    SetClientSize(ScaleX(460), ScaleY(352));

    MenuTV = PlaceControl<TTreeView>(this, this, 8, 8, 240, 304);
    MenuTV->SetHideSelection(false);
    MenuTV->OnChange = fw::Bind(this, &TPluginMenuForm::MenuTVChange);
    AllPluginCB = PlaceControl<TCheckBox>(this, this, 8, 322, 160, 20, "Show all plug-ins");
    // Toggling the box builds a new model and tree, which drops any edits made so far in the
    // dialog.
    AllPluginCB->OnClick = fw::Bind(this, &TPluginMenuForm::AllPluginCBClick);
    // The arrows on the face colour, which is left out: a disabled button
    // greys the arrow, not the whole picture.
    TBitmap upPicture, downPicture;
    DrawArrow(upPicture, true);
    DrawArrow(downPicture, false);
    MoveUpBtn = PlaceControl<TButton>(this, this, 256, 8, 28, 28);
    MoveUpBtn->SetMaskedGlyph(&upPicture, clBtnFace);
    MoveUpBtn->OnClick = fw::Bind(this, &TPluginMenuForm::MoveUpBtnClick);
    MoveDownBtn = PlaceControl<TButton>(this, this, 256, 40, 28, 28);
    MoveDownBtn->SetMaskedGlyph(&downPicture, clBtnFace);
    MoveDownBtn->OnClick = fw::Bind(this, &TPluginMenuForm::MoveDownBtnClick);

    KeyGroup = PlaceControl<TGroupBox>(this, this, 292, 8, 160, 200, "Shortcut key:");
    NoneRB = PlaceControl<TRadioButton>(KeyGroup, this, 10, 20, 140, 18, "None");
    CtrlRB = PlaceControl<TRadioButton>(KeyGroup, this, 10, 44, 60, 18, "Ctrl+");
    CtrlAltCB = PlaceControl<TCheckBox>(KeyGroup, this, 70, 44, 60, 18, "Alt+");
    CtrlKeyList = PlaceControl<TComboBox>(KeyGroup, this, 28, 66, 80, 22);
    CtrlKeyList->SetDropDownCount(12);
    FnRB = PlaceControl<TRadioButton>(KeyGroup, this, 10, 100, 140, 18, "Function");
    FnCtrlCB = PlaceControl<TCheckBox>(KeyGroup, this, 28, 122, 60, 18, "Ctrl+");
    FnShiftCB = PlaceControl<TCheckBox>(KeyGroup, this, 90, 122, 60, 18, "Shift+");
    FnKeyList = PlaceControl<TComboBox>(KeyGroup, this, 28, 144, 80, 22);
    FnKeyList->SetDropDownCount(12);
    NoneRB->OnClick = fw::Bind(this, &TPluginMenuForm::NoneRBClick);
    CtrlRB->OnClick = fw::Bind(this, &TPluginMenuForm::CtrlRBClick);
    FnRB->OnClick = fw::Bind(this, &TPluginMenuForm::FnRBClick);
    // The modifier boxes and key lists start disabled. Only the Ctrl and Function radio handlers
    // enable them.
    for (TCheckBox* box : {CtrlAltCB, FnCtrlCB, FnShiftCB}) {
        box->OnClick = fw::Bind(this, &TPluginMenuForm::ModifierClick);
        box->SetEnabled(false);
    }
    for (TComboBox* list : {CtrlKeyList, FnKeyList}) {
        list->OnChange = fw::Bind(this, &TPluginMenuForm::KeyListChange);
        list->SetEnabled(false);
    }
    NoneRB->SetChecked(true);

    OkBtn = PlaceControl<TButton>(this, this, 276, 318, 84, 26, "OK");
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(mrOk);
    CancelBtn = PlaceControl<TButton>(this, this, 368, 318, 84, 26, "Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    // BuildTree runs last because its closing MenuTVChange touches every control created above.
    BuildTree();
}

void TPluginMenuForm::BuildTree() {
    // loading is cleared before the closing MenuTVChange, which sets and clears it again on its
    // own.
    loading = true;
    MenuTV->Clear();
    nodeOf.clear();
    treeNodes.clear();
    // The box's state decides whether the model lists every plug-in or not.
    model.reset(new CPluginMenuModel(handler, AllPluginCB->Checked()));
    const std::vector<SMenuNode>& nodes = model->Nodes();
    // A node's parent must have a lower index, because treeNodes holds only nodes already added.
    // Example: nodes {A parent -1, B parent 0} add A at the root and then B under treeNodes[0].
    for (size_t i = 0; i < nodes.size(); i++) {
        int index = static_cast<int>(i);
        TTreeNode* node = nodes[i].parent < 0 ? MenuTV->Add(model->NodeText(index))
                                              : MenuTV->AddChild(treeNodes[nodes[i].parent],
                                                                 model->NodeText(index));
        // After the loop, treeNodes[i] and nodeOf are inverses for every model index i.
        treeNodes.push_back(node);
        nodeOf[node] = index;
    }
    MenuTV->FullExpand();
    loading = false;
    // The current selection, possibly null, sets the key controls and move buttons for the new
    // tree.
    MenuTVChange(MenuTV, MenuTV->Selected());
}

int TPluginMenuForm::NodeOf(TTreeNode* node) const {
    auto found = nodeOf.find(node);
    return found == nodeOf.end() ? -1 : found->second;
}

TTreeNode* TPluginMenuForm::TreeNodeOf(int node) const {
    // Out-of-range indices, including -1, give null.
    return node >= 0 && node < static_cast<int>(treeNodes.size()) ? treeNodes[node] : nullptr;
}

int TPluginMenuForm::SelectedItem() const {
    TTreeNode* selected = MenuTV->Selected();
    int node = NodeOf(selected);
    // A selection counts only if it is a childless tree node mapped to a model node whose holdsKey
    // is set. A parent node, an unmapped node or no selection gives -1.
    if (!selected || selected->HasChildren() || node < 0 || !model->Nodes()[node].holdsKey)
        return -1;
    return node;
}

void TPluginMenuForm::MenuTVChange(TObject*, TTreeNode*) {
    loading = true;
    int node = SelectedItem();
    // With no key-holding item, None is checked and all three radio buttons are disabled.
    if (node < 0) {
        NoneRB->SetChecked(true);
        for (TRadioButton* rb : {NoneRB, CtrlRB, FnRB})
            rb->SetEnabled(false);
    } else {
        for (TRadioButton* rb : {NoneRB, CtrlRB, FnRB})
            rb->SetEnabled(true);
        CShortcutKey key = model->KeyOf(node);
        // For a letter key, first being non-zero means Alt. The list is refilled before an item is
        // selected, because the index is a position in offeredLetters. A letter the model no
        // longer offers leaves the list with no selection (-1).
        if (key.kind == SHORTCUT_LETTER) {
            CtrlRB->SetChecked(true);
            CtrlAltCB->SetChecked(key.first != 0);
            UpdateKeyLists(true);
            auto at = std::find(offeredLetters.begin(), offeredLetters.end(), key.second);
            CtrlKeyList->SetItemIndex(
                at == offeredLetters.end() ? -1 : static_cast<int>(at - offeredLetters.begin()));
        } else if (key.kind == SHORTCUT_FUNCTION) {
            // For a function key, first is Ctrl, second is Shift and number is the F-key number.
            FnRB->SetChecked(true);
            FnCtrlCB->SetChecked(key.first != 0);
            FnShiftCB->SetChecked(key.second != 0);
            UpdateKeyLists(true);
            auto at = std::find(offeredFunctions.begin(), offeredFunctions.end(), key.number);
            FnKeyList->SetItemIndex(at == offeredFunctions.end()
                                        ? -1
                                        : static_cast<int>(at - offeredFunctions.begin()));
        } else {
            // Any other kind shows as None. Any click handler these SetChecked calls run skips
            // ApplyShortcut while loading is set.
            NoneRB->SetChecked(true);
        }
    }
    UpdateMoveButtons();
    loading = false;
}

// When fresh is false, the chosen key survives the refill if the model still offers it; when fresh
// is true, the list starts with no selection. Example: Ctrl+K is chosen and Alt is ticked, so the
// model is asked for Ctrl+Alt letters. If K is among them it stays selected; otherwise nothing is,
// and GetShortcutKey returns an empty key.
void TPluginMenuForm::UpdateKeyLists(bool fresh) {
    int node = SelectedItem();
    if (CtrlRB->Checked()) {
        int chosen = CtrlKeyList->ItemIndex();
        // 0 means nothing is remembered, so a zero code is never restored.
        uint8_t remembered =
            !fresh && chosen >= 0 ? offeredLetters[static_cast<size_t>(chosen)] : 0;
        CtrlKeyList->Clear();
        // The offer depends on the node and the Alt box. With no key-holding item selected, the
        // list is empty.
        offeredLetters =
            node < 0 ? std::vector<uint8_t>() : model->OfferedLetters(node, CtrlAltCB->Checked());
        for (uint8_t letter : offeredLetters)
            CtrlKeyList->Add(std::string(1, static_cast<char>(letter)));
        auto at = std::find(offeredLetters.begin(), offeredLetters.end(), remembered);
        if (remembered && at != offeredLetters.end())
            CtrlKeyList->SetItemIndex(static_cast<int>(at - offeredLetters.begin()));
    } else if (FnRB->Checked()) {
        int chosen = FnKeyList->ItemIndex();
        uint32_t remembered =
            !fresh && chosen >= 0 ? offeredFunctions[static_cast<size_t>(chosen)] : 0;
        FnKeyList->Clear();
        offeredFunctions =
            node < 0 ? std::vector<uint32_t>()
                     : model->OfferedFunctionKeys(node, FnCtrlCB->Checked(), FnShiftCB->Checked());
        for (uint32_t number : offeredFunctions)
            FnKeyList->Add("F" + std::to_string(number));
        auto at = std::find(offeredFunctions.begin(), offeredFunctions.end(), remembered);
        if (remembered && at != offeredFunctions.end())
            FnKeyList->SetItemIndex(static_cast<int>(at - offeredFunctions.begin()));
    }
}

// Returns an empty key when None is checked or the active list has no valid selection. It throws
// only when no radio button is checked.
CShortcutKey TPluginMenuForm::GetShortcutKey() const {
    if (NoneRB->Checked())
        return CShortcutKey();
    if (CtrlRB->Checked()) {
        int chosen = CtrlKeyList->ItemIndex();
        if (chosen < 0 || chosen >= static_cast<int>(offeredLetters.size()))
            return CShortcutKey();
        return CShortcutKey(CtrlAltCB->Checked(), offeredLetters[static_cast<size_t>(chosen)]);
    }
    if (FnRB->Checked()) {
        int chosen = FnKeyList->ItemIndex();
        if (chosen < 0 || chosen >= static_cast<int>(offeredFunctions.size()))
            return CShortcutKey();
        return CShortcutKey(FnCtrlCB->Checked(), FnShiftCB->Checked(),
                            offeredFunctions[static_cast<size_t>(chosen)]);
    }
    throw Exception("TPluginMenuForm::GetShortcutKey() - Invalid state");
}

void TPluginMenuForm::ApplyShortcut() {
    int node = SelectedItem();
    if (node < 0)
        return;
    // Writes the key into the model and then relabels the tree node from the model's text, so the
    // tree shows the new key.
    model->SetKey(node, GetShortcutKey());
    treeNodes[node]->SetText(model->NodeText(node));
}

// During loading only the controls change. Otherwise the empty key is written to the model.
void TPluginMenuForm::NoneRBClick(TObject*) {
    for (TCheckBox* box : {CtrlAltCB, FnCtrlCB, FnShiftCB}) {
        box->SetChecked(false);
        box->SetEnabled(false);
    }
    for (TComboBox* list : {CtrlKeyList, FnKeyList}) {
        list->SetEnabled(false);
        list->Clear();
    }
    if (!loading)
        ApplyShortcut();
}

// Clears the function-key side. Outside loading, the fresh refill leaves no letter selected, so
// ApplyShortcut stores an empty key until a letter is picked.
void TPluginMenuForm::CtrlRBClick(TObject*) {
    CtrlAltCB->SetEnabled(true);
    CtrlKeyList->SetEnabled(true);
    for (TCheckBox* box : {FnCtrlCB, FnShiftCB}) {
        box->SetChecked(false);
        box->SetEnabled(false);
    }
    FnKeyList->SetEnabled(false);
    FnKeyList->Clear();
    if (!loading) {
        UpdateKeyLists(true);
        ApplyShortcut();
    }
}

// The mirror of CtrlRBClick: it clears the letter side, and the function-key list is refilled with
// nothing selected.
void TPluginMenuForm::FnRBClick(TObject*) {
    CtrlAltCB->SetChecked(false);
    CtrlAltCB->SetEnabled(false);
    CtrlKeyList->SetEnabled(false);
    CtrlKeyList->Clear();
    FnCtrlCB->SetEnabled(true);
    FnShiftCB->SetEnabled(true);
    FnKeyList->SetEnabled(true);
    if (!loading) {
        UpdateKeyLists(true);
        ApplyShortcut();
    }
}

// A modifier change alters what the model offers, so the list is refilled. It keeps the chosen key
// where it is still offered before the key is written.
void TPluginMenuForm::ModifierClick(TObject*) {
    if (loading)
        return;
    UpdateKeyLists(false);
    ApplyShortcut();
}

void TPluginMenuForm::KeyListChange(TObject*) {
    if (!loading)
        ApplyShortcut();
}

void TPluginMenuForm::AllPluginCBClick(TObject*) {
    BuildTree();
}

// Only top-level nodes move, and only when a sibling exists in that direction.
void TPluginMenuForm::UpdateMoveButtons() {
    TTreeNode* selected = MenuTV->Selected();
    bool top = selected && !selected->Parent();
    MoveUpBtn->SetEnabled(top && selected->GetPrevSibling());
    MoveDownBtn->SetEnabled(top && selected->GetNextSibling());
}

void TPluginMenuForm::MoveUpBtnClick(TObject*) {
    TTreeNode* selected = MenuTV->Selected();
    if (!selected || selected->Parent() || !selected->GetPrevSibling())
        return;
    // The tree node and the model node move by one place in the same step. NodeOf still works
    // afterwards because the moved TTreeNode pointer keeps its entry in nodeOf.
    MenuTV->MoveNode(selected, selected->GetPrevSibling());
    model->Move(NodeOf(selected), -1);
    UpdateMoveButtons();
}

void TPluginMenuForm::MoveDownBtnClick(TObject*) {
    TTreeNode* selected = MenuTV->Selected();
    if (!selected || selected->Parent() || !selected->GetNextSibling())
        return;
    // Moving down inserts before the node after the next one, which places the selection just past
    // its next sibling.
    MenuTV->MoveNode(selected, selected->GetNextSibling()->GetNextSibling());
    model->Move(NodeOf(selected), +1);
    UpdateMoveButtons();
}

// Hands the model's keys and order to the handler. The manager calls this only after OK.
void TPluginMenuForm::Update() {
    model->Apply(handler);
}
