/*
 * Keeps the text as a vector of lines of code points, none holding its newline, and checks each
 * edit against the rules CText is meant to keep. Load converts UTF-16 to code points and
 * normalises away spaces before each newline and at the end. Replace and RemoveChar's join work on
 * the whole text as one string: they splice it, normalise it and split it back into lines.
 * ReplaceLines and the character edits change lines in place. Every edit first checks its
 * arguments and returns an SResult: either an error with the lines untouched, or the event pair
 * and the text now between start and the new end.
 */
#include "TextModel.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace Inkwell {
namespace Test {

// Returned by Line for the end line (y == LineCount()), so callers always get a reference to an
// empty line.
const std::u32string CTextModel::empty;

std::string Describe(const SEvent& e) {
    // 96 bytes always hold the longest output: "Changed(" plus three "(%d,%d)" of at most 25
    // characters each, two commas and ")" come to 86 characters.
    char s[96];
    if (e.start)
        std::snprintf(s, sizeof s, "Start((%d,%d),(%d,%d))", e.a.x, e.a.y, e.b.x, e.b.y);
    else
        std::snprintf(s, sizeof s, "Changed((%d,%d),(%d,%d),(%d,%d))", e.a.x, e.a.y, e.b.x, e.b.y,
                      e.c.x, e.c.y);
    return s;
}

std::string Describe(const std::vector<SEvent>& events) {
    // Each event is followed by a space, so no events give an empty string.
    std::string s;
    for (const SEvent& e : events)
        s += Describe(e) + " ";
    return s;
}

std::u32string ToCodePoints(const std::wstring& units, bool* valid) {
    std::u32string out;
    bool ok = true;
    for (size_t i = 0; i < units.size(); ++i) {
        // The cast keeps the value within 0..0xFFFF whatever the signedness of wchar_t.
        unsigned u = static_cast<unsigned short>(units[i]);
        // The bounds check leaves a high surrogate in the last unit unpaired, so it falls through
        // to the invalid case below. For example, D800 DC00 combines to 0x10000.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
            unsigned l = static_cast<unsigned short>(units[i + 1]);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                out.push_back(static_cast<char32_t>(((u - 0xD800) << 10) + (l - 0xDC00) + 0x10000));
                ++i;
                continue;
            }
        }
        // Any surrogate that gets here has no partner. It is kept as its own value, and the whole
        // text is marked invalid.
        if (u >= 0xD800 && u <= 0xDFFF)
            ok = false;
        out.push_back(static_cast<char32_t>(u));
    }
    // valid may be null when the caller only wants the conversion.
    if (valid)
        *valid = ok;
    return out;
}

