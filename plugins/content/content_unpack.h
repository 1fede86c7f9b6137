// Unpacking of the content databases: one zip archive per content kind,
// whose entries are written as files into a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zib {

// Limits on what one archive may hold.
inline constexpr uint64_t kMaxContentEntryBytes = 64ull << 20;
inline constexpr uint64_t kMaxContentArchiveBytes = 256ull << 20;
inline constexpr int kMaxContentEntries = 4096;

// True for an entry name that is one plain file name: not empty, no "/" or
// "\", no leading ".", no control characters, at most 255 bytes.
bool IsPlainContentName(const std::string& name);

// Reads every entry of the zip archive in memory (or in the file) and hands
// its plain name and bytes to `sink`.  Entries whose names are not plain
// names are passed over; an entry or a total beyond the limits, or a damaged
// archive, stops the reading with false and *error set.
using ContentSink = std::function<bool(const std::string& name, const std::string& bytes)>;
bool ReadContentArchive(const void* data, size_t size, const ContentSink& sink, std::string* error = nullptr);
bool ReadContentArchiveFile(const std::string& path, const ContentSink& sink, std::string* error = nullptr);

// Writes the bytes as folder/name through a private temporary file and a
// rename, so that a reader never sees half a file.
bool WriteContentFile(const std::string& folder, const std::string& name, const std::string& bytes);

// Unpacks the archive into the folder (an existing absolute folder); the
// number of files written, or -1.
int UnpackContentArchive(const std::string& archivePath, const std::string& folder, std::string* error = nullptr);

}  // namespace zib
