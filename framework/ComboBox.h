// A drop-down list (no typing) of 8-bit strings. ItemIndex -1 shows no
// selection. OnChange runs when the user picks an item.
#pragma once

#include "Control.h"

#include <string>
#include <vector>

namespace fw {

class FW_API TComboBox : public TControl {
public:
    explicit TComboBox(TComponent* owner);

    int Count() const { return static_cast<int>(items.size()); }
    const std::string& Item(int index) const { return items.at(static_cast<size_t>(index)); }
    int Add(const std::string& item);
    void Clear();
    int ItemIndex() const;
    void SetItemIndex(int value);
    int DropDownCount() const { return dropDownCount; }
    void SetDropDownCount(int value) { dropDownCount = value; }

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;
    bool CtlColor(HDC, LRESULT&) override { return false; }
    int ExtraWindowHeight() const override;

private:
    std::vector<std::string> items;
    int itemIndex = -1;
    int dropDownCount = 8;
};

} // namespace fw
