#include "updater/core/install.h"

#include "platform/folders.h"
#include "updater/core/util.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

namespace {

std::string reason() { return std::strerror(errno); }

bool copyInto(int in, int out)
{
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// A new hard link to the target under a fresh hidden name beside it.
std::string linkBackup(const std::string& target)
{
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string base = FolderOf(target) + "." + FileNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = base + std::to_string(rng() % 1000000000ull) + ".bak";
        if (::link(target.c_str(), path.c_str()) == 0)
            return path;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void syncFolder(const std::string& file)
{
    const std::string dir = FolderOf(file);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Installer::~Installer() { discardStaged(); }

void Installer::discardStaged()
{
    for (Entry& e : entries_) {
        if (!e.staged.empty())
            ::unlink(e.staged.c_str());
        e.staged.clear();
    }
}

bool Installer::stage(size_t i)
{
    if (i >= items_.size())
        return false;
    const InstallItem& item = items_[i];
    Entry& e = entries_[i];
    const int in = ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat srcSt {};
    if (in < 0 || ::fstat(in, &srcSt) != 0 || !S_ISREG(srcSt.st_mode)) {
        error_ = "cannot read the downloaded file " + FileNameOf(item.source);
        if (in >= 0)
            ::close(in);
        return false;
    }
    mode_t mode = 0755;
    struct stat targetSt {};
    if (::stat(item.target.c_str(), &targetSt) == 0) {
        if (!S_ISREG(targetSt.st_mode)) {
            ::close(in);
            error_ = "cannot replace " + item.target + ": it is not a file";
            return false;
        }
        mode = targetSt.st_mode & 07777;
    }
    TempFileGuard staged(makePrivateTempFile(FolderOf(item.target), "." + FileNameOf(item.target) + ".", ".new"));
    const int out = staged.path().empty() ? -1 : ::open(staged.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        error_ = "cannot create a file beside " + item.target + ": " + reason();
        ::close(in);
        return false;
    }
    const bool ok = copyInto(in, out) && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    const std::string why = reason();
    ::close(in);
    if (::close(out) != 0 || !ok) {
        error_ = "cannot write a file beside " + item.target + ": " + why;
        return false;
    }
    if (!e.staged.empty())
        ::unlink(e.staged.c_str());
    e.staged = staged.release();
    return true;
}

bool Installer::commit()
{
    for (const Entry& e : entries_) {
        if (e.staged.empty()) {
            error_ = "not every file was made ready";
            discardStaged();
            return false;
        }
    }
    size_t failedAt = items_.size();
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& target = items_[i].target;
        Entry& e = entries_[i];
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            e.backup = linkBackup(target);
            if (e.backup.empty()) {
                error_ = "cannot keep a copy of " + target + ": " + reason();
                failedAt = i;
                break;
            }
        }
        if (beforeReplace && !beforeReplace(i)) {
            error_ = "cannot replace " + target + ": stopped";
            failedAt = i;
            break;
        }
        if (::rename(e.staged.c_str(), target.c_str()) != 0) {
            error_ = "cannot replace " + target + ": " + reason();
            failedAt = i;
            break;
        }
        e.staged.clear();
        e.replaced = true;
    }

    if (failedAt < items_.size()) {
        // Back to the old files, in reverse order.
        for (size_t k = items_.size(); k-- > 0;) {
            Entry& e = entries_[k];
            const std::string& target = items_[k].target;
            if (e.replaced) {
                if (!e.backup.empty())
                    ::rename(e.backup.c_str(), target.c_str());
                else
                    ::unlink(target.c_str());
                e.replaced = false;
            } else if (!e.backup.empty()) {
                ::unlink(e.backup.c_str());
            }
            e.backup.clear();
        }
        discardStaged();
        return false;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.backup.empty())
            ::unlink(e.backup.c_str());
        e.backup.clear();
        syncFolder(items_[i].target);
    }
    return true;
}

}  // namespace zib::updater
