// RecordingFile: the file a recording is written to, through a descriptor
// the recording owns.  Writing is virtual so that tests can put in a file on
// a disk that runs out of room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace zib::capture {

class RecordingFile {
public:
    explicit RecordingFile(int fd) : fd_(fd) {}
    virtual ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // write(2) at the current position and pwrite(2) at an offset: the count
    // written, or -1 with errno.
    virtual ssize_t write(const void* data, size_t size);
    virtual ssize_t writeAt(const void* data, size_t size, int64_t offset);

    // Writes all of it at the offset; false with errno when any part is
    // refused.
    bool writeAllAt(const void* data, size_t size, int64_t offset);
    // lseek(2): the new position or -1.
    int64_t seek(int64_t offset, int whence);
    // The size of a regular file; -1 for anything else.
    int64_t size() const;
    // Reads up to size bytes at the offset; the count read or -1.
    ssize_t readAt(void* data, size_t size, int64_t offset) const;
    virtual bool truncate(int64_t size);
    // Takes room on the disk for the bytes from offset on without changing
    // the file's size (fallocate(2) with FALLOC_FL_KEEP_SIZE), so that
    // writing there later cannot fail for want of room; cutting the file
    // back gives the room beyond its end back.  False with errno
    // (EOPNOTSUPP where the file system cannot do it).
    virtual bool reserve(int64_t offset, int64_t length);
    // Closes the descriptor; false with errno when closing reports an error.
    bool close();
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace zib::capture
