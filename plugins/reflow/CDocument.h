// Reflow's document: its one command breaks every line longer than 90
// columns into pieces, at word boundaries where it can, in one modify block
// (one Undo step).
#pragma once

#include "plugin-sdk/QPlugin.h"

class CDocument : public QPlugin::CQDocument {
public:
    CDocument(QPlugin::CQBEditor* editor, QPlugin::CQBDocument* document,
              QPlugin::CQBWindow* window)
        : CQDocument(editor, document, window) {}

    void MenuCommand() override;
};
