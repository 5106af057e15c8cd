// The plug-in host as the editor program holds it: the real handler and
// manager window, and the objects through which they reach the program.
#pragma once

#include "plugin-host/CPluginHandler.h"
#include "plugin-host/forms/TPluginManagerForm.h"

extern TPluginManagerForm* PluginManagerForm;
