#include "editor-control/text/UndoTexts.h"

#include "base/TException.h"
#include "editor-control/text/TextScan.h"

#include <algorithm>

namespace Inkwell {
namespace UndoTexts {

using TextScan::IsHigh;
using TextScan::IsLow;

SPlace Locate(const wchar_t* s, size_t n, CTextLocation loc, const wchar_t* method) {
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

int CharsOf(const wchar_t* s, size_t n, size_t from, size_t to) {
    int chars = 0;
    for (size_t i = from; i < to; ++chars)
        i += (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) ? 2 : 1;
    return chars;
}

// --- CGrowText ----------------------------------------------------------------

void CGrowText::Assign(const wchar_t* s, size_t n) {
    buf.assign(s, n);
    front = 0;
}

wchar_t* CGrowText::MakeRoomAtFront(size_t n) {
    if (front < n) {
        // Room for at least as much again as the text holds.
        const size_t size = Size();
        const size_t room = std::max(n, size + 16);
        std::wstring grown;
        grown.reserve(room + size + size / 2);
        grown.append(room, L' ');
        grown.append(buf, front, size);
        buf.swap(grown);
        front = room;
    }
    front -= n;
    return &buf[front];
}

void CGrowText::Prepend(const wchar_t* s, size_t n) {
    if (n > 0)
        std::copy(s, s + n, MakeRoomAtFront(n));
}

void CGrowText::Prepend(size_t n, wchar_t c) {
    if (n > 0)
        std::fill_n(MakeRoomAtFront(n), n, c);
}

void CGrowText::Release() {
    std::wstring().swap(buf);
    front = 0;
}

tlib::TString CGrowText::ToString() const {
    return tlib::TString(static_cast<uint32_t>(Size()), Data());
}

// --- CCanonicalWriter --------------------------------------------------------

void CCanonicalWriter::Put(wchar_t c) {
    if (c == L' ') {
        ++pending;
    } else if (c == L'\n') {
        pending = 0;
        out.Append(1, c);
    } else {
        Flush();
        out.Append(1, c);
    }
}

void CCanonicalWriter::Put(const wchar_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        Put(s[i]);
}

tlib::TString CCanonicalWriter::Finish() {
    Flush();
    return out.ToString();
}

void CCanonicalWriter::Flush() {
    if (pending > 0)
        out.Append(pending, L' ');
    pending = 0;
}

void PrependCanonical(CGrowText& out, size_t& pending, const wchar_t* p, size_t n, int gap) {
    // The writer's state after p and the gap alone.
    CGrowText head;
    size_t headPending = 0;
    CCanonicalWriter w(head, headPending);
    w.Put(p, n);
    w.AddPending(static_cast<size_t>(gap));
    // R goes on from there. What was written of R never ends with a space
    // and never starts with spaces before a newline: its first unit decides
    // whether the spaces held back after p come out (before anything but a
    // newline) or go (before a newline). An R of spaces only is all held back.
    if (out.Empty()) {
        pending += headPending;
    } else if (out[0] != L'\n') {
        out.Prepend(headPending, L' ');
    }
    out.Prepend(head.Data(), head.Size());
}

} // namespace UndoTexts
} // namespace Inkwell
