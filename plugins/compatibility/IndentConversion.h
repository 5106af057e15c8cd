// Compatibility's conversion of a line's leading spaces into TABs, apart
// from the kit: every full group of size spaces at the line's start becomes
// one TAB; at the first other character (a TAB included) the spaces counted
// so far are kept and the rest of the line is copied unchanged. A line of
// spaces only keeps one TAB per full group and loses the remainder.
#pragma once

#include "base/TString.h"

#include <cstdint>

namespace Compatibility {

tlib::TString ConvertSpacesToTabs(const tlib::TString& line, int32_t size);

} // namespace Compatibility
