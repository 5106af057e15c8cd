// The menu configuration dialog: shortcut keys for the plug-ins' menu items
// and the order of the plug-in menu. The edits live in a CPluginMenuModel
// until OK; Update hands them to the handler.
#pragma once

#include "plugin-host/forms/PluginMenuModel.h"

#include "framework/Bitmap.h"
#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/Form.h"
#include "framework/GroupBox.h"
#include "framework/RadioButton.h"
#include "framework/TreeView.h"

#include <map>
#include <memory>
#include <vector>

class TPluginMenuForm : public fw::TForm {
public:
    TPluginMenuForm(fw::TComponent* owner, CPluginHandler& handler);

    // After OK.
    void Update();
    CShortcutKey GetShortcutKey() const;
    const CPluginMenuModel& Model() const { return *model; }
    // The model node a tree node shows; -1 for none.
    int NodeOf(fw::TTreeNode* node) const;
    fw::TTreeNode* TreeNodeOf(int node) const;
    const std::vector<uint8_t>& OfferedLetters() const { return offeredLetters; }
    const std::vector<uint32_t>& OfferedFunctionKeys() const { return offeredFunctions; }

    fw::TTreeView* MenuTV;
    fw::TCheckBox* AllPluginCB;
    fw::TButton* MoveUpBtn;
    fw::TButton* MoveDownBtn;
    fw::TGroupBox* KeyGroup;
    fw::TRadioButton* NoneRB;
    fw::TRadioButton* CtrlRB;
    fw::TCheckBox* CtrlAltCB;
    fw::TComboBox* CtrlKeyList;
    fw::TRadioButton* FnRB;
    fw::TCheckBox* FnCtrlCB;
    fw::TCheckBox* FnShiftCB;
    fw::TComboBox* FnKeyList;
    fw::TButton* OkBtn;
    fw::TButton* CancelBtn;

    void MenuTVChange(fw::TObject* sender, fw::TTreeNode* node);
    void NoneRBClick(fw::TObject* sender);
    void CtrlRBClick(fw::TObject* sender);
    void FnRBClick(fw::TObject* sender);
    void ModifierClick(fw::TObject* sender);
    void KeyListChange(fw::TObject* sender);
    void AllPluginCBClick(fw::TObject* sender);
    void MoveUpBtnClick(fw::TObject* sender);
    void MoveDownBtnClick(fw::TObject* sender);

private:
    CPluginHandler& handler;
    std::unique_ptr<CPluginMenuModel> model;
    std::map<fw::TTreeNode*, int> nodeOf;
    std::vector<fw::TTreeNode*> treeNodes;
    std::vector<uint8_t> offeredLetters;
    std::vector<uint32_t> offeredFunctions;
    // The controls are being set from the selection: their handlers change
    // nothing.
    bool loading;

    void BuildTree();
    void UpdateKeyLists(bool fresh);
    void ApplyShortcut();
    void UpdateMoveButtons();
    int SelectedItem() const;
};