std::wstring ToUnits(const std::u32string& text) {
    // The inverse of ToCodePoints: 0x10000 becomes D800 DC00. Values below 0x10000, lone
    // surrogates included, stay one unit each.
    std::wstring out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

namespace {

void RStrip(std::u32string* s) {
    // Only spaces are stripped; tabs stay.
    while (!s->empty() && s->back() == U' ')
        s->pop_back();
}

// Drops every run of spaces before a newline and at the end.
std::u32string Normalise(const std::u32string& t) {
    std::u32string out;
    for (char32_t c : t) {
        // Stripping before the newline is pushed drops the spaces at the end of the line being
        // closed: "a  \nb " becomes "a\nb".
        if (c == U'\n')
            RStrip(&out);
        out.push_back(c);
    }
    RStrip(&out);
    return out;
}

std::vector<std::u32string> Split(const std::u32string& t) {
    // Always at least one part. n newlines give n + 1 parts, so "a\nb\n" gives {"a", "b", ""}.
    std::vector<std::u32string> parts(1);
    for (char32_t c : t) {
        if (c == U'\n')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

SEvent Start(CTextLocation a, CTextLocation b) {
    // The c of a start event is left default; SEvent's == ignores it.
    return SEvent{true, a, b, CTextLocation()};
}

SEvent Changed(CTextLocation a, CTextLocation b, CTextLocation c) {
    return SEvent{false, a, b, c};
}

SResult Error(const char* text) {
    SResult r;
    r.error = text;
    return r;
}

} // namespace

bool CTextModel::Load(const std::wstring& units, bool* stripped, std::string* error) {
    // The order of checks follows the constructor's: first a final newline (an empty text passes),
    // then well-formed UTF-16. error and stripped must not be null.
    if (!units.empty() && units.back() != L'\n') {
        *error = "CText::CText() - Invalid text buffer";
        return false;
    }
    bool valid;
    std::u32string cps = ToCodePoints(units, &valid);
    if (!valid) {
        *error = "CText::CText() - Invalid text data";
        return false;
    }
    std::u32string norm = Normalise(cps);
    *stripped = norm != cps;
    SetWhole(norm);
    return true;
}

int CTextModel::Length(int y) const {
    return static_cast<int>(Line(y).size());
}

const std::u32string& CTextModel::Line(int y) const {
    // Only y == LineCount() is mapped to the empty line; no other index is checked.
    return y == LineCount() ? empty : lines[y];
}

std::u32string CTextModel::Whole() const {
    // Every line gets a newline, so no lines give an empty text, and any other text ends in a
    // newline.
    std::u32string t;
    for (const std::u32string& l : lines) {
        t += l;
        t.push_back(U'\n');
    }
    return t;
}

void CTextModel::SetWhole(const std::u32string& text) {
    // Expects empty or newline-terminated text. For an empty text, Split gives one empty part,
    // which is popped, leaving no lines.
    std::vector<std::u32string> parts = Split(text);
    // The part after the final newline is the end line, always empty.
    parts.pop_back();
    lines = parts;
}

std::wstring CTextModel::Text() const {
    return ToUnits(Whole());
}

int CTextModel::TextLength() const {
    // Counts code points, newlines included.
    return static_cast<int>(Whole().size());
}

int CTextModel::Index(int x, int y) const {
    // x is added without clamping, so a column in virtual space runs past the line's end.
    return static_cast<int>(Offset(0, y)) + x;
}

size_t CTextModel::Offset(int x, int y) const {
    size_t o = 0;
    // Each line before y adds its length plus one for its newline, so the cost grows with y.
    for (int i = 0; i < y; ++i)
        o += lines[i].size() + 1;
    return o + x;
}

std::wstring CTextModel::Range(CTextLocation s, CTextLocation e) const {
    // Example on a line "ab" with s=(1,0) and e=(4,0): the result is "b" followed by two spaces.
    std::u32string out;
    if (s == e)
        return std::wstring();
    if (s.y == e.y) {
        for (int x = s.x; x < e.x; ++x)
            out.push_back(x < Length(s.y) ? Line(s.y)[x] : U' ');
        return ToUnits(out);
    }
    // A start column in virtual space contributes nothing, since the line's remaining text is
    // empty. Middle lines come in whole. The end line gives its prefix, padded with spaces past
    // its end.
    int sx = std::min(s.x, Length(s.y));
    out = Line(s.y).substr(sx);
    for (int y = s.y + 1; y <= e.y; ++y) {
        out.push_back(U'\n');
        if (y < e.y)
            out += Line(y);
    }
    for (int x = 0; x < e.x; ++x)
        out.push_back(x < Length(e.y) ? Line(e.y)[x] : U' ');
    return ToUnits(out);
}

SResult CTextModel::Replace(CTextLocation start, CTextLocation end, const std::wstring& text) {
    const int n = LineCount();
    // Both locations must lie in 0..LineCount(), with end not before start. On the end line, only
    // column 0 is accepted.
    if (start.y < 0 || start.y > n || start.x < 0 || end.y < 0 || end.y > n || end.x < 0 ||
        end < start)
        return Error("Invalid arguments");
    if ((start.y == n && start.x != 0) || (end.y == n && end.x != 0))
        return Error("Invalid arguments");
    // When the range reaches the end line, whatever lands on the last line must be blank, because
    // the end line stays empty. With a newline in the text, that is the text after the last
    // newline. Without one, the start line's prefix before start.x must also be only spaces.
    if (end.y == n) {
        size_t nl = text.rfind(L'\n');
        size_t from = nl == std::wstring::npos ? 0 : nl + 1;
        for (size_t i = from; i < text.size(); ++i) {
            if (text[i] != L' ')
                return Error("Invalid insert text");
        }
        if (nl == std::wstring::npos) {
            for (int x = 0; x < std::min(start.x, Length(start.y)); ++x) {
                if (Line(start.y)[x] != U' ')
                    return Error("Invalid remove range");
            }
        }
    }
    bool valid;
    std::u32string t = ToCodePoints(text, &valid);
    if (!valid)
        return Error("CText::Replace() - Invalid text data");

    // If nothing on the end line follows the range, trailing spaces of the last segment would be
    // stripped. They are counted in endSpaces and still reported in newEnd and inserted. Example:
    // inserting "x  " at the end of "ab" stores "abx", reports newEnd x = 5 and inserted "x  ".
    const bool stripEnd = end.x >= Length(end.y);
    std::vector<std::u32string> segs = Split(t);
    // Each segment except the last ends at a newline, so its trailing spaces go, as Normalise
    // would drop them.
    for (size_t i = 0; i + 1 < segs.size(); ++i)
        RStrip(&segs[i]);
    int endSpaces = 0;
    if (stripEnd) {
        std::u32string& last = segs.back();
        while (!last.empty() && last.back() == U' ') {
            last.pop_back();
            ++endSpaces;
        }
    }
    std::u32string prepared;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i)
            prepared.push_back(U'\n');
        prepared += segs[i];
    }
    if (t.empty())
        prepared.clear();
    const int newlines = static_cast<int>(segs.size()) - 1;
    // Guards the column of newEnd, start.x + prepared + endSpaces, against passing INT_MAX.
    if (static_cast<long long>(start.x) + static_cast<long long>(prepared.size()) + endSpaces >
        INT_MAX)
        return Error("Invalid arguments");

    const int sx = std::min(start.x, Length(start.y));
    const int ex = std::min(end.x, Length(end.y));
    SResult r;
    // Nothing to store and an empty range after clamping. Example on "ab": inserting two spaces at
    // (5,0) clamps to (2,0), leaves the text unchanged, yet reports newEnd (7,0). With no spaces
    // at all, the result has no events.
    if (prepared.empty() && start.y == end.y && sx == ex) {
        if (endSpaces > 0) {
            r.events = {Start(start, end),
                        Changed(start, end, CTextLocation(start.x + endSpaces, start.y))};
            r.inserted = std::wstring(endSpaces, L' ');
            r.checkInserted = true;
        }
        return r;
    }
    int pad = 0;
    // A start in virtual space is filled with spaces only if something lands after it on that
    // line: inserted text that doesn't begin with a newline, or the rest of the end line joined
    // on. Example: "ab" with "x" at (4,0) gives "ab  x".
    if (start.x > Length(start.y)) {
        bool textFollows = !prepared.empty() && prepared[0] != U'\n';
        bool joinFollows = prepared.empty() && end.y != n && end.x < Length(end.y);
        if (textFollows || joinFollows)
            pad = start.x - Length(start.y);
    }
    std::u32string whole = Whole();
    size_t so = Offset(sx, start.y);
    // A range ending on the end line runs to the end of the whole text.
    size_t eo = end.y == n ? whole.size() : Offset(ex, end.y);
    std::u32string changed =
        whole.substr(0, so) + std::u32string(pad, U' ') + prepared + whole.substr(eo);
    // Normalise drops spaces that the join leaves before a newline; SetWhole then splits the text
    // back into lines.
    SetWhole(Normalise(changed));

    CTextLocation newEnd;
    // The column uses start.x, not the clamped sx, so a start in virtual space still counts its
    // columns.
    if (newlines > 0)
        newEnd =
            CTextLocation(static_cast<int>(segs.back().size()) + endSpaces, start.y + newlines);
    else
        newEnd = CTextLocation(start.x + static_cast<int>(prepared.size()) + endSpaces, start.y);
    r.events = {Start(start, end), Changed(start, end, newEnd)};
    r.inserted = ToUnits(prepared) + std::wstring(endSpaces, L' ');
    r.checkInserted = true;
    return r;
}

SResult CTextModel::ReplaceLines(int line, int count, const std::vector<std::wstring>* newLines,
                                 int newCount) {
    if (newCount < 0 || (newCount > 0 && !newLines))
        return Error("Invalid arguments");
    long long other = static_cast<long long>(line) + count;
    if (other < INT_MIN || other > INT_MAX)
        return Error("Invalid arguments");
    long long first = std::min<long long>(line, other);
    long long last = std::max<long long>(line, other);
    if (first < 0 || last > LineCount())
        return Error("CText::ReplaceLines() - Invalid line index");
    // Nothing removed and nothing added: no events.
    if (count == 0 && newCount == 0)
        return SResult();
    std::vector<std::u32string> add;
    for (int k = 0; k < newCount; ++k) {
        bool valid;
        std::u32string l = ToCodePoints((*newLines)[k], &valid);
        // Each new line must be valid UTF-16 with no newline; its trailing spaces are stripped
        // below.
        if (!valid || l.find(U'\n') != std::u32string::npos)
            return Error("CText::ReplaceLines() - Invalid text");
        RStrip(&l);
        add.push_back(l);
    }
    // Erase first, then insert at the same index, so the new lines take the place of the old.
    lines.erase(lines.begin() + first, lines.begin() + last);
    lines.insert(lines.begin() + first, add.begin(), add.end());
    SResult r;
    CTextLocation a(0, static_cast<int>(first)), b(0, static_cast<int>(last));
    CTextLocation c(0, static_cast<int>(first) + newCount);
    r.events = {Start(a, b), Changed(a, b, c)};
    std::u32string ins;
    for (const std::u32string& l : add)
        ins += l + U"\n";
    r.inserted = ToUnits(ins);
    r.checkInserted = true;
    return r;
}

bool CTextModel::CheckChar(int cp, int ip, int line, const char* invalid, SResult* r) const {
    // Rejects surrogates, values above 0x10FFFF and newline. The line may be the end line. ip ==
    // INT_MAX is refused because the events use ip + 1.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == '\n') {
        r->error = invalid;
        return false;
    }
    if (line < 0 || line > LineCount() || ip < 0 || ip == INT_MAX) {
        r->error = "Invalid arguments";
        return false;
    }
    return true;
}

