#include "editor-control/text/CInkEditSearchSite.h"

#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/frames/IInkEdit.h"

namespace Inkwell {

CInkEditSearchSite::CInkEditSearchSite(IInkEdit* control, CTextSearch* search)
    : control(control), search(search) {}

const wchar_t* CInkEditSearchSite::GetSearchText(int& units) {
    CText* text = control->GetText();
    // Before GetBuffer: its write-back of the edited line must already wait
    // for workers still reading this text.
    text->SetFence(this);
    const wchar_t* buffer = text->GetBuffer();
    units = text->GetTextSize();
    return buffer;
}

// Offsets before the text or past its end (a step from the first or the last
// match) keep their distance from the end; order is all that counts there.
int CInkEditSearchSite::IndexFromUnit(int unit) {
    CText* text = control->GetText();
    const int size = text->GetTextSize();
    if (unit < 0) {
        return unit;
    }
    if (unit > size) {
        return text->GetTextLength() + (unit - size);
    }
    return text->IndexFromUnit(unit);
}

int CInkEditSearchSite::UnitFromIndex(int index) {
    CText* text = control->GetText();
    const int length = text->GetTextLength();
    if (index < 0) {
        return index;
    }
    if (index > length) {
        return text->GetTextSize() + (index - length);
    }
    return text->UnitFromIndex(index);
}

void CInkEditSearchSite::SetSearchMatch(int index, int length) {
    if (CTextEditor* editor = control->GetTextEditor()) {
        editor->SetSearchMatch(index, length);
    }
}

void CInkEditSearchSite::ClearSearchMatch() {
    if (CTextEditor* editor = control->GetTextEditor()) {
        editor->ClearSearchMatch();
    }
}

void CInkEditSearchSite::DetachSearch() {
    CText* text = control->GetText();
    if (text != nullptr && text->GetFence() == this) {
        text->SetFence(nullptr);
    }
}

void CInkEditSearchSite::BeforeStoredTextChange() {
    search->StopAndJoinWorkers();
}

} // namespace Inkwell
