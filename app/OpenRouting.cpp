/*
 * Routes the files that a start or a hand-off names through an IOpenSite. OpenCommandLine turns
 * arguments into absolute paths and then into their matches, and OpenFiles asks of each file
 * whether it needs elevation, opens the others at once and sends the rest to a single relaunch.
 * Calls to MakeAbsolute, NeedsElevation, RelaunchElevated and OpenDocument run under catches that
 * show the exception and carry on.
 */
#include "app/OpenRouting.h"

#include "app/AppStrings.h"

namespace qb {

namespace {
// Opens one file here under its own catch; true when a document is open.
bool OpenHere(IOpenSite& site, const tlib::TString& path) {
    try {
        bool cancelled = false;
        // OpenDocument returns true on failure, so a document counts as open only when it neither
        // failed nor was cancelled.
        return !site.OpenDocument(path, cancelled) && !cancelled;
    } catch (...) {
        site.ShowCurrentException();
        return false;
    }
}

bool DecideElevation(IOpenSite& site, const tlib::TString& path) {
    try {
        return site.NeedsElevation(path);
    } catch (...) {
        // The check itself answers "no" on failure; anything else is shown and
        // the file is opened here, where a later save reports its own failure.
        site.ShowCurrentException();
        return false;
    }
}
} // namespace

EOpenResult OpenFiles(IOpenSite& site, const tlib::TArray<tlib::TString>& files) {
    bool opened = false;
    tlib::TArray<tlib::TString> elevated;
    for (int32_t i = 0; i < files._GetCount(); ++i) {
        if (DecideElevation(site, files[i]))
            elevated.Add(files[i]);
        else if (OpenHere(site, files[i]))
            opened = true;
    }
    if (elevated._GetCount() > 0) {
        bool started = false;
        try {
            started = site.RelaunchElevated(elevated);
        } catch (...) {
            site.ShowCurrentException();
        }
        // Given file A, which needs elevation, and file B, which does not, B opens here and A is
        // relaunched, giving DocumentOpened; A alone gives AdminStarted.
        if (started)
            return opened ? DocumentOpened : AdminStarted;
        // A relaunch that returned false or threw leaves the elevated files to open here, in their
        // order.
        for (int32_t i = 0; i < elevated._GetCount(); ++i) {
            if (OpenHere(site, elevated[i]))
                opened = true;
        }
    }
    return opened ? DocumentOpened : NothingOpened;
}

EOpenResult OpenCommandLine(IOpenSite& site, const tlib::TString& directory,
                            const tlib::TArray<tlib::TString>& arguments, bool everyArgument) {
    tlib::TArray<tlib::TString> files;
    // Argument 0 is the program path and is skipped. Without everyArgument only argument 1 is
    // taken, and with one argument or none the loop does not run, giving NothingOpened.
    const int32_t last = everyArgument ? arguments._GetCount() - 1 : 1;
    for (int32_t i = 1; i <= last && i < arguments._GetCount(); ++i) {
        tlib::TString path;
        try {
            path = site.MakeAbsolute(directory, arguments[i]);
        } catch (...) {
            site.ShowCurrentException();
            continue;
        }
        tlib::TArray<tlib::TString> matches = site.FindFiles(path);
        if (matches._GetCount() == 0) {
            site.Warn("Unable to find file: '" + WideToAnsiString(path) + "'");
            continue;
        }
        for (int32_t k = 0; k < matches._GetCount(); ++k)
            files.Add(matches[k]);
    }
    return OpenFiles(site, files);
}

} // namespace qb
