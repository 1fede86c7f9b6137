#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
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

std::string privateUnder(const std::string& base, const std::string& sub)
{
    if (base.empty())
        return {};
    const std::string path = base + "/" + sub;
    return makePrivateDir(path) ? path : std::string();
}

// A folder of this user's own (not a link to one) that not every user may
// write into.  Its mode is the user's: a folder that exists is never made
// stricter or looser here.
bool isOwnFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & S_IWOTH) == 0;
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

std::string userConfigDir() { return privateUnder(xdgBase("XDG_CONFIG_HOME", ".config"), kAppFolder); }

std::string userDataDir() { return privateUnder(xdgBase("XDG_DATA_HOME", ".local/share"), kAppFolder); }

std::string userRuntimeDir()
{
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && rt[0] == '/') {
        const std::string path = privateUnder(rt, kAppFolder);
        if (!path.empty())
            return path;
    }
    const std::string cache = privateUnder(xdgBase("XDG_CACHE_HOME", ".cache"), kAppFolder);
    return cache.empty() ? cache : privateUnder(cache, "run");
}

std::string userTempDir()
{
    const std::string cache = privateUnder(xdgBase("XDG_CACHE_HOME", ".cache"), kAppFolder);
    return cache.empty() ? cache : privateUnder(cache, "tmp");
}

bool makePrivateDir(const std::string& path)
{
    if (path.empty())
        return false;
    // Create the missing parents first (0700 as well; existing ones are left
    // as they are).
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path);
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
