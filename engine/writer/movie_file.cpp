/*
 * Makes the temporary file a movie is written to and later moves it onto its target. create()
 * first removes stale hidden files beside the target. It then tries an unnamed O_TMPFILE file in
 * the target's folder and otherwise makes a hidden, locked, randomly named file. commit() links or
 * renames that file over the target, and discard() or the destructor removes a file that was not
 * committed. failWith() keeps the errno of each failure for the caller.
 */
#include "engine/writer/movie_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {

// The system's reason, as a clause: "permission denied".
std::string reason(int err)
{
    std::string r = std::strerror(err);
    // Only a leading capital not followed by another capital is lowered, so "Permission denied"
    // becomes "permission denied" while a leading acronym keeps its case.
    if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z' && !(r.size() > 1 && r[1] >= 'A' && r[1] <= 'Z'))
        r[0] = char(r[0] - 'A' + 'a');
    return r;
}

bool fail(std::string* error, const std::string& text, int err)
{
    if (error)
        *error = text + ": " + reason(err);
    return false;
}

struct Split {
    std::string dir;   // "." when the target has no folder
    std::string leaf;
};

Split split(const std::string& target)
{
    const std::filesystem::path p(target);
    Split s;
    // A bare name such as "movie.wmv" gets "." as its folder, so every path built from dir stays
    // relative to the working folder.
    s.dir = p.has_parent_path() ? p.parent_path().string() : std::string(1, '.');
    s.leaf = p.filename().string();
    return s;
}

// ".<leaf>.XXXXXX<ext>" with a random middle.
std::string hiddenName(const Split& s, const std::string& extension)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 rng{std::random_device{}()};
    // sizeof kChars counts the terminating zero, so the upper bound is size minus two, the index
    // of the last usable character.
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
    std::string middle;
    for (int i = 0; i < 6; ++i)
        middle += kChars[pick(rng)];
    return s.dir + "/." + s.leaf + "." + middle + extension;
}

}  // namespace

unsigned MovieFile::currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The Umask line holds the mask in octal after its six-character key. Without such a line,
        // 022 is returned.
        if (line.rfind("Umask:", 0) == 0)
            return unsigned(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
    }
    return 022;
}

MovieFile::~MovieFile()
{
    if (!committed_)
        discard();
}

void MovieFile::removeStaleBeside() const
{
    const Split s = split(target_);
    const std::string prefix = "." + s.leaf + ".";
    DIR* d = ::opendir(s.dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Only names of exactly the pattern's length, starting with the prefix and ending with the
        // extension, are candidates, with six characters between them.
        if (name.size() != prefix.size() + 6 + extension_.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - extension_.size(), extension_.size(), extension_) != 0)
            continue;
        stale.push_back(s.dir + "/" + name);
    }
    ::closedir(d);
    for (const std::string& path : stale) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Ours, a plain file, and held by no running production.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            // The name is unlinked only if it still refers to the file that was opened and locked,
            // so a file put under that name meanwhile is kept.
            if (::lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
                ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

bool MovieFile::failWith(std::string* error, const std::string& text, int err)
{
    systemError_ = err;
    return fail(error, text, err);
}

bool MovieFile::create(const std::string& target, const std::string& extension, std::string* error)
{
    discard();
    committed_ = false;
    systemError_ = 0;
    target_ = target;
    extension_ = extension;
    const std::string beside = "cannot create a file beside " + target;
    if (target.empty())
        return failWith(error, beside, ENOENT);
    const Split s = split(target);
    // Left-overs are cleared before this run's own file exists, so that file cannot be taken for
    // one of them.
    removeStaleBeside();

    if (allowUnnamed_) {
        // File systems without O_TMPFILE answer EOPNOTSUPP, EISDIR or EINVAL, which fall through
        // to a named file. Any other errno fails the create.
        const int fd = ::open(s.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            struct stat st {};
            if (::stat(proc.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                // Locked, so that its name while it is linked in is not
                // taken for a left-over.
                ::flock(fd, LOCK_EX | LOCK_NB);
                fd_ = fd;
                kind_ = Kind::Unnamed;
                // The /proc/self/fd path lets the encoder open the unnamed file by name, and
                // commit() links it in from that same path.
                writePath_ = proc;
                return true;
            }
            ::close(fd);  // no /proc: a named file instead
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return failWith(error, beside, errno);
        }
    }

    // A hidden named file, locked while this run holds it.
    const mode_t mode = mode_t(0666u & ~currentUmask());
    // Each attempt draws a new random name. A clash, or a name taken over after the create, tries
    // again, and after 100 attempts the create fails with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = hiddenName(s, extension);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failWith(error, beside, errno);
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        ::fchmod(fd, mode);  // what the umask gives, also under a default ACL's mask
        // Another run's clean-up may have taken the name between the create
        // and the lock: then it is not ours any more.
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
            mine.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        kind_ = Kind::Hidden;
        hiddenPath_ = path;
        writePath_ = path;
        return true;
    }
    return failWith(error, beside, EEXIST);
}

bool MovieFile::commit(std::string* error)
{
    // A file that was never created, or one already committed, cannot be committed.
    if (fd_ < 0 || committed_)
        return failWith(error, "cannot put the movie at " + target_, EBADF);
    const std::string put = "cannot put the movie at " + target_;
    if (kind_ == Kind::Unnamed) {
        // Linked in under a hidden name, then renamed over the target: the
        // target is never missing or half written.
        const Split s = split(target_);
        std::string linked;
        for (int attempt = 0; attempt < 100 && linked.empty(); ++attempt) {
            const std::string name = hiddenName(s, extension_);
            // AT_SYMLINK_FOLLOW makes linkat follow the /proc/self/fd link to the open file
            // itself, giving the unnamed file a hidden name in the target's folder.
            if (::linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                linked = name;
            else if (errno != EEXIST)
                return failWith(error, put, errno);
        }
        if (linked.empty())
            return failWith(error, put, EEXIST);
        if (::rename(linked.c_str(), target_.c_str()) != 0) {
            // errno is saved before unlink can change it. The hidden name is removed so no extra
            // link to the movie stays behind.
            const int err = errno;
            ::unlink(linked.c_str());
            return failWith(error, put, err);
        }
    } else if (::rename(hiddenPath_.c_str(), target_.c_str()) != 0) {
        return failWith(error, put, errno);
    }
    // With committed_ set, the destructor no longer discards. writePath_ keeps its value.
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
    hiddenPath_.clear();
    return true;
}

void MovieFile::discard()
{
    if (fd_ < 0)
        return;
    // An unnamed file has no name to remove: closing its descriptor is all that is done.
    if (kind_ == Kind::Hidden && !hiddenPath_.empty())
        ::unlink(hiddenPath_.c_str());
    ::close(fd_);
    fd_ = -1;
    hiddenPath_.clear();
    writePath_.clear();
}

}  // namespace zib
