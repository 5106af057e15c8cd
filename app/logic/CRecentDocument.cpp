/*
 * Builds one recent entry and takes its display name from the path.
 */
#include "CRecentDocument.h"

#include "PathText.h"

CRecentDocument::CRecentDocument(const tlib::TString& path)
    : Name(FileNamePart(path)), Path(path) {}
