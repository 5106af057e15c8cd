// Which files open here and which go to the administrator build, for every
// road a file takes into the program (command line, hand-off, drop, recent
// list). The decisions are kept apart from the windows behind IOpenSite, so
// tests drive them with fakes.
//
// Each file is opened under its own catch: a failure of one is shown and the
// others still open. Files that need administrator rights go to the
// administrator build in one start; when that start fails or is declined they
// open here like the others.
#pragma once

#include "base/TArray.h"
#include "base/TString.h"

#include <string>

namespace qb {

enum EOpenResult { NothingOpened = 0, DocumentOpened = 1, AdminStarted = 2 };

class IOpenSite {
public:
    virtual ~IOpenSite() = default;
    virtual bool NeedsElevation(const tlib::TString& path) = 0;
    // True when the administrator build was started with the paths.
    virtual bool RelaunchElevated(const tlib::TArray<tlib::TString>& paths) = 0;
    // True when opening failed (the user has been told); cancelled when the
    // user cancelled loading.
    virtual bool OpenDocument(const tlib::TString& path, bool& cancelled) = 0;
    // The full paths a path or pattern names (empty: nothing matches).
    virtual tlib::TArray<tlib::TString> FindFiles(const tlib::TString& path) = 0;
    virtual tlib::TString MakeAbsolute(const tlib::TString& directory,
                                       const tlib::TString& path) = 0;
    // A warning box with the build's caption.
    virtual void Warn(const std::string& text) = 0;
    // Shows the exception being handled (called inside a catch block).
    virtual void ShowCurrentException() = 0;
};

// Opens files: elevation list first decided per file, then the relaunch.
// Returns NothingOpened, DocumentOpened (also when others went to the
// administrator build) or AdminStarted (nothing opened here and the
// administrator build took the rest).
EOpenResult OpenFiles(IOpenSite& site, const tlib::TArray<tlib::TString>& files);

// The command line of a start or a hand-off. The editor opens its first
// argument only; the administrator build opens every argument. Each argument
// may be a pattern resolved against directory.
EOpenResult OpenCommandLine(IOpenSite& site, const tlib::TString& directory,
                            const tlib::TArray<tlib::TString>& arguments, bool everyArgument);

} // namespace qb
