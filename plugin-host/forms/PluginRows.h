// What the plug-in manager and information dialogs show, computed without
// windows from the handler's state.
//
// Rows and dialogs hold a plug-in's name and a version number, never
// pointers: the handler's state can change under an open dialog (a posted
// message, a nested message loop), so every use looks the plug-in up again.
#pragma once

#include "plugin-host/CPluginHandler.h"

#include <string>
#include <vector>

// The version number of the row that shows a plug-in's local version, or of
// the row of an invalid plug-in: the dialog follows whatever is local now.
const uint32_t LOCAL_VERSION_ROW = 0xFFFFFFFFu;

struct SPluginRowKey {
    tlib::TString plugin;
    uint32_t major = LOCAL_VERSION_ROW;
    uint32_t minor = LOCAL_VERSION_ROW;
};

struct SPluginRow {
    // 0 invalid; 1 local, disabled; 2 local, enabled; 3 local, enabled and
    // deprecated; 4 a stored version that is not the local one.
    int picture;
    std::string name;
    std::string description;
    std::string version;
    SPluginRowKey key;
};

// True when a's display name sorts before b's, ignoring case. Raises
// "AlphaComparePlugin() - CompareString() failed".
bool AlphaComparePlugin(CPluginInstance* a, CPluginInstance* b);

std::vector<SPluginRow> BuildPluginRows(const CPluginHandler& handler);

// The row's plug-in (only for a local-version or invalid row) and version.
// False when the plug-in or the version is gone.
bool LookUpRow(const CPluginHandler& handler, const SPluginRowKey& key, CPluginInstance*& plugin,
               CPluginData*& version);

struct SPluginInfoText {
    std::string fileName, validity;
    std::string version, architecture, type, name, description, saveEvents;
    bool enabledBoxEnabled = false;
    bool enabled = false; // the plug-in is enabled now
    bool refreshEnabled = false;
    std::string refreshCaption = "Refresh";
};

SPluginInfoText DescribePluginRow(CPluginInstance* plugin, CPluginData* version);

// The manager's layout after a resize.
struct SManagerLayout {
    int listWidth, listHeight, descriptionWidth, buttonTop;
};
SManagerLayout ManagerLayout(int clientWidth, int clientHeight, int listClientWidth,
                             int otherColumnsWidth, int scaled28, int scaled100);
