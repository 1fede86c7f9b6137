// Update descriptions as the service sends them: read, checked for safe
// names, checksums and origin, and turned into the list of files to fetch;
// the version rule on every version found; and the signature check of the
// bytes against a fixed key.
#include "updater/core/signature.h"
#include "updater/core/update_ini.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace zib::updater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    UpdateIni ini;
    ini.setProductKey("Kinemark");
    ini.setProductProgram("/nonexistent/lbvideo/Kinemark");
    ini.setSystemDir("/nonexistent/lbvideo/shared/");
    ini.setDescriptionUrl("https://127.0.0.1:4443/update/qmUpdateInfo.ini");
    if (ini.LoadFromText(text)) {
        std::vector<UpdateFiles> list;
        ini.BuildUpdateList(list);
        for (const FileRecord& r : ini.records()) {
            UpdateIni::IsNewerVersionThan(r.version, "1.0.0.0");
            UpdateIni::IsNewerVersionThan("1.0.0.0", r.version);
        }
    }
    std::string why;
    VerifyDetached(text, text.substr(0, 100), "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=", why);
    return 0;
}
