/*
 * Has the content plugin unpack each content kind into a folder and keeps that folder in a
 * function-local static, which GetContentFolder reads and ResetContentFolder empties.
 */
#include "editor/content_export.h"

#include "editor/plugin_host.h"
#include "plugins/zib_plugins.h"

#include <cstdio>

namespace zib {

namespace {
std::string& folderRef()
{
    static std::string folder;
    return folder;
}
}  // namespace

void ExportContent(const std::string& folder)
{
    PluginModule module(ZIB_CONTENT_PLUGIN);
    if (!module.loaded())
        return;
    if (auto load = module.function<ZibLoadContentFromDB>(ZIB_CONTENT_FUNCTION)) {
        for (const char* kind : kContentKinds)
            load(kind, folder.c_str());
    }
    // This is reached even when the plugin lacks the function; only a missing plugin leaves the
    // folder unchanged.
    folderRef() = folder;
}

std::string BuiltInBalloonName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "BALLOON_%02d.ztxt", number);
    return name;
}

std::string GetContentFolder() { return folderRef(); }

void ResetContentFolder() { folderRef().clear(); }

}  // namespace zib
