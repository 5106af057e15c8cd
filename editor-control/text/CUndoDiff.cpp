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
// ends) and dropped before a newline. The units written so far and the spaces
// held back may live outside the writer, so that writing can go on later.
class CCanonicalWriter {
public:
    CCanonicalWriter() : out(ownOut), pending(ownPending) {}
    CCanonicalWriter(std::wstring& out, size_t& pending) : out(out), pending(pending) {}
    CCanonicalWriter(const CCanonicalWriter&) = delete;
    CCanonicalWriter& operator=(const CCanonicalWriter&) = delete;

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
            out.append(pending, L' ');
        pending = 0;
    }
    std::wstring ownOut;
    size_t ownPending = 0;
    std::wstring& out;
    size_t& pending;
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

// Characters of s[from, to) as Locate counts them (a pair once).
int CharsOf(const wchar_t* s, size_t n, size_t from, size_t to) {
    int chars = 0;
    for (size_t i = from; i < to; ++chars)
        i += (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) ? 2 : 1;
    return chars;
}

bool g_mergeAtEnd = true;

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

void CUndoDiff::SetMergeAtEndForTesting(bool enabled) {
    g_mergeAtEnd = enabled;
}

const std::vector<CTextDiff>& CUndoDiff::GetTextDiffs() const {
    Close();
    return diffs;
}

void CUndoDiff::Close() const {
    if (open.insertedOpen) {
        diffs.back().inserted =
            tlib::TString(static_cast<uint32_t>(open.inserted.size()), open.inserted.data());
        std::wstring().swap(open.inserted);
        open.insertedOpen = false;
    }
    if (open.removedOpen) {
        CCanonicalWriter w(open.removed, open.pendingSpaces);
        diffs.back().removed = w.Finish();
        std::wstring().swap(open.removed);
        open.removedOpen = false;
    }
}

void CUndoDiff::AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                            CTextLocation newEnd, const tlib::TString& inserted) {
    CTextDiff b(start, oldEnd, removed, newEnd, inserted);
    if (g_mergeAtEnd && MergeAtEnd(b))
        return;
    Close();
    diffs.push_back(b);
    MergeTextDiffs();
}

void CUndoDiff::OpenInserted() {
    if (open.insertedOpen)
        return;
    tlib::TString& text = diffs.back().inserted;
    open.inserted.assign(text.GetData(), text.length);
    text = tlib::TString();
    const std::wstring& t = open.inserted;
    open.newlines = 0;
    open.lastLineStart = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == L'\n') {
            ++open.newlines;
            open.lastLineStart = i + 1;
        }
    }
    open.lastLineChars = CharsOf(t.data(), t.size(), open.lastLineStart, t.size());
    open.insertedOpen = true;
}

void CUndoDiff::OpenRemoved() {
    if (open.removedOpen)
        return;
    tlib::TString& text = diffs.back().removed;
    open.removed.clear();
    open.pendingSpaces = 0;
    // A removed text need not be canonical; it becomes so when the first
    // text is written after it, as with the general merge.
    CCanonicalWriter w(open.removed, open.pendingSpaces);
    w.Put(text.GetData(), text.length);
    text = tlib::TString();
    open.removedOpen = true;
}

