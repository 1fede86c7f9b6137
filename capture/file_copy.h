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
// Told the path of a copy's part (see below) once it exists (made), before
// the first byte goes into it, and once it no longer does (it became the
// copy or went); on the thread that copies.
using PartNotice = std::function<void(const std::string& part, bool made)>;

// Copies src to dst unless dst exists (then nothing is written).  The copy is
// written beside dst under a temporary name, its part (".NAME.grabbet-TAG.part"
// with a random TAG of 16 hexadecimal digits), and renamed to dst when whole,
// so that a copy that fails, is stopped or is killed half way never leaves a
// partial dst behind.  A copy that is killed leaves its part: the notice is
// how the program names it in its strip record, to remove it at its next
// start.
CopyResult copyFileNoReplace(const std::string& src, const std::string& dst, std::string* error,
                             const CopyProgress& progress = {}, const PartNotice& notice = {});

// Copies the file into a new private folder under mailFolder, keeping its
// name, and returns the copy's path ("" on failure).
std::string makeMailCopy(const std::string& path, const std::string& mailFolder);
// Removes a mail copy and its folder (the mail could not be sent).
void removeMailCopy(const std::string& copy);

// Removes the part that a copy of an ended run left when it was cut off
// (the program was killed), as that run's strip record names it: only when
// it is still named as copyFileNoReplace names its parts, this user's
// regular file with no other name, last written before `startedBefore`
// (when this run started) and held by no copy that runs.  Nothing else is
// touched; a file named like a part that no record names is the user's.
void removeLeftoverPart(const std::string& part, const struct timespec& startedBefore);
// At the start of a run: removes the mail copies made more than a day
// before `started` (the mail program has long read them), and the parts of
// copies cut off in the others (the folders are the program's own, made
// for one mail copy each); a folder left empty goes as well.
void removeLeftoverMailCopies(const std::string& mailFolder, const struct timespec& started);

}  // namespace zib::capture
