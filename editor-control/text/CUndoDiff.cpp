#include "editor-control/text/CUndoDiff.h"

#include "editor-control/text/UndoTexts.h"

#include "base/TException.h"
#include "framework/Exception.h"

#include <string>

namespace Inkwell {

using UndoTexts::CCanonicalWriter;
using UndoTexts::CharsOf;
using UndoTexts::SPlace;

namespace {

SPlace Locate(const tlib::TString& text, CTextLocation loc, const wchar_t* method) {
    return UndoTexts::Locate(text.GetData(), text.length, loc, method);
}

// L relative to B: columns count from B only on B's own line.
CTextLocation Relative(CTextLocation l, CTextLocation b) {
    return l.y == b.y ? CTextLocation(l.x - b.x, 0) : CTextLocation(l.x, l.y - b.y);
}

// Moves l by the effect of a change that replaced ..oldEnd with ..newEnd:
// lines by the line delta, columns only for a location on oldEnd's line.
CTextLocation Forward(CTextLocation l, CTextLocation oldEnd, CTextLocation newEnd) {
    if (l.y == oldEnd.y)
        l.x += newEnd.x - oldEnd.x;
    l.y += newEnd.y - oldEnd.y;
    return l;
}

// The inverse of Forward: l in the text after a change, moved back into the
// text before it.
CTextLocation Backward(CTextLocation l, CTextLocation oldEnd, CTextLocation newEnd) {
    if (l.y == newEnd.y)
        l.x -= newEnd.x - oldEnd.x;
    l.y -= newEnd.y - oldEnd.y;
    return l;
}

bool g_mergeInPlace = true;

} // namespace

CUndoDiff::CUndoDiff() {
    for (int i = 0; i < ValueCount; ++i)
        oldValues[i] = newValues[i] = 0;
}

void CUndoDiff::CheckIndex(int index) {
    if (index < 0 || index >= ValueCount)
        throw fw::Exception("CUndoDiff::GetOldValue() - Invalid index");
}

int CUndoDiff::GetOldValue(int index) const {
    CheckIndex(index);
    return oldValues[index];
}

int CUndoDiff::GetNewValue(int index) const {
    CheckIndex(index);
    return newValues[index];
}

void CUndoDiff::SetOldValue(int index, int value) {
    CheckIndex(index);
    oldValues[index] = value;
    newValues[index] = value;
}

void CUndoDiff::SetNewValue(int index, int value) {
    CheckIndex(index);
    newValues[index] = value;
}

tlib::TString CUndoDiff::SpliceNewText(const tlib::TString& text, CTextLocation from,
                                       CTextLocation to, const tlib::TString& insert) {
    if (to.x != -1 && from > to)
        throw tlib::TException(L"CUndoDiff::SpliceNewText() - Invalid range");
    SPlace f = Locate(text, from, L"SpliceNewText");
    std::wstring out(text.GetData(), f.unit);
    out.append(static_cast<size_t>(f.gap), L' ');
    out.append(insert.GetData(), insert.length);
    if (to.x != -1) {
        SPlace t = Locate(text, to, L"SpliceNewText");
        out.append(text.GetData() + t.unit, text.length - t.unit);
    }
    return tlib::TString(static_cast<uint32_t>(out.size()), out.data());
}

tlib::TString CUndoDiff::SpliceOldText(const tlib::TString& base, CTextLocation from,
                                       CTextLocation to, const tlib::TString& insert) {
    if (to.x != -1 && from > to)
        throw tlib::TException(L"CUndoDiff::SpliceOldText() - Invalid range");
    SPlace f = Locate(base, from, L"SpliceOldText");
    CCanonicalWriter w;
    w.Put(base.GetData(), f.unit);
    w.AddPending(f.gap);
    w.Put(insert.GetData(), insert.length);
    if (to.x != -1) {
        SPlace t = Locate(base, to, L"SpliceOldText");
        w.Put(base.GetData() + t.unit, base.length - t.unit);
    }
    return w.Finish();
}

void CUndoDiff::SetMergeInPlaceForTesting(bool enabled) {
    g_mergeInPlace = enabled;
}

const std::vector<CTextDiff>& CUndoDiff::GetTextDiffs() const {
    Close();
    return diffs;
}

void CUndoDiff::Close() const {
    if (open.insertedOpen) {
        diffs.back().inserted = open.inserted.ToString();
        open.inserted.Release();
        open.insertedOpen = false;
    }
    if (open.removedOpen) {
        CCanonicalWriter w(open.removed, open.pendingSpaces);
        diffs.back().removed = w.Finish();
        open.removed.Release();
        open.removedOpen = false;
    }
}

void CUndoDiff::AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                            CTextLocation newEnd, const tlib::TString& inserted) {
    CTextDiff b(start, oldEnd, removed, newEnd, inserted);
    if (g_mergeInPlace && MergeInPlace(b))
        return;
    Close();
    diffs.push_back(b);
    MergeTextDiffs();
}

