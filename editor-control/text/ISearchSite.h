// What the search needs from the control that owns it: the text to scan, the
// conversion between text indexes (characters) and unit offsets, and the
// editor's search mark. The control's adapter (CInkEditSearchSite) reaches
// these through IInkEdit; tests give the search a plain buffer instead.
#pragma once

namespace Inkwell {

class CTextSearch;

class ISearchSite {
public:
    // The stored text and its size in UTF-16 units, taken afresh each time the
    // search starts workers. The pointer stays valid until the text changes;
    // the site makes sure the search's fence (CTextSearch::StopAndJoinWorkers)
    // runs before that happens.
    virtual const wchar_t* GetSearchText(int& units) = 0;

    // Text index (characters, a newline counting as one) of the character
    // that starts at unit offset `unit` of the text last returned, and the
    // reverse. Both take values from 0 to the end of the text.
    virtual int IndexFromUnit(int unit) = 0;
    virtual int UnitFromIndex(int index) = 0;

    // Marks a match (text index and length in characters) and moves the
    // cursor to it; removes the mark.
    virtual void SetSearchMatch(int index, int length) = 0;
    virtual void ClearSearchMatch() = 0;

    // The search is going away: no fence is to be called from now on.
    virtual void DetachSearch() = 0;

protected:
    ~ISearchSite() = default;
};

} // namespace Inkwell
