/*
 * Wraps an owned file descriptor in POSIX calls that retry on EINTR, for writing, reading, sizing,
 * truncating and preallocating a recording. close() runs from the destructor and marks the
 * descriptor closed first, so a later close() returns true without touching it.
 */
#include "capture/session/recording_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

RecordingFile::~RecordingFile() { close(); }

ssize_t RecordingFile::write(const void* data, size_t size)
{
    ssize_t w;
    do {
        w = ::write(fd_, data, size);
    } while (w < 0 && errno == EINTR);
    return w;
}

ssize_t RecordingFile::writeAt(const void* data, size_t size, int64_t offset)
{
    ssize_t w;
    do {
        w = ::pwrite(fd_, data, size, off_t(offset));
    } while (w < 0 && errno == EINTR);
    return w;
}

bool RecordingFile::writeAllAt(const void* data, size_t size, int64_t offset)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // pwrite may write less than asked, so the loop continues from where it stopped. A zero-byte
    // write sets ENOSPC, so callers see a disk-full error.
    while (size > 0) {
        const ssize_t w = writeAt(p, size, offset);
        if (w < 0)
            return false;
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        size -= size_t(w);
        offset += w;
    }
    return true;
}

int64_t RecordingFile::seek(int64_t offset, int whence) { return int64_t(::lseek(fd_, off_t(offset), whence)); }

int64_t RecordingFile::size() const
{
    struct stat st;
    // Also -1 for anything that is not a regular file, such as a pipe.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

ssize_t RecordingFile::readAt(void* data, size_t size, int64_t offset) const
{
    ssize_t r;
    do {
        r = ::pread(fd_, data, size, off_t(offset));
    } while (r < 0 && errno == EINTR);
    return r;
}

bool RecordingFile::truncate(int64_t size) { return ::ftruncate(fd_, off_t(size)) == 0; }

bool RecordingFile::reserve(int64_t offset, int64_t length)
{
    int r;
    do {
        // FALLOC_FL_KEEP_SIZE allocates the blocks without changing the file's size, so the space
        // is set aside while size() still gives the written length.
        r = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool RecordingFile::close()
{
    if (fd_ < 0)
        return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

}  // namespace zib::capture
