// Per-user folders and private temporary files.
//
// The folder functions create the folder on demand and return its path, or
// "" when it cannot be had as this user's own (and, when asked, why).  New
// folders are made private (mode 0700); a folder that exists keeps its mode.
#pragma once

#include <string>
#include <utility>

namespace zib {

// Why a folder was not taken as this user's own.
struct FolderRefusal {
    enum class Reason {
        None,
        CannotMake,      // it (or a missing parent) cannot be made: error
        NotAFolder,      // a file, a symbolic link or the like lies in its place
        OtherOwner,      // it belongs to another user: owner
        OthersMayWrite,  // every user may write into it: mode
    };
    Reason reason = Reason::None;
    std::string path;  // the folder refused, or the one that could not be made
    int error = 0;
    unsigned owner = 0;
    unsigned mode = 0;
    // The folder (or link) refused lies on the way to the one asked for.
    bool onTheWay = false;

    explicit operator bool() const { return reason != Reason::None; }
    // The folder and the reason, in English, for logs.
    std::string describe() const;
};

// $XDG_CONFIG_HOME/lbvideo (or ~/.config/lbvideo).
std::string userConfigDir(FolderRefusal* why = nullptr);
// $XDG_DATA_HOME/lbvideo (or ~/.local/share/lbvideo).
std::string userDataDir(FolderRefusal* why = nullptr);
// $XDG_RUNTIME_DIR/lbvideo when that folder is this user's own and no one
// else may write into it (as the session makes it), else a folder under the
// cache.
std::string userRuntimeDir(FolderRefusal* why = nullptr);
// A temporary folder of this user for this program:
// $XDG_CACHE_HOME/lbvideo/tmp.
std::string userTempDir(FolderRefusal* why = nullptr);

// This user's home folder ($HOME, else the password database's); "" when
// neither names an absolute path.
std::string userHomeDir();

// Creates the folder and its missing parents with mode 0700; false on
// failure, or when the path is not a folder owned by this user or is one
// that every user may write into; why says which.  A symbolic link of this
// user's (or root's) in its place is taken when the folder it leads to is
// one as said.  The mode of a folder that exists is left as it is.
bool makePrivateDir(const std::string& path, FolderRefusal* why = nullptr);

// A folder held open, through which what lies in it is reached (openat()
// and the other *at() calls): a folder renamed, or replaced by another or
// by a link, after it was opened changes nothing for its holder.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }
    // The path it was opened by.
    const std::string& path() const { return path_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Whether path names this folder (now).
    bool isAt(const std::string& path) const;

private:
    int fd_ = -1;
    std::string path_;
};

// Makes the folder as makePrivateDir does and opens it, checking every
// folder on the way from the root, each opened from the one before it
// without following a link (O_DIRECTORY | O_NOFOLLOW): a folder on the way
// that belongs to another user than this one or root, or that every user
// may write into, is refused (a sticky folder of root's, such as /tmp, is
// not: others cannot rename what lies in it), and so is anything but a
// folder.  A symbolic link, on the way or in the folder's own place, is
// followed only when it is this user's (or root's), by walking what it
// names the same way.  The folder itself must be this user's and not one
// that every user may write into.  An empty handle when it is refused (why
// names the folder as found on the way).
FolderHandle openPrivateDir(const std::string& path, FolderRefusal* why = nullptr);

// The folder of that name inside a folder held open, made (0700) when it
// is missing and checked as openPrivateDir checks its folder; reached
// through the folder held, whatever its path names meanwhile.  A link of
// this user's (or root's) in its place is followed as openPrivateDir
// follows one, by walking where it leads from the root (a relative one
// from the held folder's path).  The handle's path is the held folder's
// path and the name.
FolderHandle openPrivateDirIn(const FolderHandle& parent, const std::string& name, FolderRefusal* why = nullptr);

// A new, private (0600), uniquely named empty file in dir whose name starts
// with prefix and ends with suffix.  Returns the path, or "" on failure.
// The file is created with O_EXCL, so no other user or process can have
// placed it there first.
std::string makePrivateTempFile(const std::string& dir, const std::string& prefix,
                                const std::string& suffix);

// RAII: removes the file when it goes out of scope unless released.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path = {}) : path_(std::move(path)) {}
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    const std::string& path() const { return path_; }
    void reset(std::string path);
    std::string release();

private:
    std::string path_;
};

}  // namespace zib
