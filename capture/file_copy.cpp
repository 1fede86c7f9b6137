#include "capture/file_copy.h"

#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

constexpr qint64 kMailCopyDays = 7;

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
            *error = std::strerror(errno);
            return CopyResult::Failed;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *error = std::strerror(errno);
                return CopyResult::Failed;
            }
            done += w;
        }
        copied += n;
        if (progress && !progress(copied))
            return CopyResult::Cancelled;
    }
}

// A new file beside path, named after it (".name.XXXXXX.part"), created
// with the mode a new file of that name would get; its descriptor, or -1.
int createPartFile(const std::string& path, std::string* part)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%06x", unsigned(QRandomGenerator::global()->bounded(0x1000000)));
        *part = folder + "." + name + "." + tag + ".part";
        const int fd = ::open(part->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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

void removeOldMailCopies(const std::string& mailFolder)
{
    QDir dir(QString::fromStdString(mailFolder));
    const QDateTime limit = QDateTime::currentDateTime().addDays(-kMailCopyDays);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (fi.lastModified() < limit)
            QDir(fi.absoluteFilePath()).removeRecursively();
}

}  // namespace

CopyResult copyFileNoReplace(const std::string& src, const std::string& dst, std::string* error,
                             const CopyProgress& progress)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    struct stat st;
    if (::lstat(dst.c_str(), &st) == 0) {
        *error = std::strerror(EEXIST);
        return CopyResult::TargetExists;
    }
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = std::strerror(errno);
        return CopyResult::Failed;
    }
    // The copy is written beside the target under a name of its own and
    // takes the target's name only when it is whole: a copy that is stopped
    // or killed half way never stands under that name.
    std::string part;
    const int out = createPartFile(dst, &part);
    if (out < 0) {
        *error = std::strerror(errno);
        ::close(in);
        return CopyResult::Failed;
    }
    CopyResult result = copyData(in, out, error, progress);
    ::close(in);
    if (result == CopyResult::Copied && ::fsync(out) != 0) {
        *error = std::strerror(errno);
        result = CopyResult::Failed;
    }
    if (::close(out) != 0 && result == CopyResult::Copied) {
        *error = std::strerror(errno);
        result = CopyResult::Failed;
    }
    if (result == CopyResult::Copied) {
        const int err = renameNoReplace(part, dst);
        if (err != 0) {
            *error = std::strerror(err);
            result = err == EEXIST ? CopyResult::TargetExists : CopyResult::Failed;
        }
    }
    ::unlink(part.c_str());
    return result;
}

std::string makeMailCopy(const std::string& path, const std::string& mailFolder)
{
    if (!makePrivateDir(mailFolder))
        return {};
    removeOldMailCopies(mailFolder);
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

}  // namespace zib::capture
