/* The binary contract compiled as C: its static assertions hold for the C
 * compiler too, and the sizes it sees are handed to the C++ tests. */
#include "plugin-host/abi/PluginAbi.h"

unsigned AbiSizeFromC(int which) {
    switch (which) {
    case 0:
        return sizeof(CPluginFunctions_0_3);
    case 1:
        return sizeof(CInkEdit_0_0);
    case 2:
        return sizeof(SPluginTable_0_2);
    case 3:
        return sizeof(SCheckItemData);
    case 4:
        return sizeof(SBlockReplaceLines);
    default:
        return 0;
    }
}
