// QPlugin::CQBEditorAsync: the editing side of a document for a background
// operation. Every call goes through the host's Invoke, which runs it on the
// user-interface thread and waits for it.
#pragma once

#include "plugin-sdk/CObject.h"

#include <cstdint>

namespace QPlugin {

class CQBEditorAsync : public CObject {
public:
    explicit CQBEditorAsync(SObjectHandle document) : CObject(document) {}

    void BeginModify();
    void EndModify();
    void SetViewLine(int32_t line);
};

} // namespace QPlugin
