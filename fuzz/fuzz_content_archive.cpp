// The reader of the content databases' archives: any bytes are refused or
// read within the limits, never written outside the names it accepts.
#include "plugins/content/content_unpack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t total = 0;
    zib::ReadContentArchive(data, size, [&](const std::string& name, const std::string& bytes) {
        if (!zib::IsPlainContentName(name) || bytes.size() > zib::kMaxContentEntryBytes)
            std::abort();
        total += bytes.size();
        if (total > zib::kMaxContentArchiveBytes)
            std::abort();
        return true;
    });
    return 0;
}
