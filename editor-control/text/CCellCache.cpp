/*
 * Caches the cell layouts of a few lines of one CText at a time; they stay valid only while the
 * cache's change count equals the text's. On a miss, Get refills the least recently used entry,
 * and it clears everything when the text or the count differs; Find only looks up. Changed expects
 * the text's count to be exactly one above its own. It shifts the entries after the edit, drops
 * the lines the edit touched, and patches in place a line edited within itself. Any other count
 * clears the cache.
 */
#include "editor-control/text/CCellCache.h"

#include "editor-control/text/CText.h"

#include <algorithm>

namespace Inkwell {

namespace {
bool g_enabled = true;
} // namespace

bool CCellCache::Enabled() {
    return g_enabled;
}

void CCellCache::SetEnabledForTesting(bool enabled) {
    g_enabled = enabled;
}

bool CCellCache::IsCurrent(const CText* text) const {
    return owner == text && changeCount == text->GetChangeCount();
}

void CCellCache::Clear() {
    for (SEntry& e : entries) {
        e.line = -1;
        e.used = 0;
    }
    owner = nullptr;
}

CLineCells* CCellCache::Find(const CText* text, int line) {
    if (!IsCurrent(text))
        return nullptr;
    for (SEntry& e : entries) {
        if (e.line == line) {
            // Re-pointed at the line's current text before being handed out.
            e.cells.SetSource(text->GetLineText(line));
            return &e.cells;
        }
    }
    return nullptr;
}

CLineCells& CCellCache::Get(const CText* text, int line) {
    if (!IsCurrent(text)) {
        Clear();
        owner = text;
        changeCount = text->GetChangeCount();
    }
    // Cleared entries have used 0, so they are taken before any entry in use.
    SEntry* oldest = &entries[0];
    for (SEntry& e : entries) {
        if (e.line == line) {
            e.used = ++clock;
            e.cells.SetSource(text->GetLineText(line));
            return e.cells;
        }
        if (e.used < oldest->used)
            oldest = &e;
    }
    // Unused until read: a failed read leaves no stale line behind.
    oldest->line = -1;
    oldest->used = 0;
    const wchar_t* s = text->GetLineText(line);
    oldest->cells.Reset(s, text->GetLineTextSize(line), text->GetLineTextLength(line));
    oldest->line = line;
    oldest->used = ++clock;
    return oldest->cells;
}

bool CCellCache::NeedsInserted(const CText* text, CTextLocation start, CTextLocation oldEnd,
                               CTextLocation newEnd) const {
    // Only a single-line change to a cached line can be patched from the inserted text.
    if (owner != text || start.y != oldEnd.y || oldEnd.y != newEnd.y)
        return false;
    for (const SEntry& e : entries) {
        if (e.line == start.y)
            return true;
    }
    return false;
}

void CCellCache::Changed(const CText* text, CTextLocation start, CTextLocation oldEnd,
                         CTextLocation newEnd, const tlib::TString* inserted) {
    if (owner != text || changeCount + 1 != text->GetChangeCount()) {
        // A change went by unseen (or this one is not the text's own).
        Clear();
        return;
    }
    changeCount = text->GetChangeCount();
    const int lineShift = newEnd.y - oldEnd.y;
    const bool withinLine = start.y == oldEnd.y && oldEnd.y == newEnd.y;
    for (SEntry& e : entries) {
        if (e.line < start.y)
            continue; // unused, or above the change
        if (e.line > oldEnd.y) {
            e.line += lineShift;
            continue;
        }
        if (!withinLine || !inserted) {
            e.line = -1;
            continue;
        }
        try {
            const int length = e.cells.Length();
            // Both old ends are clamped to the cached length; a false result drops the entry.
            if (!e.cells.Replace(std::min(start.x, length), std::min(oldEnd.x, length),
                                 text->GetLineTextLength(e.line), text->GetLineTextSize(e.line),
                                 inserted->GetData(), static_cast<int>(inserted->length), start.x))
                e.line = -1;
        } catch (...) {
            e.line = -1; // taken up afresh when next asked for
        }
    }
}

} // namespace Inkwell
