// QPlugin::CQBWindow: a document's window: message boxes and the plug-in's
// menu marks in that window.
#pragma once

#include "plugin-sdk/CObject.h"

#include "base/TString.h"

#include <cstdint>

namespace QPlugin {

class CQBWindow : public CObject {
public:
    explicit CQBWindow(SObjectHandle document) : CObject(document) {}

    int32_t MessageBox(const tlib::TString& text, uint32_t flags);
    bool IsMenuItemChecked(const tlib::TString& item);
    void SetMenuItemChecked(const tlib::TString& item, bool checked);
};

} // namespace QPlugin
