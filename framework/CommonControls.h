// The system's common controls (list view, tree view, tab strip, tooltips,
// image lists) are registered once per process before first use.
#pragma once

#include "base/WinApi.h"

namespace fw {

// Registers the common-control classes of the ICC_ flags not registered yet.
void InitCommonControlClasses(DWORD classes);

} // namespace fw
