// A list box of 8-bit strings with single selection. OnClick runs when the
// user changes the selection, OnDblClick on a double click, OnKeyPress for
// typed characters. It asks for Enter, so Enter reaches OnKeyPress (as 13)
// even on a form with a default button.
#pragma once

#include "Control.h"

#include <string>
#include <vector>

namespace fw {

class FW_API TListBox : public TControl {
public:
    explicit TListBox(TComponent* owner);

    int Count() const { return static_cast<int>(items.size()); }
    const std::string& Item(int index) const { return items.at(static_cast<size_t>(index)); }
    int Add(const std::string& item);
    void Insert(int index, const std::string& item);
    void Delete(int index);
    void Clear();
    // -1 when nothing is selected.
    int ItemIndex() const;
    void SetItemIndex(int value);

    TNotifyEvent OnDblClick;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    std::vector<std::string> items;
    int itemIndex = -1;
};

} // namespace fw
