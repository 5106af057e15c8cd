// The plug-in manager: a window of its own (own taskbar button, no owner)
// listing every stored version of every plug-in with its state. It opens
// the information dialog of a row and the menu configuration dialog. It is
// created once and hidden, never destroyed, when closed.
#pragma once

#include "plugin-host/forms/PluginRows.h"

#include "framework/Button.h"
#include "framework/Form.h"
#include "framework/ImageList.h"
#include "framework/ListView.h"

#include <functional>
#include <vector>

class TPluginInfoForm;
class TPluginMenuForm;

class TPluginManagerForm : public fw::TForm {
public:
    TPluginManagerForm(fw::TComponent* owner, CPluginHandler& handler,
                       IPluginHostEnvironment& environment);

    void FillPluginList();
    const std::vector<SPluginRow>& Rows() const { return rows; }

    fw::TListView* PluginList;
    fw::TButton* RefreshBtn;
    fw::TButton* MenuShortcutKeysBtn;
    fw::TButton* PluginInfoBtn;
    fw::TImageList* StatusImg;

    // Runs a dialog modally; tests replace it to act inside the dialog.
    std::function<int(fw::TForm*)> runModal;

    void FormResize(fw::TObject* sender);
    void RefreshBtnClick(fw::TObject* sender);
    void PluginListDblClick(fw::TObject* sender);
    void PluginInfoBtnClick(fw::TObject* sender);
    void MenuShortcutKeysBtnClick(fw::TObject* sender);
    void PluginListSelectItem(fw::TObject* sender, fw::TListItem* item, bool selected);

protected:
    void CreateParams(fw::TCreateParams& params) override;

private:
    CPluginHandler& handler;
    IPluginHostEnvironment& environment;
    std::vector<SPluginRow> rows;
};
