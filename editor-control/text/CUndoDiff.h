// One undo record: eleven values of editor state before and after the
// operations it holds, and the text changes they made, in the order in which
// redo applies them (undo applies them backwards).
//
// Each appended change is merged with its neighbours (MergeTextDiffs), so a
// typed word or a run deleted with the Delete key stays one change. A change
// that lies wholly before its predecessor is moved in front of it instead
// (the predecessor's locations shift into the text the moved change made),
// which keeps the list sorted: a Backspace run keeps one change per character.
//
// Value indexes: 0 viewX, 1 viewY, 2 cursor cell, 3 cursor line, 4 selection
// state, 5 anchor insert point, 6 anchor line, 7 end insert point, 8 end
// line, 9 widest width, 10 widest line.
#pragma once

#include "editor-control/text/CTextDiff.h"

#include <vector>

namespace Inkwell {

class CUndoDiff {
public:
    static constexpr int ValueCount = 11;

    CUndoDiff();

    static int GetValueCount() { return ValueCount; }
    int GetOldValue(int index) const;
    int GetNewValue(int index) const;
    void SetOldValue(int index, int value);
    void SetNewValue(int index, int value);

    const std::vector<CTextDiff>& GetTextDiffs() const { return diffs; }
    bool HasTextDiffs() const { return !diffs.empty(); }

    // Appends a change and merges it into the list.
    void AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                     CTextLocation newEnd, const tlib::TString& inserted);

    // Text splicing of the merge, on locations relative to the start of the
    // text (x in characters). SpliceNewText: the text before from, spaces for
    // any virtual gap at from, insert, then the text from to on (nothing when
    // to.x is -1). SpliceOldText does the same for removed texts, where no
    // line may end with spaces: spaces that would stand before a newline are
    // dropped, others are written before the next character. Both throw
    // tlib::TException "Invalid range" when from lies after to.
    static tlib::TString SpliceNewText(const tlib::TString& text, CTextLocation from,
                                       CTextLocation to, const tlib::TString& insert);
    static tlib::TString SpliceOldText(const tlib::TString& base, CTextLocation from,
                                       CTextLocation to, const tlib::TString& insert);

private:
    void MergeTextDiffs();
    static void CheckIndex(int index);

    int oldValues[ValueCount];
    int newValues[ValueCount];
    std::vector<CTextDiff> diffs;
};

} // namespace Inkwell
