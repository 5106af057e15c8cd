// One change of the text as the undo history keeps it: the range
// start..oldEnd of the text before the change held removed; after the change
// the range start..newEnd holds inserted. Both texts are read as the text
// reads, so virtual space in a range is written as spaces.
#pragma once

#include "base/TString.h"
#include "editor-control/text/CTextLocation.h"

namespace Inkwell {

struct CTextDiff {
    CTextLocation start;
    CTextLocation oldEnd;
    tlib::TString removed;
    CTextLocation newEnd;
    tlib::TString inserted;

    CTextDiff() = default;
    CTextDiff(CTextLocation start, CTextLocation oldEnd, tlib::TString removed,
              CTextLocation newEnd, tlib::TString inserted)
        : start(start), oldEnd(oldEnd), removed(removed), newEnd(newEnd), inserted(inserted) {}
};

} // namespace Inkwell
