// CCellCache: the cells (CLineCells) of the few lines the editing engine
// converts on (the cursor's line, the ends of a selection, a search match),
// kept while the text changes, so that a keystroke in a long line costs no
// walk over the line.
//
// The engine hands every change of its text to Changed, replayed ones too:
// a change within one cached line updates that line's cells, a line below a
// change moves with it, and a line the change spans or joins is dropped. The
// text's change count tells whether a change went by unseen (the text had
// another handler, say): then every line is dropped and read again when it
// is next asked for.
#pragma once

#include "base/TString.h"
#include "editor-control/text/CLineCells.h"
#include "editor-control/text/CTextLocation.h"

namespace Inkwell {

class CText;

class CCellCache {
public:
    // The cells of line of text (a line before the end line), taken up
    // afresh when they are not at hand. Valid until the next call.
    CLineCells& Get(const CText* text, int line);
    // Those cells when they are at hand, else null.
    CLineCells* Find(const CText* text, int line);

    // Whether Changed needs the text a change inserted.
    bool NeedsInserted(const CText* text, CTextLocation start, CTextLocation oldEnd,
                       CTextLocation newEnd) const;
    // Follows a change of text that its handler was told of as (start,
    // oldEnd, newEnd); inserted: the text now between start and newEnd, or
    // null when NeedsInserted said it is not needed.
    void Changed(const CText* text, CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd,
                 const tlib::TString* inserted);
    void Clear();

    // The engine converts with the cache unless a test turns it off to
    // compare with the walks over the lines.
    static bool Enabled();
    static void SetEnabledForTesting(bool enabled);

private:
    static const int kLines = 4;
    struct SEntry {
        CLineCells cells;
        int line = -1; // -1: unused
        unsigned used = 0;
    };
    SEntry entries[kLines];
    const CText* owner = nullptr;
    unsigned changeCount = 0;
    unsigned clock = 0;

    bool IsCurrent(const CText* text) const;
};

} // namespace Inkwell
