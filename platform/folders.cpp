/*
 * Finds and makes the user's own folders under the XDG base folders, and opens folders by walking
 * a path one part at a time from the root through descriptors it holds, following links by hand so
 * that every folder on the way can be checked. Each check that fails goes through refuse, which
 * fills the optional FolderRefusal and returns false. makePrivateDir works by name: it creates the
 * missing parents, then checks the folder. openPrivateDir and openPrivateDirIn check the folder
 * they actually opened and hand back a FolderHandle. makePrivateTempFile creates a new file by
 * exclusive create, and TempFileGuard unlinks a path when it goes out of scope unless the path was
 * released.
 */
#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <unistd.h>

namespace zib {

namespace {

constexpr const char* kAppFolder = "lbvideo";

}  // namespace

std::string userHomeDir()
{
    const char* h = std::getenv("HOME");
    // HOME is used only when it is absolute; otherwise the password database is asked, and when
    // neither gives an absolute path the result is empty.
    if (h && h[0] == '/')
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string xdgBase(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // For example, with XDG_CONFIG_HOME unset and HOME=/home/u, this gives /home/u/.config; an
    // empty result means no home folder was found.
    if (v && v[0] == '/')
        return v;
    const std::string home = userHomeDir();
    if (home.empty())
        return {};
    return home + "/" + fallback;
}

// Always returns false, so callers can write return refuse(...). Owner and mode stay 0 for
// refusals that have no stat behind them.
bool refuse(FolderRefusal* why, FolderRefusal::Reason reason, const std::string& path, int error = 0,
            unsigned owner = 0, unsigned mode = 0)
{
    if (why)
        *why = FolderRefusal{reason, path, error, owner, mode};
    return false;
}

std::string privateUnder(const std::string& base, const std::string& sub, FolderRefusal* why)
{
    // An empty base means no home folder was found. It is reported as CannotMake of "~/sub" with
    // ENOENT.
    if (base.empty()) {
        refuse(why, FolderRefusal::Reason::CannotMake, "~/" + sub, ENOENT);
        return {};
    }
    const std::string path = base + "/" + sub;
    return makePrivateDir(path, why) ? path : std::string();
}

// A link that may stand in a folder's place: this user's, or root's.
bool isTrustedLink(const struct stat& st) { return st.st_uid == ::getuid() || st.st_uid == 0; }

// The checks of the folder itself: this user's, and not one that every user
// may write into.
bool isOwnFolderStat(const struct stat& st, const std::string& path, FolderRefusal* why)
{
    if (!S_ISDIR(st.st_mode))
        return refuse(why, FolderRefusal::Reason::NotAFolder, path, 0, st.st_uid, st.st_mode);
    if (st.st_uid != ::getuid())
        return refuse(why, FolderRefusal::Reason::OtherOwner, path, 0, st.st_uid, st.st_mode);
    // Only the others-write bit is refused; a folder that its group may write into passes.
    if ((st.st_mode & S_IWOTH) != 0)
        return refuse(why, FolderRefusal::Reason::OthersMayWrite, path, 0, st.st_uid, st.st_mode);
    // On success, *why is reset to a default-constructed FolderRefusal, so an earlier refusal does
    // not linger.
    if (why)
        *why = FolderRefusal{};
    return true;
}

// A folder of this user's own that not every user may write into, or a
// link of the user's (or root's) to one (a folder moved elsewhere).  Its
// mode is the user's: a folder that exists is never made stricter or looser
// here.
bool isOwnFolder(const std::string& path, FolderRefusal* why)
{
    struct stat st;
    // lstat sees a link as a link instead of following it. A missing path is CannotMake with
    // lstat's errno.
    if (::lstat(path.c_str(), &st) != 0)
        return refuse(why, FolderRefusal::Reason::CannotMake, path, errno);
    if (!S_ISLNK(st.st_mode))
        return isOwnFolderStat(st, path, why);
    if (!isTrustedLink(st))
        return refuse(why, FolderRefusal::Reason::OtherOwner, path, 0, st.st_uid, st.st_mode);
    struct stat target;
    char real[PATH_MAX];
    // stat follows the whole chain of links. realpath gives the resolved folder, so the checks and
    // any refusal name the folder itself rather than the link.
    if (::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode) || !::realpath(path.c_str(), real))
        return refuse(why, FolderRefusal::Reason::NotAFolder, path, 0, st.st_uid, st.st_mode);
    return isOwnFolderStat(target, real, why);
}

std::string randomName(size_t n)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // thread_local gives each thread its own generator, seeded once, so no lock is needed.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    // kChars holds 62 letters and digits plus the terminating NUL, so the inclusive range 0..61
    // never picks the NUL.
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
    // The mask keeps the permission bits together with the setuid, setgid and sticky bits: a mode
    // of 041777 prints as "1777".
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
    // Reached only for a value outside the enum.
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
    // The runtime base must itself pass makePrivateDir, which also creates it when missing. Its
    // refusal and that of the folder inside it are not reported, because the cache fallback
    // follows.
    if (rt && rt[0] == '/' && makePrivateDir(rt)) {
        const std::string path = privateUnder(rt, kAppFolder, nullptr);
        if (!path.empty())
            return path;
    }
    const std::string cache = privateUnder(xdgBase("XDG_CACHE_HOME", ".cache"), kAppFolder, why);
    // Both fallback steps report into why, so the later refusal replaces the earlier one.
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
    // Whether the folder was just made or already existed, it must still pass isOwnFolder; its
    // parents are not checked.
    return isOwnFolder(path, why);
}

