#include "plugin-host/guard/CFaultBlame.h"

#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CPluginModules.h"

void CFaultBlame::Install() {
    CFaultTrap::SetPolicy(&CFaultBlame::Choose);
}

int CFaultBlame::Choose(uint32_t, const void* address, const void* const* tags, int count,
                        const void** blame) {
    if (count <= 0)
        return -1;
    const STag* innermost = static_cast<const STag*>(tags[0]);
    HMODULE culprit = CPluginModules::Find(address);
    if (!culprit) {
        // A trap of someone else's (untagged): it answers as it would alone.
        if (!innermost)
            return 0;
        if (innermost->kind == STag::Call) {
            *blame = innermost->module;
            return 0;
        }
        culprit = innermost->module;
        if (!culprit)
            return -1;
    }
    *blame = culprit;
    int chosen = 0;
    bool enclosed = false;
    for (int i = 0; i < count; i++) {
        const STag* tag = static_cast<const STag*>(tags[i]);
        if (tag && tag->kind == STag::Call && tag->module == culprit)
            return i;
        // The plug-in's own dispatches further out, up to the first call (or
        // trap of someone else's) that encloses the fault.
        if (!tag || tag->kind == STag::Call)
            enclosed = true;
        else if (!enclosed && tag->module == culprit)
            chosen = i;
    }
    return chosen;
}
