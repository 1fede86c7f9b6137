// Copies of the strip's files: saved copies that never replace a file, and
// the private copies handed to the mail program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zib::capture {

enum class CopyResult { Copied, TargetExists, Failed, Cancelled };

// Told the bytes copied so far; answers false to stop the copy.
using CopyProgress = std::function<bool(int64_t done)>;

// Copies src to dst unless dst exists (then nothing is written).  The copy is
// written beside dst under a temporary name and renamed to dst when whole,
// so that a copy that fails, is stopped or is killed half way never leaves a
// partial dst behind.
CopyResult copyFileNoReplace(const std::string& src, const std::string& dst, std::string* error,
                             const CopyProgress& progress = {});

// Copies the file into a new private folder under mailFolder, keeping its
// name, and returns the copy's path ("" on failure).  Copies older than a
// week are removed from mailFolder on the way.
std::string makeMailCopy(const std::string& path, const std::string& mailFolder);

}  // namespace zib::capture
