#include "editor-control/text/CUndoDiff.h"

#include "base/TException.h"
#include "framework/Exception.h"

#include <string>

namespace Inkwell {

namespace {

// Where a relative location falls in a text: the unit offset of the
// character at it (or of the newline / end when it lies beyond its line's
// end) and the number of virtual cells beyond that line's end.
struct SPlace {
    size_t unit;
    int gap;
};

bool IsHigh(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

SPlace Locate(const tlib::TString& text, CTextLocation loc, const wchar_t* method) {
    const wchar_t* s = text.GetData();
    size_t n = text.length;
    if (loc.x < 0 || loc.y < 0)
        throw tlib::TException(L"CUndoDiff::%ls() - Invalid range", method);
    size_t i = 0;
    for (int line = 0; line < loc.y; ++line) {
        while (i < n && s[i] != L'\n')
            ++i;
        if (i >= n)
            throw tlib::TException(L"CUndoDiff::%ls() - Invalid range", method);
        ++i;
    }
    int x = 0;
    while (x < loc.x && i < n && s[i] != L'\n') {
        i += (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) ? 2 : 1;
        ++x;
    }
    return SPlace{i, loc.x - x};
}

// Writes a removed text so that no line ends with spaces: a run of spaces is
// held back until a character other than a newline follows (or the text
// ends) and dropped before a newline.
class CCanonicalWriter {
public:
    void Put(wchar_t c) {
        if (c == L' ') {
            ++pending;
        } else if (c == L'\n') {
            pending = 0;
            out.push_back(c);
        } else {
            Flush();
            out.push_back(c);
        }
    }
    void Put(const wchar_t* s, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put(s[i]);
    }
    void AddPending(int n) { pending += n; }
    tlib::TString Finish() {
        Flush();
        return tlib::TString(static_cast<uint32_t>(out.size()), out.data());
    }

private:
    void Flush() {
        if (pending > 0)
            out.append(static_cast<size_t>(pending), L' ');
        pending = 0;
    }
    std::wstring out;
    size_t pending = 0;
};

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

void CUndoDiff::AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                            CTextLocation newEnd, const tlib::TString& inserted) {
    diffs.emplace_back(start, oldEnd, removed, newEnd, inserted);
    MergeTextDiffs();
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
