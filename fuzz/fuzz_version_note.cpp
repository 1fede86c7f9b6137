// The version note reader on arbitrary bytes taken for an ELF file.
#include "updater/core/version_note.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zib::updater::VersionParts v{};
    zib::updater::FindVersionNote(data, size, v);
    return 0;
}
