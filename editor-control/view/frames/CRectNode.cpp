#include "editor-control/view/frames/CRectNode.h"

namespace RectLib {

void CRectNode::ChangeSpan(int x0, int x1, bool add) {
    const int count = edges._GetCount();
    const int xe = x1 + 1;
    // The first edge at or after x0; an odd number of edges before it means
    // column x0 - 1 is covered.
    int first = 0;
    while (first < count && edges[first] < x0)
        ++first;
    const bool inside0 = (first & 1) != 0;
    // The edges inside x0..xe disappear; each of them toggles the coverage
    // that is in force at xe.
    int k = 0;
    while (first + k < count && edges[first + k] <= xe)
        ++k;
    const bool insideE = inside0 != ((k & 1) != 0);

    // Mutators of the array detach it first, so a shared edge array is
    // copied before the first change and never when nothing changes.
    for (int i = 0; i < k; ++i)
        edges.Remove(first);
    const bool insertStart = add ? !inside0 : inside0;
    const bool insertEnd = add ? !insideE : insideE;
    int at = first;
    if (insertStart)
        edges.Insert(x0, at++);
    if (insertEnd)
        edges.Insert(xe, at);
}

bool CRectNode::SpanIs(int x0, int x1, bool covered) const {
    // Past the edges at or before x0, the coverage at x0 is known; the span
    // has it throughout when it ends before the next edge. Beyond the last
    // edge nothing is covered.
    const int count = edges._GetCount();
    bool inside = false;
    int i = 0;
    while (i < count && edges[i] <= x0) {
        inside = !inside;
        ++i;
    }
    if (i == count)
        return !covered;
    return inside == covered && x1 < edges[i];
}

} // namespace RectLib
