// The version note that our build writes into our programs and libraries
// (cmake/ZibVersionNote.cmake): an ELF note of owner "LBVideo", type 1,
// whose 8 bytes are four 16-bit parts (major, minor, build, revision) in the
// file's byte order, in an allocated section of type SHT_NOTE
// (".note.lbvideo.version").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zib::updater {

using VersionParts = std::array<uint16_t, 4>;

// Reads `size` bytes at `offset` of the file into buf; false when they are
// not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buf, size_t size)>;

// Finds the note in an ELF file of fileSize bytes (32 or 64 bit, either byte
// order), through the section headers, else through the program headers.
// Every offset and size is checked against the file; false when there is no
// such note.
bool FindVersionNote(const ReadAt& read, uint64_t fileSize, VersionParts& out);

// The same on bytes in memory.
bool FindVersionNote(const uint8_t* data, size_t size, VersionParts& out);

// The note of the file at path; false when it cannot be read or has none.
bool ReadVersionNote(const std::string& path, VersionParts& out);
// The same for the file of that name in a folder held open (AT_FDCWD: name
// is a path).
bool ReadVersionNote(int folder, const std::string& name, VersionParts& out);

std::string VersionText(const VersionParts& v);

}  // namespace zib::updater