void CUndoDiff::OpenInserted() {
    if (open.insertedOpen)
        return;
    tlib::TString& text = diffs.back().inserted;
    open.inserted.Assign(text.GetData(), text.length);
    text = tlib::TString();
    open.newlines = 0;
    for (size_t i = 0; i < open.inserted.Size(); ++i)
        open.newlines += open.inserted[i] == L'\n';
    MeasureLastLine();
    open.insertedOpen = true;
}

void CUndoDiff::MeasureLastLine() {
    const UndoTexts::CGrowText& t = open.inserted;
    size_t i = t.Size();
    while (i > 0 && t[i - 1] != L'\n')
        --i;
    open.lastLineUnits = t.Size() - i;
    open.lastLineChars = CharsOf(t.Data(), t.Size(), i, t.Size());
}

void CUndoDiff::OpenRemoved() {
    if (open.removedOpen)
        return;
    tlib::TString& text = diffs.back().removed;
    open.removed.Release();
    open.pendingSpaces = 0;
    // A removed text need not be canonical; it becomes so when the first
    // text is written next to it, as with the general merge.
    CCanonicalWriter w(open.removed, open.pendingSpaces);
    w.Put(text.GetData(), text.length);
    text = tlib::TString();
    open.removedOpen = true;
}

bool CUndoDiff::RemovedIsEmpty() const {
    return open.removedOpen ? open.removed.Empty() && open.pendingSpaces == 0
                            : diffs.back().removed.IsEmpty();
}

// Where a location relative to the last change's start falls in its open
// inserted text, found from the end (the merges in place happen there):
// false for a location on a line the text does not have. *x receives the
// characters of the location's line before the place.
bool CUndoDiff::LocateFromEnd(CTextLocation loc, SPlace* place, int* x) const {
    const UndoTexts::CGrowText& t = open.inserted;
    if (loc.x < 0 || loc.y < 0 || loc.y > open.newlines)
        return false;
    size_t i;
    if (loc.y == open.newlines) {
        i = t.Size() - open.lastLineUnits;
        if (loc.x >= open.lastLineChars) {
            *place = SPlace{t.Size(), loc.x - open.lastLineChars};
            *x = open.lastLineChars;
            return true;
        }
    } else {
        // Back over the newlines after line loc.y to the one before it.
        i = t.Size();
        int passed = 0;
        const int back = open.newlines - loc.y;
        for (; i > 0; --i) {
            if (t[i - 1] == L'\n') {
                if (passed == back)
                    break;
                ++passed;
            }
        }
    }
    SPlace p = UndoTexts::Locate(t.Data() + i, t.Size() - i, CTextLocation(loc.x, 0), L"");
    *place = SPlace{i + p.unit, p.gap};
    *x = loc.x - p.gap;
    return true;
}

// The general merge for a change b and the last change a, when b starts
// within the text a inserted (at its end, for typing and line after line of
// a modify block) or ends there (at its front, for lines edited from the
// bottom up) and nothing before a would merge with the result: the same
// changes, with the texts spliced into a's open texts, at a cost of b's
// texts and the distance from the end (or front) where they go. Returns
// false, having changed nothing the general merge would see, for any other
// change.
bool CUndoDiff::MergeInPlace(const CTextDiff& b) {
    if (diffs.empty())
        return false;
    CTextDiff& a = diffs.back();
    // The general merge's sorting: b would move in front of a.
    if (b.start < a.start && b.oldEnd <= a.start && !(b.oldEnd == a.start && a.start.x == 0))
        return false;
    const bool atEnd = a.start <= b.start && b.start <= a.newEnd;
    const bool atFront = !atEnd && b.start <= a.start && a.start <= b.oldEnd;
    if (!atEnd && !atFront)
        return false;
    const bool inside = b.oldEnd < a.newEnd;
    CTextDiff m;
    m.start = atEnd ? a.start : b.start;
    m.oldEnd = inside ? a.oldEnd : Backward(b.oldEnd, a.oldEnd, a.newEnd);
    m.newEnd = inside ? Forward(a.newEnd, b.oldEnd, b.newEnd) : b.newEnd;
    if (diffs.size() >= 2) {
        const CTextDiff& p = diffs[diffs.size() - 2];
        if ((p.start <= m.start && m.start <= p.newEnd) ||
            (m.start <= p.start && p.start <= m.oldEnd))
            return false;
    }
    bool merged = atEnd ? MergeAtEnd(b, inside) : MergeAtFront(b, inside);
    if (merged) {
        a.start = m.start;
        a.oldEnd = m.oldEnd;
        a.newEnd = m.newEnd;
    }
    return merged;
}

