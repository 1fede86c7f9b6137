// Unpacking of a file published as a zip archive: the archive "Name.zip"
// holds the file as its first entry, under the archive's base name with the
// file's own extension ("Name.dll").  Only that entry is unpacked.
#pragma once

#include <cstdint>
#include <string>

namespace zib::updater {

// Unpacks the first entry of the archive held open by archiveFd (read from
// its start; the descriptor stays the caller's, its offset is moved) and
// named archiveName ("Name.zip") into a new file without a name in the
// folder held open (OpenScratchFile), and returns that file's descriptor,
// open for reading and writing, for the caller to close.  Returns -1 and
// says why when the archive cannot be read, any entry's name is absolute,
// leaves its folder or is a link, the first entry is not a plain file
// named <archive base name><the entry's extension>, it is encrypted, its
// size is above maxBytes (as declared, or as it comes out), or its data
// are damaged.  A failed unpacking leaves nothing behind.
int ExtractArchive(int archiveFd, const std::string& archiveName, int folder, int64_t maxBytes, std::string& why);

}  // namespace zib::updater
