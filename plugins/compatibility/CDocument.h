// Compatibility's document: checking "2 Spaces/Tab" or "4 Spaces/Tab" turns
// the leading spaces of every line into TABs and, while the mode is on,
// every save writes each leading TAB as that many spaces again. The mode
// belongs to this document only and is not stored.
#pragma once

#include "plugin-sdk/QPlugin.h"

#include <cstdint>

class CDocument : public QPlugin::CQDocument {
public:
    CDocument(QPlugin::CQBEditor* editor, QPlugin::CQBDocument* document,
              QPlugin::CQBWindow* window)
        : CQDocument(editor, document, window), enabled(false), tabSize(4) {}

    void CheckItemClick(tlib::TString item, bool checked) override;
    void Reload() override;
    void GetSaveHandlers(tlib::TArray<QPlugin::ISaveHandler*>& handlers) override;

private:
    bool enabled;
    int32_t tabSize;

    void SetIndentSize(bool enable, int32_t size);
    void ConvertSpacesToTabs(int32_t size);
};
