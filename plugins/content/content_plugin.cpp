// The content database plugin: unpacks the content installed with the
// editor (one archive per kind, in the "ContentData" folder beside this
// module) into the folder the editor gives.
#include "plugins/content/content_unpack.h"
#include "plugins/zib_plugins.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

// The folder of this module.
std::string moduleFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path[0] != '/')
        return {};
    return path.substr(0, slash);
}

bool knownKind(const char* kind)
{
    for (const char* k : {"BORDER", "FRAME", "ICON", "BALLOON"})
        if (std::strcmp(kind, k) == 0)
            return true;
    return false;
}

}  // namespace

extern "C" ZIB_PLUGIN_EXPORT int LoadContentFromDB(const char* kind, const char* folder)
{
    if (!kind || !folder || !knownKind(kind))
        return -1;
    const std::string base = moduleFolder();
    if (base.empty())
        return -1;
    return zib::UnpackContentArchive(base + "/ContentData/" + kind + ".zip", folder);
}
