/*
 * Window calls forwarded straight to the host with the window's handle; the texts go as borrowed
 * views that last only for the call.
 */
#include "plugin-sdk/CQBWindow.h"

#include "plugin-sdk/HostTable.h"

namespace QPlugin {

int32_t CQBWindow::MessageBox(const tlib::TString& text, uint32_t flags) {
    // Returns the host's answer for the box unchanged.
    return Host().MessageBox(handle, ToPluginString(text), flags);
}

bool CQBWindow::IsMenuItemChecked(const tlib::TString& item) {
    return Host().IsMenuItemChecked(handle, ToPluginString(item));
}

void CQBWindow::SetMenuItemChecked(const tlib::TString& item, bool checked) {
    Host().SetMenuItemChecked(handle, ToPluginString(item), checked);
}

} // namespace QPlugin
