// One entry of the recent-documents list: the full path as it was opened or
// saved, and its file-name part for display.
#pragma once

#include "base/TString.h"

class CRecentDocument {
public:
    CRecentDocument() = default;
    explicit CRecentDocument(const tlib::TString& path);

    tlib::TString Name;
    tlib::TString Path;

    bool operator==(const CRecentDocument& other) const {
        return Path == other.Path && Name == other.Name;
    }
};
