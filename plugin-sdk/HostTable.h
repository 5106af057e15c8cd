// The kit's module state: the host function table that PluginInitialise
// received, and the string conversions every wrapper needs.
//
// Strings the host returns (GetLine and friends) are copied into a TString
// and given back with FreeString exactly once, also when the copy fails.
#pragma once

#include "base/TString.h"
#include "plugin-host/abi/PluginAbi.h"

#include <cstdint>
#include <vector>

namespace QPlugin {

// The host's table; throws when no plug-in is initialised.
const CPluginFunctions_0_3& Host();
void SetHost(const CPluginFunctions_0_3* functions);

// A borrowed view of s for one host call; an empty string points at a static
// empty text instead of null.
SPluginString ToPluginString(const tlib::TString& s);
// Borrowed views of the n strings at lines, for one host call; empty when n
// is 0 or less.
std::vector<SPluginString> ToPluginStrings(const tlib::TString* lines, int32_t n);
// A copy of a string the plug-in was given (event data); not freed.
tlib::TString FromPluginString(const SPluginString& s);
// A copy of a string the host returned, which is then freed with FreeString.
tlib::TString TakeHostString(SPluginString s);

} // namespace QPlugin
