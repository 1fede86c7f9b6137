// Per-user folders and private temporary files.
//
// The folder functions create the folder on demand and return its path, or
// "" when it cannot be made private to this user.
#pragma once

#include <string>
#include <utility>

namespace zib {

// $XDG_CONFIG_HOME/lbvideo (or ~/.config/lbvideo), created with mode 0700.
std::string userConfigDir();
// $XDG_DATA_HOME/lbvideo (or ~/.local/share/lbvideo), mode 0700.
std::string userDataDir();
// $XDG_RUNTIME_DIR/lbvideo, or a private folder under the cache, mode 0700.
std::string userRuntimeDir();
// A private temporary folder of this user for this program (mode 0700):
// $XDG_CACHE_HOME/lbvideo/tmp, created on demand.
std::string userTempDir();

// Creates the folder (and parents) with mode 0700; false on failure or when
// the path is not a folder owned by this user.
bool makePrivateDir(const std::string& path);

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
