// What the recent-documents list needs from the program around it: its data
// folder, a refresh of the windows that show the list, and a way to tell the
// user that the list could not be stored.
#pragma once

#include "base/TString.h"

#include <string>

class IRecentDocumentsSite {
public:
    virtual ~IRecentDocumentsSite() = default;
    // The local data folder. Without create: an empty string when it does
    // not exist. With create: made when missing. May throw when it cannot be
    // had.
    virtual tlib::TString RecentDocumentsFolder(bool create) = 0;
    // The list changed: the welcome window and every Open Recent menu refill.
    virtual void RecentDocumentsChanged() = 0;
    // Storing the list failed; the list in memory is kept. Called once per
    // failed store, and the caller's own steps go on after it.
    virtual void RecentDocumentsWriteFailed(const std::string& message) = 0;
};