// The general merge's pair step for a change b that starts within the text
// the last change a inserted (a.start <= b.start <= a.newEnd), when nothing
// before a would merge with the result: the same texts, spliced into a's
// open texts near their end. Returns false (having changed nothing) for any
// other change, which the general merge then takes.
bool CUndoDiff::MergeAtEnd(const CTextDiff& b) {
    if (diffs.empty())
        return false;
    CTextDiff& a = diffs.back();
    if (!(a.start <= b.start && b.start <= a.newEnd))
        return false;
    const bool inside = b.oldEnd < a.newEnd;
    const CTextLocation mStart = a.start;
    const CTextLocation mOldEnd = inside ? a.oldEnd : Backward(b.oldEnd, a.oldEnd, a.newEnd);
    const CTextLocation mNewEnd = inside ? Forward(a.newEnd, b.oldEnd, b.newEnd) : b.newEnd;
    if (diffs.size() >= 2) {
        const CTextDiff& p = diffs[diffs.size() - 2];
        if ((p.start <= mStart && mStart <= p.newEnd) || (mStart <= p.start && p.start <= mOldEnd))
            return false;
    }
    const CTextLocation from = Relative(b.start, a.start);
    const CTextLocation to = Relative(b.oldEnd, a.start);
    if (inside && from > to)
        return false;

    OpenInserted();
    // Where from and to fall in a's inserted text, found from its end.
    const std::wstring& ins = open.inserted;
    auto locate = [&](CTextLocation loc, SPlace* place, int* x) {
        if (loc.x < 0 || loc.y < 0 || loc.y > open.newlines)
            return false;
        size_t i;
        if (loc.y == open.newlines) {
            i = open.lastLineStart;
            if (loc.x >= open.lastLineChars) {
                *place = SPlace{ins.size(), loc.x - open.lastLineChars};
                *x = open.lastLineChars;
                return true;
            }
        } else {
            // Back over the newlines after line loc.y to the one before it.
            i = ins.size();
            int passed = 0;
            const int back = open.newlines - loc.y;
            for (; i > 0; --i) {
                if (ins[i - 1] == L'\n') {
                    if (passed == back)
                        break;
                    ++passed;
                }
            }
        }
        int walked = 0;
        while (walked < loc.x && i < ins.size() && ins[i] != L'\n') {
            i += (IsHigh(ins[i]) && i + 1 < ins.size() && IsLow(ins[i + 1])) ? 2 : 1;
            ++walked;
        }
        *place = SPlace{i, loc.x - walked};
        *x = walked;
        return true;
    };
    SPlace f, t{0, 0};
    int fx = 0, tx = 0;
    if (!locate(from, &f, &fx) || (inside && !locate(to, &t, &tx)))
        return false;
    // The removed text: a's stays when b lies inside a's text; otherwise b's
    // from where a's text ended follows a's.
    size_t removedFrom = 0;
    if (!inside) {
        try {
            removedFrom = Locate(b.removed, Relative(a.newEnd, b.start), L"SpliceOldText").unit;
        } catch (const tlib::TException&) {
            return false; // the general merge fails the same way
        }
    }
    const size_t tailUnits = inside ? ins.size() - t.unit : 0;
    const bool insertedEmpty = f.unit + f.gap + b.inserted.length + tailUnits == 0;
    const bool aRemovedEmpty =
        open.removedOpen ? open.removed.empty() && open.pendingSpaces == 0 : a.removed.IsEmpty();
    const bool removedEmpty = aRemovedEmpty && (inside || removedFrom == b.removed.length);
    if (insertedEmpty && removedEmpty)
        return false; // the pair cancels out: the general merge drops it

    // From here on nothing fails but a failed allocation, which leaves the
    // record's texts in an unknown state, as the general merge's would.
    std::wstring tail = inside ? ins.substr(t.unit) : std::wstring();
    std::wstring& text = open.inserted;
    text.resize(f.unit);
    const size_t added = text.size();
    text.append(static_cast<size_t>(f.gap), L' ');
    text.append(b.inserted.GetData(), b.inserted.length);
    text.append(tail);
    // Newlines and the last line of the text from f on.
    int newlines = 0;
    size_t lastNewline = std::wstring::npos;
    for (size_t i = added; i < text.size(); ++i) {
        if (text[i] == L'\n') {
            ++newlines;
            lastNewline = i;
        }
    }
    const int linesBefore = from.y;
    if (lastNewline != std::wstring::npos) {
        open.lastLineStart = lastNewline + 1;
        open.lastLineChars = CharsOf(text.data(), text.size(), open.lastLineStart, text.size());
    } else if (linesBefore == open.newlines) {
        // Still a's last line: fx characters of it come before f.
        open.lastLineChars = fx + CharsOf(text.data(), text.size(), added, text.size());
    } else {
        size_t i = added;
        while (i > 0 && text[i - 1] != L'\n')
            --i;
        open.lastLineStart = i;
        open.lastLineChars = CharsOf(text.data(), text.size(), i, text.size());
    }
    open.newlines = linesBefore + newlines;

    if (!inside) {
        OpenRemoved();
        CCanonicalWriter w(open.removed, open.pendingSpaces);
        w.Put(b.removed.GetData() + removedFrom, b.removed.length - removedFrom);
    }
    a.oldEnd = mOldEnd;
    a.newEnd = mNewEnd;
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
