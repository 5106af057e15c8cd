/*
 * Gives the host its plug-in object and, for each host document, a new Compatibility CDocument,
 * both allocated with new.
 */
#include "plugins/compatibility/CPlugin.h"

#include "plugins/compatibility/CDocument.h"

QPlugin::CQDocument* CPlugin::CreateDocument(QPlugin::CQBEditor* editor,
                                             QPlugin::CQBDocument* document,
                                             QPlugin::CQBWindow* window) {
    return new CDocument(editor, document, window);
}

QPlugin::CQPlugin* CreatePlugin(QPlugin::CQBApplication* application) {
    return new CPlugin(application);
}
