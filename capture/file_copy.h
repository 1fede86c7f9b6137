// Copies of the strip's files: saved copies that never replace a file, and
// the private copies handed to the mail program.  A copy is written under a
// hidden name of its own beside its target; failures are told in the user's
// words, the system's own go to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <time.h>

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
// name, and returns the copy's path ("" on failure).
std::string makeMailCopy(const std::string& path, const std::string& mailFolder);
// Removes a mail copy and its folder (the mail could not be sent).
void removeMailCopy(const std::string& copy);

// Removes the partial copies that copies of an earlier run left in the
// folder when they were cut off (the program was killed): files named as
// copyFileNoReplace names its parts (a mark of the program's own and a
// random tag that no user's file has by chance), this user's regular files
// with no other name, last written before `startedBefore` (when this run
// started) and held by no copy that runs.  Nothing else is touched.
void removeLeftoverCopies(const std::string& folder, const struct timespec& startedBefore);
// At the start of a run: removes the mail copies made more than a day
// before `started` (the mail program has long read them), and the partial
// copies in the others; a folder left empty goes as well.
void removeLeftoverMailCopies(const std::string& mailFolder, const struct timespec& started);

}  // namespace zib::capture
