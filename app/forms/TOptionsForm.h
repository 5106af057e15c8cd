// TOptionsForm: the Options dialog, two pages of settings kept in the
// registry. The values are loaded, checked and written by OptionsValues; the
// form shows them and reads them back. OK writes everything or, when a list
// has no selection, nothing: it then names the list, shows its page and
// keeps the dialog open (the OK button has no modal result of its own; the
// handler sets it after the writes).
#pragma once

#include "app/logic/OptionsValues.h"
#include "framework/Form.h"

namespace fw {
class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TPageControl;
class TTabSheet;
} // namespace fw

class TOptionsForm : public fw::TForm {
public:
    // site: where "Remember recent documents" turned off and Clear go.
    TOptionsForm(fw::TComponent* owner, const CRegistryOptions& options, IOptionsSite& site);

    fw::TPageControl* PageControl1 = nullptr;
    fw::TTabSheet* MainSheet = nullptr;
    fw::TTabSheet* FormatSheet = nullptr;
    fw::TCheckBox* RecentDocumentsEnabledCB = nullptr;
    fw::TButton* RecentDocumentsClearBtn = nullptr;
    fw::TCheckBox* PlugAutoDiscoverCB = nullptr;
    fw::TCheckBox* PlugAutoEnableCB = nullptr;
    fw::TComboBox* CompF5List = nullptr;
    fw::TCheckBox* CompDotLogEnableCB = nullptr;
    fw::TComboBox* FmtDefaultCharsetList = nullptr;
    fw::TComboBox* FmtDefaultNewlineList = nullptr;
    fw::TCheckBox* FmtDefaultTrailingNewlineChk = nullptr;
    fw::TButton* OkBtn = nullptr;
    fw::TButton* CancelBtn = nullptr;

    void OkBtnClick(fw::TObject* sender);
    void PlugAutoDiscoverCBClick(fw::TObject* sender);
    void RecentDocumentsEnabledCBClick(fw::TObject* sender);
    void RecentDocumentsClearBtnClick(fw::TObject* sender);

    // The values as the controls show them.
    SOptionsValues Values() const;

private:
    fw::TLabel* AddLabel(fw::TControl* parent, const char* text, int x, int y);
    fw::TCheckBox* AddCheckBox(fw::TControl* parent, const char* text, int x, int y, int width);
    fw::TComboBox* AddList(fw::TControl* parent, std::initializer_list<const char*> items, int x,
                           int y, int width);
    void Load(const SOptionsValues& values);

    const CRegistryOptions options; // a copy: it only names the key
    IOptionsSite& site;
};
