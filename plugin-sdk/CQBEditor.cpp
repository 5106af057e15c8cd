#include "plugin-sdk/CQBEditor.h"

#include "plugin-sdk/HostTable.h"
#include "plugin-sdk/IBackgroundOperation.h"

#include <cstdint>

namespace QPlugin {

static_assert(sizeof(void*) == sizeof(uint32_t), "event 7 carries the operation's address");

void CQBEditor::BeginModify() {
    SBlockDocument block = {handle};
    Host().BeginModify(&block);
}

void CQBEditor::EndModify() {
    SBlockDocument block = {handle};
    Host().EndModify(&block);
}

void CQBEditor::StartBackgroundOperation(std::unique_ptr<IBackgroundOperation> operation) {
    uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(operation.get()));
    Host().StartBackgroundOperation(handle, value);
    // The worker owns it now; if the host raised, the pointer still frees it.
    operation.release();
}

} // namespace QPlugin
