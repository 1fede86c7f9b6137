// The finishing of recordings that a kill or a full disk left unfinished, on
// files that may be damaged or planted: the input is written to a private
// file in memory, and the program's next start looks at it and finishes it
// as it finishes its own recordings, once on a disk with room and once on a
// disk that is full.  Whatever the bytes, the repair stays within the file
// and the room its index needs, and a file it calls finished is one that
// the next start sees as finished.
#include "capture/session/avi_repair.h"
#include "capture/session/recording_file.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace zib::capture;

namespace {

// The streams the repair reads at most, and the bytes of the standard index
// header it writes for each.
constexpr int64_t kMaxStreams = 100;
constexpr int64_t kIndexBytesPerStream = 32;

// The input's file: a private file in memory, written anew for every input.
int inputFile()
{
    static const int fd = [] {
        av_log_set_level(AV_LOG_QUIET);
        const int f = ::memfd_create("recording.avi", MFD_CLOEXEC);
        if (f < 0)
            std::abort();
        return f;
    }();
    return fd;
}

// The recording's file as the repair sees it, which checks every write:
// none starts beyond the file's end, and none reaches beyond `limit`.  On a
// full disk a write beyond the file's first size is refused, as the disk
// refuses it.
class WatchedFile : public RecordingFile {
public:
    WatchedFile(int fd, int64_t size, int64_t limit, bool full)
        : RecordingFile(fd), size_(size), limit_(limit), full_(full)
    {
    }
    ssize_t write(const void*, size_t) override
    {
        std::abort();  // the repair writes at places of its choosing only
    }
    ssize_t writeAt(const void* data, size_t size, int64_t offset) override
    {
        if (offset < 0 || offset > this->size() || offset + int64_t(size) > limit_)
            std::abort();
        if (full_ && offset + int64_t(size) > size_) {
            if (offset >= size_) {
                errno = ENOSPC;
                return -1;
            }
            size = size_t(size_ - offset);
        }
        return RecordingFile::writeAt(data, size, offset);
    }
    bool truncate(int64_t size) override
    {
        if (size < 0 || size > limit_)
            std::abort();
        return RecordingFile::truncate(size);
    }
    bool reserve(int64_t, int64_t) override
    {
        errno = full_ ? ENOSPC : EOPNOTSUPP;
        return false;
    }

private:
    int64_t size_, limit_;
    bool full_;
};

void repairOnce(const uint8_t* data, size_t size, bool fullDisk)
{
    const int fd = inputFile();
    if (::ftruncate(fd, 0) != 0 || (size && ::pwrite(fd, data, size, 0) != ssize_t(size)))
        std::abort();
    // The index of the part being finished goes after its last whole chunk:
    // an entry of at most 16 bytes for each chunk of at least 8, behind a
    // header for each stream.
    const int64_t limit = 3 * int64_t(size) + kIndexBytesPerStream * kMaxStreams + 8;
    WatchedFile file(::dup(fd), int64_t(size), limit, fullDisk);
    // The next start finishes only what is unfinished; the recorder
    // finishes its file whatever it holds.
    aviUnfinished(file);
    std::string error;
    AviRepairOutcome outcome;
    const bool repaired = repairAvi(file, &error, &outcome);
    if (outcome.pictures < 0 || !std::isfinite(outcome.droppedSeconds) || outcome.droppedSeconds < 0)
        std::abort();
    if (!repaired && error.empty())
        std::abort();  // a failure says why
    if (fullDisk && file.size() > int64_t(size))
        std::abort();
    if (repaired && aviUnfinished(file))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    repairOnce(data, size, false);
    repairOnce(data, size, true);
    return 0;
}
