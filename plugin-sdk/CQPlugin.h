// QPlugin::CQPlugin: the plug-in as the kit sees it. A plug-in derives its
// own CPlugin from it and returns one from CreatePlugin.
#pragma once

#include "plugin-sdk/CObject.h"

namespace QPlugin {

class CQBEditor;
class CQBDocument;
class CQBWindow;
class CQDocument;

class CQPlugin {
public:
    explicit CQPlugin(CQBApplication* application) : application(application) {}
    CQPlugin(const CQPlugin&) = delete;
    CQPlugin& operator=(const CQPlugin&) = delete;
    virtual ~CQPlugin() = default;

    // A new document object over the three wrappers (which the kit owns).
    virtual CQDocument* CreateDocument(CQBEditor* editor, CQBDocument* document,
                                       CQBWindow* window) = 0;

protected:
    CQBApplication* application;
};

} // namespace QPlugin

// Defined by each plug-in: its CQPlugin, created once in PluginInitialise.
QPlugin::CQPlugin* CreatePlugin(QPlugin::CQBApplication* application);