void CTextModel::AppendLine(int ip, SResult* r) {
    int n = LineCount();
    // The append's own event pair comes before the pair of the edit that needed it.
    r->events.push_back(Start(CTextLocation(ip, n), CTextLocation(ip, n)));
    r->events.push_back(
        Changed(CTextLocation(ip, n), CTextLocation(ip, n), CTextLocation(0, n + 1)));
    lines.emplace_back();
}

bool CTextModel::StartChar(int cp, int ip, int line, const char* invalid, SResult* r) {
    if (!CheckChar(cp, ip, line, invalid, r))
        return false;
    // A space at or past the line's end would be stripped at once. The text stays as it was, with
    // no error and no events.
    if (cp == ' ' && ip >= Length(line))
        return false;
    if (line == LineCount())
        AppendLine(ip, r);
    return true;
}

SResult CTextModel::InsertChar(int cp, int ip, int line) {
    SResult r;
    if (!StartChar(cp, ip, line, "CText::InsertChar() - Invalid character", &r))
        return r;
    std::u32string& l = lines[line];
    // A column in virtual space is first filled with spaces up to ip.
    if (ip > static_cast<int>(l.size()))
        l.resize(ip, U' ');
    l.insert(l.begin() + ip, static_cast<char32_t>(cp));
    RStrip(&l);
    CTextLocation a(ip, line);
    r.events.push_back(Start(a, a));
    r.events.push_back(Changed(a, a, CTextLocation(ip + 1, line)));
    r.inserted = ToUnits(std::u32string(1, static_cast<char32_t>(cp)));
    r.checkInserted = true;
    return r;
}

