// QPlugin::CQBEditor: the editing side of a document on the user-interface
// thread: modify blocks and starting a background operation.
#pragma once

#include "plugin-sdk/CObject.h"

#include <memory>

namespace QPlugin {

class IBackgroundOperation;

class CQBEditor : public CObject {
public:
    explicit CQBEditor(SObjectHandle document) : CObject(document) {}

    void BeginModify();
    void EndModify();
    // Starts operation on a worker thread (event 7). The kit owns the
    // operation from here on: it is deleted after it has run, or at once
    // when the host refuses to start it.
    void StartBackgroundOperation(std::unique_ptr<IBackgroundOperation> operation);
};

} // namespace QPlugin
