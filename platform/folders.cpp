#include "platform/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {

constexpr const char* kAppFolder = "lbvideo";

std::string homeDir()
{
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/')
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string xdgBase(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    if (v && v[0] == '/')
        return v;
    const std::string home = homeDir();
    if (home.empty())
        return {};
    return home + "/" + fallback;
}

bool refuse(FolderRefusal* why, FolderRefusal::Reason reason, const std::string& path, int error = 0,
            unsigned owner = 0, unsigned mode = 0)
{
    if (why)
        *why = FolderRefusal{reason, path, error, owner, mode};
    return false;
}

std::string privateUnder(const std::string& base, const std::string& sub, FolderRefusal* why)
{
    if (base.empty()) {
        refuse(why, FolderRefusal::Reason::CannotMake, "~/" + sub, ENOENT);
        return {};
    }
    const std::string path = base + "/" + sub;
    return makePrivateDir(path, why) ? path : std::string();
}

// A folder of this user's own (not a link to one) that not every user may
// write into.  Its mode is the user's: a folder that exists is never made
// stricter or looser here.
bool isOwnFolder(const std::string& path, FolderRefusal* why)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return refuse(why, FolderRefusal::Reason::CannotMake, path, errno);
    if (!S_ISDIR(st.st_mode))
        return refuse(why, FolderRefusal::Reason::NotAFolder, path, 0, st.st_uid, st.st_mode);
    if (st.st_uid != ::getuid())
        return refuse(why, FolderRefusal::Reason::OtherOwner, path, 0, st.st_uid, st.st_mode);
    if ((st.st_mode & S_IWOTH) != 0)
        return refuse(why, FolderRefusal::Reason::OthersMayWrite, path, 0, st.st_uid, st.st_mode);
    if (why)
        *why = FolderRefusal{};
    return true;
}

std::string randomName(size_t n)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += kChars[pick(rng)];
    return s;
}

}  // namespace

std::string FolderRefusal::describe() const
{
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", mode & 07777);
    switch (reason) {
    case Reason::None:
        return {};
    case Reason::CannotMake:
        return "cannot make the folder " + path + ": " + std::strerror(error);
    case Reason::NotAFolder:
        return path + " is not a folder (" +
               (S_ISLNK(mode) ? "a symbolic link" : S_ISREG(mode) ? "a file" : "a special file") + ")";
    case Reason::OtherOwner:
        return "the folder " + path + " belongs to another user (uid " + std::to_string(owner) + ")";
    case Reason::OthersMayWrite:
        return "every user may write into the folder " + path + " (mode " + octal + ")";
    }
    return {};
}

std::string userConfigDir(FolderRefusal* why)
{
    return privateUnder(xdgBase("XDG_CONFIG_HOME", ".config"), kAppFolder, why);
}

std::string userDataDir(FolderRefusal* why)
{
    return privateUnder(xdgBase("XDG_DATA_HOME", ".local/share"), kAppFolder, why);
}

std::string userRuntimeDir(FolderRefusal* why)
{
    // A runtime folder that others may change (or that is not this user's)
    // is passed over as a missing one is: what lies in it could be swapped.
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && rt[0] == '/' && makePrivateDir(rt)) {
        const std::string path = privateUnder(rt, kAppFolder, nullptr);
        if (!path.empty())
            return path;
    }
    const std::string cache = privateUnder(xdgBase("XDG_CACHE_HOME", ".cache"), kAppFolder, why);
    return cache.empty() ? cache : privateUnder(cache, "run", why);
}

std::string userTempDir(FolderRefusal* why)
{
    const std::string cache = privateUnder(xdgBase("XDG_CACHE_HOME", ".cache"), kAppFolder, why);
    return cache.empty() ? cache : privateUnder(cache, "tmp", why);
}

bool makePrivateDir(const std::string& path, FolderRefusal* why)
{
    if (path.empty())
        return refuse(why, FolderRefusal::Reason::CannotMake, path, ENOENT);
    // Create the missing parents first (0700 as well; existing ones are left
    // as they are).
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse(why, FolderRefusal::Reason::CannotMake, part, errno);
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(why, FolderRefusal::Reason::CannotMake, path, errno);
    return isOwnFolder(path, why);
}

std::string makePrivateTempFile(const std::string& dir, const std::string& prefix,
                                const std::string& suffix)
{
    if (dir.empty() || prefix.find('/') != std::string::npos || suffix.find('/') != std::string::npos)
        return {};
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = base + prefix + randomName(12) + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

TempFileGuard::~TempFileGuard()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void TempFileGuard::reset(std::string path)
{
    if (!path_.empty() && path_ != path)
        ::unlink(path_.c_str());
    path_ = std::move(path);
}

std::string TempFileGuard::release()
{
    std::string p = std::move(path_);
    path_.clear();
    return p;
}

}  // namespace zib
