// The two notifications through which CText reports every change of its
// text. TextChangeStart comes before anything changes (the range still holds
// the old text, so a handler may copy it); TextChanged comes after, with
// newEnd just after the inserted text, including spaces that were not stored
// because they ended a line.
//
// A handler may read the text in both calls but must not change it.
#pragma once

#include "CTextLocation.h"

namespace Inkwell {

class ITextEventHandler {
public:
    virtual void TextChangeStart(CTextLocation start, CTextLocation end) = 0;
    virtual void TextChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd) = 0;

protected:
    ~ITextEventHandler() = default;
};

} // namespace Inkwell
