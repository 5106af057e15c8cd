// Charback's document: "Charbackify" inserts the decoded text of every code
// line below it; "CharMap" starts the system's character map.
#pragma once

#include "plugin-sdk/QPlugin.h"

class CDocument : public QPlugin::CQDocument {
public:
    CDocument(QPlugin::CQBEditor* editor, QPlugin::CQBDocument* document,
              QPlugin::CQBWindow* window)
        : CQDocument(editor, document, window) {}

    void MenuItemClick(tlib::TString item) override;

private:
    void CharbackifyCommand();
    void CharMapCommand();
};
