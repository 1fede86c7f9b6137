#include "capture/file_copy.h"

#include "capture/session/error_text.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

// A mail program has read its attachment long before this.
constexpr qint64 kMailCopyDays = 1;

// The user reads why a copy failed; the log says what and the system's words.
std::string failure(int err, const std::string& what) { return systemFailure(err, "save: " + what); }

CopyResult copyData(int in, int out, std::string* error, const CopyProgress& progress)
{
    char buf[1 << 16];
    int64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            return CopyResult::Copied;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = failure(errno, "cannot read the file to copy");
            return CopyResult::Failed;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *error = failure(errno, "cannot write the copy");
                return CopyResult::Failed;
            }
            done += w;
        }
        copied += n;
        if (progress && !progress(copied))
            return CopyResult::Cancelled;
    }
}

// A part's name: the target's name hidden, then a mark of the program's own
// and a random tag, so that no file of the user's is ever taken for one.
constexpr char kPartMark[] = ".grabbet-";
constexpr char kPartSuffix[] = ".part";
constexpr size_t kTagLength = 16;

// A new file beside path, named after it (".name.grabbet-TAG.part"),
// created with the mode a new file of that name would get and locked
// (flock) while the copy runs; its descriptor, or -1.
int createPartFile(const std::string& path, std::string* part)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[kTagLength + 1];
        std::snprintf(tag, sizeof tag, "%016llx",
                      static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
        *part = folder + "." + name + kPartMark + tag + kPartSuffix;
        const int fd = ::open(part->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the name is one that createPartFile gives.
bool namedAsPart(const std::string& name)
{
    constexpr size_t mark = sizeof kPartMark - 1, suffix = sizeof kPartSuffix - 1;
    // "." + at least one character + mark + tag + ".part"
    if (name.size() < 1 + 1 + mark + kTagLength + suffix || name[0] != '.' ||
        name.compare(name.size() - suffix, suffix, kPartSuffix) != 0)
        return false;
    const size_t tag = name.size() - suffix - kTagLength;
    if (name.compare(tag - mark, mark, kPartMark) != 0)
        return false;
    for (size_t i = tag; i < tag + kTagLength; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f'))
            return false;
    return true;
}

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Gives from the name to; never replaces an existing file.  0 or the error.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a second link, which fails
    // as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor links: a plain rename when the name is free.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Removes the file of the folder when it is a part that a copy cut off
// left: named as a part, this user's regular file with no other name, last
// written before startedBefore, held by no copy that runs, and still the
// file that was looked at.
void removeIfLeftoverPart(int dfd, const char* name, const struct timespec& startedBefore)
{
    if (!namedAsPart(name))
        return;
    // Opened without following a link or waiting on anything that is no
    // file; a copy that runs holds its part's lock.
    const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st, named;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        before(st.st_mtim, startedBefore) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev)
        ::unlinkat(dfd, name, 0);
    ::close(fd);
}

// The parts in a folder of the program's own (a mail copy's).
void removeLeftoverParts(const std::string& folder, const struct timespec& startedBefore)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir))
        removeIfLeftoverPart(::dirfd(dir), e->d_name, startedBefore);
    ::closedir(dir);
}

}  // namespace

void removeLeftoverPart(const std::string& part, const struct timespec& startedBefore)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos || slash + 1 == part.size())
        return;
    const std::string folder = slash == 0 ? "/" : part.substr(0, slash);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    removeIfLeftoverPart(dfd, part.c_str() + slash + 1, startedBefore);
    ::close(dfd);
}

CopyResult copyFileNoReplace(const std::string& src, const std::string& dst, std::string* error,
                             const CopyProgress& progress, const PartNotice& notice)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    struct stat st;
    if (::lstat(dst.c_str(), &st) == 0) {
        *error = systemErrorText(EEXIST);
        return CopyResult::TargetExists;
    }
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = failure(errno, "cannot open " + src);
        return CopyResult::Failed;
    }
    // The copy is written beside the target under a name of its own and
    // takes the target's name only when it is whole: a copy that is stopped
    // or killed half way never stands under that name.
    std::string part;
    const int out = createPartFile(dst, &part);
    if (out < 0) {
        *error = failure(errno, "cannot create a copy beside " + dst);
        ::close(in);
        return CopyResult::Failed;
    }
    // The part stays locked until it has its name or is gone.
    const int hold = ::dup(out);
    if (notice)
        notice(part, true);
    CopyResult result = copyData(in, out, error, progress);
    ::close(in);
    if (result == CopyResult::Copied && ::fsync(out) != 0) {
        *error = failure(errno, "cannot write " + part);
        result = CopyResult::Failed;
    }
    if (::close(out) != 0 && result == CopyResult::Copied) {
        *error = failure(errno, "cannot write " + part);
        result = CopyResult::Failed;
    }
    if (result == CopyResult::Copied) {
        const int err = renameNoReplace(part, dst);
        if (err != 0) {
            *error = failure(err, "cannot name the copy " + dst);
            result = err == EEXIST ? CopyResult::TargetExists : CopyResult::Failed;
        }
    }
    ::unlink(part.c_str());
    if (notice)
        notice(part, false);
    if (hold >= 0)
        ::close(hold);
    return result;
}

std::string makeMailCopy(const std::string& path, const std::string& mailFolder)
{
    if (!makePrivateDir(mailFolder))
        return {};
    std::string templ = mailFolder + "/XXXXXX";
    if (!::mkdtemp(templ.data()))
        return {};
    const size_t slash = path.rfind('/');
    const std::string copy = templ + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    std::string error;
    if (copyFileNoReplace(path, copy, &error) != CopyResult::Copied) {
        ::rmdir(templ.c_str());
        return {};
    }
    return copy;
}

void removeLeftoverMailCopies(const std::string& mailFolder, const struct timespec& started)
{
    const QDateTime limit = QDateTime::fromSecsSinceEpoch(started.tv_sec).addDays(-kMailCopyDays);
    QDir dir(QString::fromStdString(mailFolder));
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (fi.lastModified() < limit) {
            QDir(fi.absoluteFilePath()).removeRecursively();
            continue;
        }
        const std::string sub = fi.absoluteFilePath().toStdString();
        removeLeftoverParts(sub, started);
        ::rmdir(sub.c_str());  // only when it is empty
    }
}

void removeMailCopy(const std::string& copy)
{
    ::unlink(copy.c_str());
    const size_t slash = copy.rfind('/');
    if (slash != std::string::npos)
        ::rmdir(copy.substr(0, slash).c_str());
}

}  // namespace zib::capture
