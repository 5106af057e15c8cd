// The information dialog of one row of the plug-in manager: the library's
// state, the version's description, the Enabled box and the Refresh (or
// Unload) button. It holds the row's plug-in name and version number and
// looks the plug-in up again for every use.
#pragma once

#include "plugin-host/forms/PluginRows.h"

#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/Form.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/Memo.h"

class TPluginInfoForm : public fw::TForm {
public:
    TPluginInfoForm(fw::TComponent* owner, CPluginHandler& handler,
                    IPluginHostEnvironment& environment);

    void SetPlugin(const SPluginRowKey& key);
    void FillInfo(bool first);
    // After OK: the Enabled box, while it is enabled.
    void ApplyChanges();
    void RefreshBtnClick(fw::TObject* sender);

    fw::TGroupBox* FileGroup;
    fw::TLabel* Label1;
    fw::TLabel* PluginFilenameLbl;
    fw::TLabel* ValidityLbl;
    fw::TGroupBox* PluginGroup;
    fw::TCheckBox* EnabledCB;
    fw::TLabel* Label6;
    fw::TLabel* PluginVersionLbl;
    fw::TLabel* Label2;
    fw::TLabel* ArchitectureVersionLbl;
    fw::TLabel* Label5;
    fw::TLabel* TypeLbl;
    fw::TLabel* Label3;
    fw::TLabel* NameLbl;
    fw::TLabel* Label4;
    fw::TMemo* DescriptionText;
    fw::TLabel* SaveEventsLbl;
    fw::TButton* RefreshBtn;
    fw::TButton* OkBtn;
    fw::TButton* CancelBtn;

private:
    CPluginHandler& handler;
    IPluginHostEnvironment& environment;
    SPluginRowKey key;
    bool rowFound;
};