SResult CTextModel::ReplaceChar(int cp, int ip, int line) {
    SResult r;
    if (!StartChar(cp, ip, line, "CText::ReplaceChar() - Invalid character", &r))
        return r;
    std::u32string& l = lines[line];
    // Past the end, the line is padded and the character appended. Otherwise the character is
    // overwritten in place. If a space replaces the last character, RStrip drops it: "ab" with a
    // space at 1 becomes "a".
    if (ip >= static_cast<int>(l.size())) {
        l.resize(ip, U' ');
        l.push_back(static_cast<char32_t>(cp));
    } else {
        l[ip] = static_cast<char32_t>(cp);
    }
    RStrip(&l);
    CTextLocation a(ip, line), b(ip + 1, line);
    r.events.push_back(Start(a, b));
    r.events.push_back(Changed(a, b, b));
    r.inserted = ToUnits(std::u32string(1, static_cast<char32_t>(cp)));
    r.checkInserted = true;
    return r;
}

SResult CTextModel::RemoveChar(int ip, int line) {
    if (line < 0 || line > LineCount() || ip < 0)
        return Error("Invalid arguments");
    // On the end line there is nothing to remove.
    if (line == LineCount())
        return SResult();
    // At or past the line's end, the next line is joined on through Replace; padding fills the
    // columns up to ip. Example: "ab" and "cd" with RemoveChar(4,0) give "ab  cd". The last real
    // line has nothing to join.
    if (ip >= Length(line)) {
        if (line == LineCount() - 1)
            return SResult();
        return Replace(CTextLocation(ip, line), CTextLocation(0, line + 1), std::wstring());
    }
    std::u32string& l = lines[line];
    l.erase(l.begin() + ip);
    RStrip(&l);
    SResult r;
    CTextLocation a(ip, line), b(ip + 1, line);
    // The removed range is a..b, and it collapses back to a.
    r.events = {Start(a, b), Changed(a, b, a)};
    r.checkInserted = true;
    return r;
}

} // namespace Test
} // namespace Inkwell
