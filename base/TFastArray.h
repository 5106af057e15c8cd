// TFastArray: the array for plain values (pointers, integers, plain records)
// over CFastArrayIndex; elements move as raw memory. A copy-on-write handle;
// see TSmartArray.h.
#pragma once

#include "base/CFastArrayIndex.h"
#include "base/TSmartArray.h"

namespace tlib {

template <typename T> class TFastArray : public TSmartArray<CFastArrayIndex<T>, T> {};

} // namespace tlib
