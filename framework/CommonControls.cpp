#include "CommonControls.h"

#include <commctrl.h>

namespace fw {

void InitCommonControlClasses(DWORD classes) {
    // Only the user-interface thread makes controls.
    static DWORD registered = 0;
    if ((registered & classes) == classes)
        return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), classes};
    if (InitCommonControlsEx(&icc))
        registered |= classes;
}

} // namespace fw
