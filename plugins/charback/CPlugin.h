// Charback's plug-in object: makes one CDocument per host document.
#pragma once

#include "plugin-sdk/QPlugin.h"

class CPlugin : public QPlugin::CQPlugin {
public:
    explicit CPlugin(QPlugin::CQBApplication* application) : CQPlugin(application) {}
    QPlugin::CQDocument* CreateDocument(QPlugin::CQBEditor* editor, QPlugin::CQBDocument* document,
                                        QPlugin::CQBWindow* window) override;
};
