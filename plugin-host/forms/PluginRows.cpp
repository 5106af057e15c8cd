/*
 * Turns the handler's plug-in state into what the manager and information dialogs show.
 * BuildPluginRows makes list rows keyed by plug-in name and version number. LookUpRow resolves
 * such a key back to the handler's current objects, and DescribePluginRow turns them into the
 * dialog's texts. ManagerLayout is arithmetic on the sizes it is given.
 */
#include "plugin-host/forms/PluginRows.h"

#include "plugin-host/InvalidReason.h"

#include "framework/Exception.h"
#include "framework/Strings.h"

#include <algorithm>

namespace {

std::string Number(uint32_t major, uint32_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string Ansi(const tlib::TString& s) {
    return fw::WideToAnsi(std::wstring(s.GetData(), s.length));
}

} // namespace

// CompareStringW returns 0 on failure, and only CSTR_LESS_THAN counts as less, which keeps the
// strict ordering the sort needs.
bool AlphaComparePlugin(CPluginInstance* a, CPluginInstance* b) {
    tlib::TString x = a->GetDisplayName(), y = b->GetDisplayName();
    int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.GetData(),
                       static_cast<int>(x.length), y.GetData(), static_cast<int>(y.length));
    if (result == 0)
        throw fw::Exception("AlphaComparePlugin() - CompareString() failed");
    return result == CSTR_LESS_THAN;
}

std::vector<SPluginRow> BuildPluginRows(const CPluginHandler& handler) {
    tlib::TFastArray<CPluginInstance*> all = handler.GetPlugins();
    std::vector<CPluginInstance*> plugins;
    for (int i = 0; i < all._GetCount(); i++)
        plugins.push_back(all[i]);
    // stable_sort keeps the handler's order among plug-ins whose display names compare equal.
    std::stable_sort(plugins.begin(), plugins.end(), AlphaComparePlugin);
    std::vector<SPluginRow> rows;
    for (CPluginInstance* plugin : plugins) {
        // An invalid plug-in gets a picture-0 row with the default key, placed before any rows for
        // its stored versions.
        if (plugin->IsInvalid()) {
            SPluginRow row{0, Ansi(plugin->GetName()), "", "", {plugin->GetName()}};
            rows.push_back(row);
        }
        const tlib::TFastArray<CPluginData*>& versions = plugin->GetVersions();
        for (int v = 0; v < versions._GetCount(); v++) {
            CPluginData* data = versions[v];
            SPluginRow row{4,
                           data->displayName,
                           data->description,
                           Number(data->versionMajor, data->versionMinor),
                           {plugin->GetName()}};
            // The local version's row keeps the LOCAL_VERSION_ROW key, so a dialog follows
            // whatever version is local later. Its picture is 1 when disabled, otherwise 3 when
            // deprecated, otherwise 2. Every other version keeps picture 4 and is keyed by its
            // number.
            if (data == plugin->GetLocalVersion()) {
                row.picture = !plugin->IsEnabled() ? 1 : data->deprecated ? 3 : 2;
            } else {
                row.key.major = data->versionMajor;
                row.key.minor = data->versionMinor;
            }
            rows.push_back(row);
        }
    }
    return rows;
}

bool LookUpRow(const CPluginHandler& handler, const SPluginRowKey& key, CPluginInstance*& plugin,
               CPluginData*& version) {
    // Both outputs are cleared first, so a false result leaves them null.
    plugin = nullptr;
    version = nullptr;
    CPluginInstance* found = nullptr;
    CPluginData* data = nullptr;
    if (handler.GetPluginData(key.plugin, key.major, key.minor, found, data))
        return false;
    if (key.major == LOCAL_VERSION_ROW) {
        // A plug-in that is neither local nor invalid has no such row.
        if (!found->IsLocal())
            return false;
        plugin = found;
    }
    // For a numbered row the plugin output stays null, which DescribePluginRow shows as not
    // installed on this computer.
    version = data;
    return true;
}

SPluginInfoText DescribePluginRow(CPluginInstance* plugin, CPluginData* version) {
    SPluginInfoText text;
    if (version) {
        std::string name = Ansi(version->name);
        // A version named Foo gives "Foo\Foo.dll" in folder form and "Foo.dll" otherwise.
        text.fileName = version->folderForm ? name + "\\" + name + ".dll" : name + ".dll";
    }
    // The checks run in this order: no plug-in, invalid plug-in, deprecated version, then valid.
    if (!plugin)
        text.validity = "Not installed on this computer.";
    else if (plugin->IsInvalid())
        text.validity = std::string("Invalid: ") + GetInvalidReasonText(plugin->GetInvalidReason());
    else if (version && version->deprecated)
        text.validity =
            std::string("Deprecated: ") + GetInvalidReasonText(version->deprecationCode);
    else
        text.validity = "Valid Quillbox plug-in.";
    text.enabledBoxEnabled = plugin && plugin->IsValid();
    // Details are filled only for a valid plug-in with a version; otherwise those strings stay
    // empty.
    if (plugin && plugin->IsValid() && version) {
        text.enabled = plugin->IsEnabled();
        text.version = Number(version->versionMajor, version->versionMinor);
        text.architecture = Number(version->archMajor, version->archMinor);
        text.type = version->folderForm ? "Directory plug-in" : "DLL plug-in";
        text.name = version->displayName;
        text.description = version->description;
        text.saveEvents = version->saveEvents ? "Plug-in handles save events."
                                              : "Plug-in does not handle save events.";
    }
    if (plugin) {
        text.refreshEnabled = true;
        text.refreshCaption = plugin->IsLoaded() ? "Unload" : "Refresh";
    }
    return text;
}

SManagerLayout ManagerLayout(int clientWidth, int clientHeight, int listClientWidth,
                             int otherColumnsWidth, int scaled28, int scaled100) {
    SManagerLayout layout;
    layout.listWidth = clientWidth - 18;
    // A client 600 wide and 400 high with scaled28 of 28 gives a list 582 by 355, with buttons
    // starting at 363.
    layout.listHeight = clientHeight - (scaled28 + 17);
    // The description column takes the list's remaining width, but never less than scaled100.
    layout.descriptionWidth = std::max(scaled100, listClientWidth - otherColumnsWidth);
    layout.buttonTop = clientHeight - 37;
    return layout;
}
