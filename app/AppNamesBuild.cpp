// The one file compiled with the build switch: the administrator build
// defines QB_ADMIN_BUILD, the editor does not.
#include "app/AppNames.h"

namespace qb {

const SAppNames& Names() {
#ifdef QB_ADMIN_BUILD
    return AdminNames;
#else
    return EditorNames;
#endif
}

} // namespace qb
