// Plain routines of the updater: folders, the text splitter, the version of
// a program file, the product's program path and the running-program test.
// They keep no state.
#pragma once

#include <string>
#include <vector>

namespace zib::updater {

// Creates the folder with all missing parents (mode 0700 for new ones);
// false when it cannot be made or is not a folder.
bool EnsureDirectory(const std::string& path);

// The suite's shared folder, where the files of the suite that are not a
// product's main program live (the launcher among them), with a trailing
// "/": <user data folder>/shared/.  "" when it cannot be had.
std::string GetSystemDir();

// The updater's working folder (made with mode 0700) with a trailing "/":
// <user cache folder>/tmp/tidewell/.  "" when it cannot be had.
std::string GetTempDir();

// The part of text before the first delimiter (case-sensitive); text becomes
// what follows the delimiter.  Without the delimiter the whole text is the
// result and text becomes empty.
std::string SplitFirst(std::string& text, const std::string& delimiter);

// The version that our build writes into our programs and libraries, as
// four decimal numbers joined by dots, or "noversion".
std::string GetFileVersionString(const std::string& path);

// The product's program path: in <user config folder>/products.ini, the
// section named by the key in upper case, the value named by the key as it
// is.  The file is only read.  "" when it is missing or not an absolute path.
std::string GetProductExePath(const std::string& key, const std::string& productsFile = {});
std::string ProductsFilePath();

// This user's running processes whose program file is the given one
// (compared by the real path of the file; a program replaced since it was
// started still counts).
std::vector<long> FindProgramProcesses(const std::string& programPath);
bool IsProgramRunning(const std::string& programPath);

// The last part of a path.
std::string FileNameOf(const std::string& path);
// The folder of a path with a trailing "/" ("" for a bare name).
std::string FolderOf(const std::string& path);

// A name that may become a file name in one of our folders: 1 to 39
// bytes without a folder separator ("/" or "\"), NUL or other control
// character, not starting with "-" (it would read as an option) or "." (a
// hidden file, as our own partial, staged and backup files are; "." and
// ".." among them).  Blanks, "+" and the like are allowed.
bool IsSafeFileName(const std::string& name);

bool FileExists(const std::string& path);

// The hidden names of the updater's partial, staged and backup files beside
// a file: its folder, ".", its name, ".", 12 letters or digits, a suffix.
std::string HiddenSiblingPrefix(const std::string& file);
bool IsHiddenSibling(const std::string& path, const std::string& file, const std::string& suffix);

// Writes bytes to path through a private temporary file beside it, flushed
// to disk, and a rename; false (errno set) when it cannot.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

// Starts the program at an absolute path with its arguments (each one item,
// no shell) in the given working folder, without waiting.  Returns the
// process id, or -1.
long StartProgramIn(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingDir);

// Asks this user's processes to end (SIGTERM) and waits up to timeoutMs for
// them to be gone; true when they all ended.
bool EndProcesses(const std::vector<long>& pids, int timeoutMs);

// Whether the process runs with root rights (the updater refuses to).
bool RunningAsRoot();

}  // namespace zib::updater
