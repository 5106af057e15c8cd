// The two public array types: TArray for objects (TString, records with
// constructors) over CArrayIndex, and TFastArray for plain values
// (pointers, integers, plain records) over CFastArrayIndex. Both are
// copy-on-write handles; see TSmartArray.h.
#pragma once

#include "base/CArrayIndex.h"
#include "base/CFastArrayIndex.h"
#include "base/TSmartArray.h"

namespace tlib {

template <typename T> class TArray : public TSmartArray<CArrayIndex<T>, T> {};

template <typename T> class TFastArray : public TSmartArray<CFastArrayIndex<T>, T> {};

} // namespace tlib
