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
// Changes that start within the text the last change inserted (typing, and
// line after line of a modify block) or end there (lines edited from the
// bottom up) merge into it in place: while they do, the last change's texts
// are kept in buffers that grow at both ends (SOpenTexts), so a merge costs
// the new change and the distance from the end (or front) where it goes,
// not the whole text merged so far. The result is the same as that of the
// general merge, which every other change takes. The texts become strings
// again when the changes are read (GetTextDiffs) or the record is closed.
//
// Value indexes: 0 viewX, 1 viewY, 2 cursor cell, 3 cursor line, 4 selection
// state, 5 anchor insert point, 6 anchor line, 7 end insert point, 8 end
// line, 9 widest width, 10 widest line.
#pragma once

#include "editor-control/text/CTextDiff.h"
#include "editor-control/text/UndoTexts.h"

#include <string>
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

    const std::vector<CTextDiff>& GetTextDiffs() const;
    bool HasTextDiffs() const { return !diffs.empty(); }

    // Appends a change and merges it into the list.
    void AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                     CTextLocation newEnd, const tlib::TString& inserted);
    // No more changes are expected: the growing buffers become strings.
    // Changes may still be added.
    void Close() const;

    // Tests: whether changes may merge in place (default true); without, every
    // change takes the general merge.
    static void SetMergeInPlaceForTesting(bool enabled);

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
    // The texts of the last change while changes merge into it in place:
    // inserted (its newlines counted, its last line measured) when
    // insertedOpen; removed as a canonical writer leaves it (what is written
    // and the spaces held back) when removedOpen. The last change's strings
    // are not used while open.
    struct SOpenTexts {
        bool insertedOpen = false;
        UndoTexts::CGrowText inserted;
        int newlines = 0;
        size_t lastLineUnits = 0; // units after the last newline
        int lastLineChars = 0;    // characters after the last newline
        bool removedOpen = false;
        UndoTexts::CGrowText removed;
        size_t pendingSpaces = 0;
    };

    void MergeTextDiffs();
    bool MergeInPlace(const CTextDiff& b);
    bool MergeAtEnd(const CTextDiff& b, bool inside);
    bool MergeAtFront(const CTextDiff& b, bool inside);
    bool LocateFromEnd(CTextLocation loc, UndoTexts::SPlace* place, int* x) const;
    void OpenInserted();
    void OpenRemoved();
    void MeasureLastLine();
    bool RemovedIsEmpty() const;
    static void CheckIndex(int index);

    int oldValues[ValueCount];
    int newValues[ValueCount];
    // Mutable: reading the changes turns the open texts into strings.
    mutable std::vector<CTextDiff> diffs;
    mutable SOpenTexts open;
};

} // namespace Inkwell
