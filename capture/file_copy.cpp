#include "capture/file_copy.h"

#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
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
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = std::strerror(errno);
        return CopyResult::Failed;
    }
    const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        *error = std::strerror(err);
        return err == EEXIST ? CopyResult::TargetExists : CopyResult::Failed;
    }
    CopyResult result = copyData(in, out, error, progress);
    ::close(in);
    if (::close(out) != 0 && result == CopyResult::Copied) {
        *error = std::strerror(errno);
        result = CopyResult::Failed;
    }
    if (result != CopyResult::Copied)
        ::unlink(dst.c_str());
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
