// A recording's file on a disk that runs out of room, for the capture tests:
// it writes through the descriptor it is given, as the program's own file
// does, and refuses what goes beyond the room.
#pragma once

#include "capture/session/recording_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <unistd.h>

namespace zib::capture::test {

// A file on a disk with room for `capacity` bytes: a write that would go
// beyond it writes what fits and then fails with ENOSPC.  Room taken ahead
// (reserve) counts as the file's own until the file is cut back; space freed
// by cutting the file back can be used again.  With `diskGone`, nothing at
// all is written after the first refusal; without `reservable`, the disk's
// file system cannot take room ahead.  fillUp() stands for another program
// that takes the rest of the disk while the recording runs.
class FullDiskFile : public RecordingFile {
public:
    FullDiskFile(int fd, int64_t capacity, bool diskGone = false, bool reservable = true)
        : RecordingFile(fd), capacity_(capacity), diskGone_(diskGone), reservable_(reservable)
    {
    }
    ssize_t write(const void* data, size_t size) override
    {
        const size_t n = room(seek(0, SEEK_CUR), size);
        return n ? RecordingFile::write(data, n) : refuse();
    }
    ssize_t writeAt(const void* data, size_t size, int64_t offset) override
    {
        const size_t n = room(offset, size);
        return n ? RecordingFile::writeAt(data, n, offset) : refuse();
    }
    bool reserve(int64_t offset, int64_t length) override
    {
        if (!reservable_) {
            errno = EOPNOTSUPP;
            return false;
        }
        if ((refused_ && diskGone_) || offset + length > std::max(held(), capacity_.load())) {
            refuse();
            return false;
        }
        reserved_ = std::max(reserved_.load(), offset + length);
        return true;
    }
    bool truncate(int64_t size) override
    {
        reserved_ = 0;
        return RecordingFile::truncate(size);
    }
    // From now on the file cannot grow beyond what it holds.
    void fillUp() { capacity_ = std::min(capacity_.load(), held()); }
    // The size of the file when the disk first refused it (-1: never).
    int64_t sizeWhenFull() const { return sizeWhenFull_.load(); }

private:
    // The room the file holds on the disk.
    int64_t held() const { return std::max(size(), reserved_.load()); }
    size_t room(int64_t at, size_t size) const
    {
        if (refused_ && diskGone_)
            return 0;
        return size_t(std::clamp<int64_t>(std::max(held(), capacity_.load()) - at, 0, int64_t(size)));
    }
    ssize_t refuse()
    {
        if (!refused_.exchange(true))
            sizeWhenFull_ = size();
        errno = ENOSPC;
        return -1;
    }
    std::atomic<int64_t> capacity_;
    std::atomic<int64_t> reserved_{0};
    bool diskGone_;
    bool reservable_;
    std::atomic<bool> refused_{false};
    std::atomic<int64_t> sizeWhenFull_{-1};
};

// A limit on the size of the files this process writes (RLIMIT_FSIZE) while
// it lives, with SIGXFSZ ignored: a write beyond it fails with EFBIG, as on a
// file system whose files cannot grow further.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace zib::capture::test
