// CWheelAccumulator: turns wheel deltas into notches. One notch is 120;
// wheels with a finer resolution send smaller deltas, which are added up
// across messages until they make a whole notch. A remainder is dropped when
// the wheel turns the other way. Rolling away from the user (a positive
// delta) gives negative notches, as the editor's wheel handling expects.
#pragma once

namespace Inkwell {

class CWheelAccumulator {
public:
    // The whole notches that delta completes (negated), keeping the rest.
    int Add(int delta);
    void Reset() { remainder = 0; }
    int Remainder() const { return remainder; }

private:
    int remainder = 0;
};

} // namespace Inkwell
