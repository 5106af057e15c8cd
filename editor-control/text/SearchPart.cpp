#include "editor-control/text/SearchPart.h"

namespace Inkwell {

SSearchChoice ChooseSearchMatch(const SSearchPart* parts, int count, int cursor, bool backwards) {
    bool hasAfter = false, hasBefore = false, hasFirst = false;
    int after = 0, before = 0, first = 0, last = 0;
    int total = 0;
    for (int k = 0; k < count; ++k) {
        const SSearchPart& q = parts[k];
        if (q.count <= 0) {
            continue;
        }
        total += q.count;
        if (q.start <= cursor) {
            if (!hasFirst) { // the first match of the text: forward wrap-around
                hasFirst = true;
                first = q.first;
            }
            if (q.hasBefore) { // the last part that has one wins
                hasBefore = true;
                before = q.matchBefore;
            }
        }
        if (cursor < q.end) {
            if (q.hasAfter && !hasAfter) {
                hasAfter = true;
                after = q.matchAfter;
            }
            // the last match of the text: backward wrap-around
            last = q.last;
        }
    }
    SSearchChoice choice;
    if (!backwards) {
        choice.found = hasAfter || hasFirst;
        choice.match = hasAfter ? after : first;
    } else {
        choice.found = total > 0;
        choice.match = hasBefore ? before : last;
    }
    return choice;
}

} // namespace Inkwell
