/*
 * Splits the kept remainder plus delta into whole notches of 120 and a rest with the same sign.
 * For example, a remainder of 60 plus a delta of 100 gives 160, returns -1 and keeps 40.
 */
#include "CWheelAccumulator.h"

namespace Inkwell {

int CWheelAccumulator::Add(int delta) {
    if ((delta > 0 && remainder < 0) || (delta < 0 && remainder > 0))
        remainder = 0;
    const long long sum = static_cast<long long>(remainder) + delta;
    const long long notches = sum / 120; // truncated toward zero
    remainder = static_cast<int>(sum - notches * 120);
    return static_cast<int>(-notches);
}

} // namespace Inkwell
