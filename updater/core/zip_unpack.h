// Unpacking of a file published as a zip archive: the archive "Name.zip"
// holds the file as its first entry, under the archive's base name with the
// file's own extension ("Name.dll").  Only that entry is unpacked.
#pragma once

#include <cstdint>
#include <string>

namespace zib::updater {

// Unpacks the first entry of the archive into baseFolder (which ends in
// "/") as <archive base name><the entry's extension>, and returns that path.
// Returns "" and says why when the archive cannot be read, any entry's name
// is absolute, leaves its folder or is a link, the first entry is not a
// plain file with the expected name, it is encrypted, its size is above
// maxBytes (as declared, or as it comes out), or its data are damaged.  A
// failed unpacking leaves nothing behind.
std::string ExtractArchive(const std::string& archive, const std::string& baseFolder, int64_t maxBytes,
                           std::string& why);

}  // namespace zib::updater
