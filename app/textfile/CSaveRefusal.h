// CSaveRefusal: a save refused before anything is written, with a text meant
// for the user (a plug-in still busy, a plug-in interface that cannot carry
// the document's characters). The save shows the text itself instead of
// "Failed to save document."; the file is untouched.
#pragma once

#include "framework/Exception.h"

class CSaveRefusal : public fw::Exception {
public:
    using fw::Exception::Exception;
};
