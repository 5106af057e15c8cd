// A plug-in as the document window's plug-in menu sees it. The click
// results (EPluginResult) tell the window what happened.
#pragma once

#include "plugin-host/CPluginMenu.h"
#include "plugin-host/CShortcutKey.h"

#include "base/TStringMap.h"

#include <cstdint>
#include <string>

class CDocument;

enum EPluginResult : uint8_t {
    PLUGIN_DONE = 0,
    // The library is gone; the plug-in has left the menus (and may have been
    // deleted: the caller must not touch it again).
    PLUGIN_GONE = 1,
    PLUGIN_FAILED = 2,
    // The library changed since it was examined; the user may retry.
    PLUGIN_CHANGED = 3,
};

class IMenuPlugin {
public:
    virtual std::string GetMenuName() = 0;
    virtual CPluginMenu* GetMenu() = 0;
    // A copy the caller may change without touching the stored keys.
    virtual tlib::TStringMap<CShortcutKey> GetMenuShortcutKeyMap() = 0;
    virtual uint8_t MenuCommand(CDocument* document) = 0;
    virtual uint8_t MenuItemClick(CDocument* document, tlib::TString item) = 0;
    virtual uint8_t CheckItemClick(CDocument* document, tlib::TString item, bool checked) = 0;
    virtual uint8_t RadioItemClick(CDocument* document, tlib::TString item,
                                   tlib::TString previous) = 0;

protected:
    ~IMenuPlugin() = default;
};