bool CUndoDiff::MergeAtEnd(const CTextDiff& b, bool inside) {
    const CTextDiff& a = diffs.back();
    const CTextLocation from = Relative(b.start, a.start);
    const CTextLocation to = Relative(b.oldEnd, a.start);
    if (inside && from > to)
        return false;
    OpenInserted();
    SPlace f, t{0, 0};
    int fx = 0, tx = 0;
    if (!LocateFromEnd(from, &f, &fx) || (inside && !LocateFromEnd(to, &t, &tx)))
        return false;
    // The removed text: a's stays when b lies inside a's text; otherwise b's,
    // from where a's text ended, follows a's.
    size_t removedFrom = 0;
    if (!inside) {
        try {
            removedFrom = Locate(b.removed, Relative(a.newEnd, b.start), L"SpliceOldText").unit;
        } catch (const tlib::TException&) {
            return false; // the general merge fails the same way
        }
    }
    UndoTexts::CGrowText& text = open.inserted;
    const size_t tailUnits = inside ? text.Size() - t.unit : 0;
    if (f.unit + f.gap + b.inserted.length + tailUnits == 0 && RemovedIsEmpty() &&
        (inside || removedFrom == b.removed.length))
        return false; // the pair cancels out: the general merge drops it

    // From here on nothing fails but an allocation, which leaves the texts
    // unknown, as the general merge's would.
    std::wstring tail = inside ? std::wstring(text.Data() + t.unit, tailUnits) : std::wstring();
    const size_t lastLineStart = text.Size() - open.lastLineUnits;
    const bool onLastLine = from.y == open.newlines;
    text.Truncate(f.unit);
    text.Append(static_cast<size_t>(f.gap), L' ');
    text.Append(b.inserted.GetData(), b.inserted.length);
    text.Append(tail.data(), tail.size());
    int newlines = 0;
    for (size_t i = f.unit; i < text.Size(); ++i)
        newlines += text[i] == L'\n';
    open.newlines = from.y + newlines;
    if (newlines == 0 && onLastLine) {
        // Still a's last line, fx of whose characters come before f.
        open.lastLineUnits = text.Size() - lastLineStart;
        open.lastLineChars = fx + CharsOf(text.Data(), text.Size(), f.unit, text.Size());
    } else {
        MeasureLastLine();
    }

    if (!inside) {
        OpenRemoved();
        CCanonicalWriter w(open.removed, open.pendingSpaces);
        w.Put(b.removed.GetData() + removedFrom, b.removed.length - removedFrom);
    }
    return true;
}

bool CUndoDiff::MergeAtFront(const CTextDiff& b, bool inside) {
    const CTextDiff& a = diffs.back();
    // Where the general merge's splices fall; where they would fail, it
    // fails the same way.
    SPlace f{0, 0}, t{0, 0}, removedTo{0, 0};
    try {
        if (inside) {
            OpenInserted();
            t = UndoTexts::Locate(open.inserted.Data(), open.inserted.Size(),
                                  Relative(b.oldEnd, a.start), L"SpliceNewText");
        }
        const CTextLocation from = Relative(a.start, b.start);
        if (!inside) {
            const CTextLocation to = Relative(a.newEnd, b.start);
            if (from > to)
                return false;
            f = Locate(b.removed, from, L"SpliceOldText");
            removedTo = Locate(b.removed, to, L"SpliceOldText");
        } else {
            f = Locate(b.removed, from, L"SpliceOldText");
        }
    } catch (const tlib::TException&) {
        return false;
    }
    const size_t insertedUnits = b.inserted.length + (inside ? open.inserted.Size() - t.unit : 0);
    if (insertedUnits == 0 && f.unit == 0 && f.gap == 0 && RemovedIsEmpty() &&
        (inside || removedTo.unit == b.removed.length))
        return false; // the pair cancels out: the general merge drops it

    // The inserted text: b's, then what is left of a's after b's end.
    if (inside) {
        UndoTexts::CGrowText& text = open.inserted;
        const int linesCut = Relative(b.oldEnd, a.start).y;
        const bool lastLineCut = linesCut == open.newlines;
        text.DropFront(t.unit);
        text.Prepend(b.inserted.GetData(), b.inserted.length);
        int newlines = 0;
        for (size_t i = 0; i < b.inserted.length; ++i)
            newlines += b.inserted.GetData()[i] == L'\n';
        open.newlines += newlines - linesCut;
        if (lastLineCut)
            MeasureLastLine();
    } else {
        if (open.insertedOpen) {
            open.inserted.Release();
            open.insertedOpen = false;
        }
        diffs.back().inserted = b.inserted;
    }
    // The removed text: b's before a's start, a's, and b's after a's end.
    OpenRemoved();
    UndoTexts::PrependCanonical(open.removed, open.pendingSpaces, b.removed.GetData(), f.unit,
                                f.gap);
    if (!inside) {
        CCanonicalWriter w(open.removed, open.pendingSpaces);
        w.Put(b.removed.GetData() + removedTo.unit, b.removed.length - removedTo.unit);
    }
    return true;
}