FolderHandle::~FolderHandle()
{
    // A descriptor of -1 marks an empty or moved-from handle.
    if (fd_ >= 0)
        ::close(fd_);
}

// exchange leaves other at -1, so only this handle closes the descriptor.
FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    // Without this guard, a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool FolderHandle::isAt(const std::string& path) const
{
    struct stat held, named;
    // Compares device and inode, which tells whether the held folder is still the one the path
    // names now, for example after a rename. It is false for an empty handle or a path that cannot
    // be stat'ed.
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

namespace {

// The parts of a path, in order ("" and "." left out).
void pushParts(std::vector<std::string>& rest, const std::string& path)
{
    // rest is walked from its back: the path's parts go on in reverse.
    std::vector<std::string> parts;
    // Using <= lets the last part end at the string's end. "/a/./b/" gives a and b; "" and "." are
    // dropped, while ".." is kept for the walk.
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        at = slash + 1;
    }
    // Reversed so that back() is the next part. A link's target, pushed later, is walked before
    // the parts that followed the link.
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

std::string joined(const std::string& folder, const std::string& name)
{
    // Avoids "//name" when the folder is the root.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Every folder held on the way from the root, closed when the walk ends.
class Walk {
public:
    ~Walk()
    {
        for (const Level& l : levels_)
            ::close(l.fd);
    }
    // Assumes at least one level; openPrivateDir pushes the root before any use.
    int fd() const { return levels_.back().fd; }
    const std::string& path() const { return levels_.back().path; }
    void push(int fd, std::string path) { levels_.push_back({fd, std::move(path)}); }
    // ".." goes back to the folder before (the root's is the root).
    void up()
    {
        // The root level is never popped, so ".." at the root stays at the root.
        if (levels_.size() > 1) {
            ::close(levels_.back().fd);
            levels_.pop_back();
        }
    }
    void toRoot()
    {
        while (levels_.size() > 1)
            up();
    }
    int release()
    {
        // The deepest descriptor goes to the caller and is popped, so the destructor closes only
        // the other levels.
        const int fd = levels_.back().fd;
        levels_.pop_back();
        return fd;
    }

private:
    struct Level {
        int fd;
        std::string path;
    };
    std::vector<Level> levels_;
};

// A folder on the way: this user's or root's (its owner may rename what
// lies in it), and one that no one else may write into, unless it is a
// sticky folder of root's.
bool mayPassThrough(const struct stat& st, const std::string& path, FolderRefusal* why)
{
    // In a sticky folder, only an entry's owner, the folder's owner or root may rename or delete
    // the entry, so a sticky root-owned folder that everyone may write into can still be passed.
    const bool stickyOfRoot = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
    if ((st.st_mode & S_IWOTH) != 0 && !stickyOfRoot)
        return refuse(why, FolderRefusal::Reason::OthersMayWrite, path, 0, st.st_uid, st.st_mode);
    if (st.st_uid != ::getuid() && st.st_uid != 0)
        return refuse(why, FolderRefusal::Reason::OtherOwner, path, 0, st.st_uid, st.st_mode);
    return true;
}

}  // namespace

FolderHandle openPrivateDir(const std::string& path, FolderRefusal* why)
{
    using Reason = FolderRefusal::Reason;
    // Only absolute paths are walked.
    if (path.empty() || path[0] != '/') {
        refuse(why, Reason::CannotMake, path, ENOENT);
        return {};
    }
    // Counted over the whole walk, including nested links: the 41st link fails with ELOOP.
    constexpr int kMaxLinks = 40;
    Walk walk;
    struct stat st;
    // O_PATH is enough to hold the root as the base for the *at calls.
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0 || ::fstat(root, &st) != 0) {
        refuse(why, Reason::CannotMake, "/", errno);
        if (root >= 0)
            ::close(root);
        return {};
    }
    walk.push(root, "/");
    if (!mayPassThrough(st, "/", why))
        return {};
    std::vector<std::string> rest;
    pushParts(rest, path);
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        if (part == "..") {
            // ".." pops the held folders instead of looking the name up, so it goes back along the
            // folders actually walked, the same way after a link.
            walk.up();
            continue;
        }
        const std::string here = joined(walk.path(), part);
        const bool last = rest.empty();
        // AT_SYMLINK_NOFOLLOW lets links be resolved here. A missing part is made 0700; EEXIST
        // from a concurrent maker is accepted, and the part is stat'ed again.
        if (::fstatat(walk.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || (::mkdirat(walk.fd(), part.c_str(), 0700) != 0 && errno != EEXIST) ||
                ::fstatat(walk.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                refuse(why, Reason::CannotMake, here, errno);
                return {};
            }
        }
        if (S_ISLNK(st.st_mode)) {
            // Another user may replace a link of theirs in a sticky folder.
            if (!isTrustedLink(st)) {
                refuse(why, Reason::OtherOwner, here, 0, st.st_uid, st.st_mode);
                if (why)
                    why->onTheWay = !last;
                return {};
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(walk.fd(), part.c_str(), target.data(), target.size());
            // A length that fills the buffer may be a truncated target, so it is refused.
            if (n <= 0 || size_t(n) >= target.size() || ++links > kMaxLinks) {
                refuse(why, Reason::CannotMake, here, n <= 0 ? errno : ELOOP);
                return {};
            }
            target.resize(size_t(n));
            // An absolute target restarts from the held root; a relative one goes on from the
            // folder holding the link.
            if (target[0] == '/')
                walk.toRoot();
            pushParts(rest, target);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            refuse(why, Reason::NotAFolder, here, 0, st.st_uid, st.st_mode);
            return {};
        }
        // The folder itself is opened for reading (its holder may sync it);
        // one on the way only to pass through (it may be one that this user
        // may enter but not read).
        int fd = ::openat(walk.fd(), part.c_str(), (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A final folder the user may enter but not read is still held, with O_PATH.
        if (fd < 0 && last && errno == EACCES)
            fd = ::openat(walk.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The checks below use fstat of the opened descriptor, so they apply to the folder
        // actually held.
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            refuse(why, Reason::CannotMake, here, errno);
            if (fd >= 0)
                ::close(fd);
            return {};
        }
        walk.push(fd, here);
        if (!mayPassThrough(st, here, why)) {
            // onTheWay tells a caller whether the refused folder was on the way or the target
            // itself.
            if (why)
                why->onTheWay = !last;
            return {};
        }
    }
    // The folder the walk ended in ("/" or one reached through "..", too).
    if (::fstat(walk.fd(), &st) != 0) {
        refuse(why, Reason::CannotMake, walk.path(), errno);
        return {};
    }
    // The end folder needs more than passing: it must be this user's, not root's.
    if (!isOwnFolderStat(st, walk.path(), why))
        return {};
    // The handle records the path as asked, not the path the links resolved to.
    return FolderHandle(walk.release(), path);
}

FolderHandle openPrivateDirIn(const FolderHandle& parent, const std::string& name, FolderRefusal* why)
{
    using Reason = FolderRefusal::Reason;
    const std::string path = joined(parent.path(), name);
    // name must be a single part, so the new folder lies directly in parent.
    if (!parent || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        refuse(why, Reason::CannotMake, path, ENOENT);
        return {};
    }
    struct stat st;
    if (::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || (::mkdirat(parent.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) ||
            ::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            refuse(why, Reason::CannotMake, path, errno);
            return {};
        }
    }
    if (S_ISLNK(st.st_mode)) {
        if (!isTrustedLink(st)) {
            refuse(why, Reason::OtherOwner, path, 0, st.st_uid, st.st_mode);
            return {};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(parent.fd(), name.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) {
            refuse(why, Reason::CannotMake, path, n <= 0 ? errno : ENAMETOOLONG);
            return {};
        }
        target.resize(size_t(n));
        // A relative target is joined to the parent's recorded path and walked again from the
        // root, not resolved through the parent's descriptor.
        const FolderHandle led = openPrivateDir(target[0] == '/' ? target : joined(parent.path(), target), why);
        // led closes its own descriptor at the end of scope, so a duplicate is kept, and it is
        // labelled with the link's path.
        const int fd = led ? ::fcntl(led.fd(), F_DUPFD_CLOEXEC, 0) : -1;
        if (led && fd < 0)
            refuse(why, Reason::CannotMake, path, errno);
        return fd >= 0 ? FolderHandle(fd, path) : FolderHandle();
    }
    if (!S_ISDIR(st.st_mode)) {
        refuse(why, Reason::NotAFolder, path, 0, st.st_uid, st.st_mode);
        return {};
    }
    int fd = ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(parent.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        refuse(why, Reason::CannotMake, path, errno);
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    FolderHandle held(fd, path);
    // The handle is built first so that its descriptor is closed when the check fails.
    return isOwnFolderStat(st, path, why) ? std::move(held) : FolderHandle();
}

std::string makePrivateTempFile(const std::string& dir, const std::string& prefix,
                                const std::string& suffix)
{
    if (dir.empty() || prefix.find('/') != std::string::npos || suffix.find('/') != std::string::npos)
        return {};
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = base + prefix + randomName(12) + suffix;
        // O_CREAT with O_EXCL fails if anything, a link included, already has the name, so the
        // file is always new, with mode 0600. It is closed at once, and the caller gets only the
        // path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a name clash ends at once; 100 clashes in a row also give an empty
        // path.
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
    // Resetting to the same path keeps the file.
    if (!path_.empty() && path_ != path)
        ::unlink(path_.c_str());
    path_ = std::move(path);
}

std::string TempFileGuard::release()
{
    std::string p = std::move(path_);
    // A moved-from string's contents are unspecified, so it is cleared so that the destructor
    // skips the unlink.
    path_.clear();
    return p;
}

}  // namespace zib
