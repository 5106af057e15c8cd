// The search's site inside the editor control: the text and the editor are
// reached through the controller (IInkEdit: GetText, GetTextEditor), and the
// search's fence is installed on the text buffer that its workers read.
//
// Fence. Each time the search takes the text to start workers, this site
// sets itself as that CText's fence; the CText then calls it before its
// stored text is written, moved or freed (its destructor included), and the
// call stops and joins every live worker. When the controller replaces the
// text, the old CText's destructor runs the fence; the new one gets it at
// the next start. The search must be destroyed while the controller's
// current text is still alive: DetachSearch removes the fence from it.
#pragma once

#include "editor-control/text/ISearchSite.h"
#include "editor-control/text/ITextFence.h"

namespace Inkwell {

class IInkEdit;
class CText;

class CInkEditSearchSite : public ISearchSite, public ITextFence {
public:
    CInkEditSearchSite(IInkEdit* control, CTextSearch* search);

    const wchar_t* GetSearchText(int& units) override;
    int IndexFromUnit(int unit) override;
    int UnitFromIndex(int index) override;
    void SetSearchMatch(int index, int length) override;
    void ClearSearchMatch() override;
    void DetachSearch() override;

    void BeforeStoredTextChange() override;

private:
    IInkEdit* control;
    CTextSearch* search;
};

} // namespace Inkwell
