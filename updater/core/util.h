// Plain routines of the updater: folders, the text splitter, the version of
// a program file, the product's program path and the running-program test.
// They keep no state.
#pragma once

#include "platform/folders.h"

#include <string>
#include <vector>

namespace zib::updater {

// Creates the folder with all missing parents (mode 0700 for new ones);
// false when it cannot be made or is not a folder.
bool EnsureDirectory(const std::string& path);

// The suite's shared folder, where the files of the suite that are not a
// product's main program live (the launcher among them), with a trailing
// "/": <user data folder>/shared/.  "" when it cannot be had (why says
// which folder and why).
std::string GetSystemDir(FolderRefusal* why = nullptr);

// The updater's working folder (made with mode 0700) with a trailing "/":
// <user cache folder>/tmp/tidewell/.  "" when it cannot be had.
std::string GetTempDir(FolderRefusal* why = nullptr);

// Where the updaters of this user hold their lock files, with a trailing
// "/": <home folder>/.local/share/lbvideo/, whatever the session's
// XDG_DATA_HOME says, so that updaters started with other environments
// meet there.  "" when it cannot be had.
std::string GetLockDir(FolderRefusal* why = nullptr);

// The part of text before the first delimiter (case-sensitive); text becomes
// what follows the delimiter.  Without the delimiter the whole text is the
// result and text becomes empty.
std::string SplitFirst(std::string& text, const std::string& delimiter);

// The version that our build writes into our programs and libraries, as
// four decimal numbers joined by dots, or "noversion".
std::string GetFileVersionString(const std::string& path);
// The same for the file of that name in a folder held open.
std::string GetFileVersionString(int folder, const std::string& name);

// The product's program path: in <user config folder>/products.ini, the
// section named by the key in upper case, the value named by the key as it
// is (both without regard to case).  The file is only read.  "" when it is
// missing or not an absolute path.  listedKey, when given, receives the
// key as products.ini spells it (the one product, whatever the letters it
// was asked for by), or "" when it is not listed.
std::string GetProductExePath(const std::string& key, const std::string& productsFile = {},
                              std::string* listedKey = nullptr);
// "" when the config folder cannot be had (why says why).
std::string ProductsFilePath(FolderRefusal* why = nullptr);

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
// Whether a regular file of that name lies in a folder held open.
bool FileExistsIn(int folder, const std::string& name);

// The hidden names of the updater's partial, staged and backup files beside
// a file: its folder, ".", its name, ".", 12 letters or digits, a suffix.
std::string HiddenSiblingPrefix(const std::string& file);
bool IsHiddenSibling(const std::string& path, const std::string& file, const std::string& suffix);

// Writes bytes to path through a private temporary file beside it, flushed
// to disk, and a rename; false (errno set) when it cannot.  With lockedFd
// the new file is locked (flock) before it takes the path, and stays open
// and locked: *lockedFd is its descriptor, for the caller to close.  The
// temporary file's name is a scratch name (IsScratchName, ".tmp").
bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* lockedFd = nullptr);
// The same for the file of that name in a folder held open.
bool WriteFileReplacingAt(int folder, const std::string& name, const std::string& bytes,
                          int* lockedFd = nullptr);

// A new, empty file of this user's (mode 0600) in a folder held open, open
// for reading and writing, without a name: nothing else reaches it, and it
// is gone when its last descriptor closes, however the program ends.  On a
// file system without such files it is made under a scratch name (stem, a
// dot, 12 letters or digits, suffix) that is removed at once.  -1 (errno
// set) when it cannot be made.
int OpenScratchFile(int folder, const std::string& stem, const std::string& suffix);
// Whether a name in a folder is one of the updater's scratch names: ".",
// a name without control characters, ".", 12 letters or digits, and the
// suffix.
bool IsScratchName(const std::string& name, const std::string& suffix);

// Opens the file at path (flags as for open(); O_NOFOLLOW and O_CLOEXEC are
// added, and mode 0600 for a file made) and locks it (flock, exclusive)
// without waiting.  When it returns Locked, path still names the file
// locked: a file removed or replaced between the open and the lock is
// opened again.
enum class FileLock {
    Locked,  // fd holds the lock
    Held,    // another open file holds it (or the path keeps changing)
    Failed,  // it cannot be opened (errno)
};
FileLock OpenLocked(const std::string& path, int flags, int& fd);
// The same for the file of that name in a folder held open.
FileLock OpenLocked(int folder, const std::string& name, int flags, int& fd);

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
