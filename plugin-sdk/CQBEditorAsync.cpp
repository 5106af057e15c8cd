/*
 * Modify blocks and the view line for a background operation, each packed into a block and run
 * through the host's Invoke by function index.
 */
#include "plugin-sdk/CQBEditorAsync.h"

#include "plugin-sdk/HostTable.h"

namespace QPlugin {

void CQBEditorAsync::BeginModify() {
    SBlockDocument block = {handle};
    Host().Invoke(pfBeginModify, &block);
}

void CQBEditorAsync::EndModify() {
    SBlockDocument block = {handle};
    Host().Invoke(pfEndModify, &block);
}

// Moves the window's view to line through the host's SetViewLine.
void CQBEditorAsync::SetViewLine(int32_t line) {
    SBlockLine block = {handle, line};
    Host().Invoke(pfSetViewLine, &block);
}

} // namespace QPlugin
