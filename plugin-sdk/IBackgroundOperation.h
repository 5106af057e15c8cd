// QPlugin::IBackgroundOperation: the work of a background operation. The
// plug-in makes one, hands it to CQBEditor::StartBackgroundOperation, and the
// kit calls Run on the host's worker thread, then deletes it.
//
// Run may reach the host only through the async wrappers (each call goes
// through Invoke to the user-interface thread). It should watch interrupt,
// which the host sets when the user presses Stop, and return soon after.
#pragma once

#include "base/WinApi.h"

namespace QPlugin {

class CQBEditorAsync;
class CQBDocumentAsync;

class IBackgroundOperation {
public:
    virtual ~IBackgroundOperation() = default;
    virtual void Run(HANDLE interrupt, CQBEditorAsync* editor, CQBDocumentAsync* document) = 0;
};

} // namespace QPlugin