void CUndoDiff::MergeTextDiffs() {
    // 1. Sorting: the new change moves in front of every change that it lies
    // wholly before; those shift into the text the new change produced.
    size_t i = diffs.size() - 1;
    while (i > 0) {
        CTextDiff& a = diffs[i - 1];
        CTextDiff& b = diffs[i];
        if (!(b.start < a.start && b.oldEnd <= a.start))
            break;
        // A change that removed the newline just before a's start stays after
        // it (and merges with it below): moved in front, it would be replayed
        // on a text whose end it reaches, which could lose its final newline.
        if (b.oldEnd == a.start && a.start.x == 0)
            break;
        CTextDiff moved = a;
        moved.start = Forward(a.start, b.oldEnd, b.newEnd);
        moved.oldEnd = Forward(a.oldEnd, b.oldEnd, b.newEnd);
        moved.newEnd = Forward(a.newEnd, b.oldEnd, b.newEnd);
        a = b;
        b = moved;
        --i;
        if (i == 0)
            return;
    }

    // 2. Merging the pair (i - 1, i), then the pairs before it.
    while (i > 0 && i < diffs.size()) {
        const CTextDiff& a = diffs[i - 1];
        const CTextDiff& b = diffs[i];
        CTextDiff m;
        if (a.start <= b.start && b.start <= a.newEnd) {
            m.start = a.start;
            if (b.oldEnd < a.newEnd) {
                m.removed = a.removed;
                m.oldEnd = a.oldEnd;
                m.inserted = SpliceNewText(a.inserted, Relative(b.start, a.start),
                                           Relative(b.oldEnd, a.start), b.inserted);
                m.newEnd = Forward(a.newEnd, b.oldEnd, b.newEnd);
            } else {
                m.inserted = SpliceNewText(a.inserted, Relative(b.start, a.start),
                                           CTextLocation(-1, 0), b.inserted);
                m.newEnd = b.newEnd;
                m.oldEnd = Backward(b.oldEnd, a.oldEnd, a.newEnd);
                m.removed = SpliceOldText(b.removed, CTextLocation(0, 0),
                                          Relative(a.newEnd, b.start), a.removed);
            }
        } else if (b.start <= a.start && a.start <= b.oldEnd) {
            m.start = b.start;
            if (b.oldEnd < a.newEnd) {
                m.inserted = SpliceNewText(a.inserted, CTextLocation(0, 0),
                                           Relative(b.oldEnd, a.start), b.inserted);
                m.newEnd = Forward(a.newEnd, b.oldEnd, b.newEnd);
                m.oldEnd = a.oldEnd;
                m.removed = SpliceOldText(b.removed, Relative(a.start, b.start),
                                          CTextLocation(-1, 0), a.removed);
            } else {
                m.inserted = b.inserted;
                m.newEnd = b.newEnd;
                m.oldEnd = Backward(b.oldEnd, a.oldEnd, a.newEnd);
                m.removed = SpliceOldText(b.removed, Relative(a.start, b.start),
                                          Relative(a.newEnd, b.start), a.removed);
            }
        } else {
            return;
        }
        if (m.removed.IsEmpty() && m.inserted.IsEmpty()) {
            diffs.erase(diffs.begin() + (i - 1), diffs.begin() + (i + 1));
        } else {
            diffs[i - 1] = m;
            diffs.erase(diffs.begin() + i);
        }
        --i;
    }
}

} // namespace Inkwell
