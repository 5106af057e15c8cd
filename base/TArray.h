// TArray: the array for objects (TString, records with constructors) over
// CArrayIndex; elements are constructed, assigned and destroyed as objects.
// A copy-on-write handle; see TSmartArray.h. TFastArray, its twin for plain
// values, comes with it.
#pragma once

#include "base/CArrayIndex.h"
#include "base/TFastArray.h"
#include "base/TSmartArray.h"

namespace tlib {

template <typename T> class TArray : public TSmartArray<CArrayIndex<T>, T> {};

} // namespace tlib
