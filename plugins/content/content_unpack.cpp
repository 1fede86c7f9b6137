/*
 * Unpacks a content zip archive into a folder. ReadContentArchiveFile loads the whole file into
 * memory, and ReadContentArchive opens that buffer with libzip. It checks each entry's name and
 * size against the limits and hands the bytes to a sink. UnpackContentArchive makes the sink
 * WriteContentFile, which stores each entry through a temporary file and a rename, and counts the
 * files. Failures stop the run and put their text into the optional error string.
 */
#include "plugins/content/content_unpack.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {

// The error pointer may be null; the text is then dropped.
void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

struct ZipCloser {
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Repeats the write until every byte is out, since write may take only part. EINTR is retried; a
// zero or failed write returns false.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string randomSuffix()
{
    // sizeof kChars counts the terminating NUL (36 + 1 = 37), so the pick runs 0..35 and never
    // yields the NUL.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += kChars[pick(rng)];
    return s;
}

}  // namespace

bool IsPlainContentName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.')
        return false;
    // Bytes from 0x80 up pass, so names in a multibyte code page stay allowed.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool ReadContentArchive(const void* data, size_t size, const ContentSink& sink, std::string* error)
{
    // The smallest zip archive is its 22-byte end record.
    if (!data || size < 22) {
        setError(error, "not a content archive");
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // With freep 0 the source reads the caller's buffer in place and never frees it, so data must
    // outlive the archive.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        setError(error, "cannot read the archive");
        return false;
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    if (!archive) {
        // On failure the source still belongs to the caller; on success the archive owns it and
        // frees it on close.
        zip_source_free(src);
        setError(error, std::string("not a content archive: ") + zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative count is libzip's error answer.
    if (count < 0 || count > kMaxContentEntries) {
        setError(error, "too many entries");
        return false;
    }
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            setError(error, "damaged entry");
            return false;
        }
        const std::string name = st.name;
        if (!IsPlainContentName(name))
            continue;  // folders and anything that is not one plain file name
        // Sizes are checked before any bytes are read. With a 64 MiB entry limit and 256 MiB in
        // total, five 60 MiB entries fail on the fifth: 240 + 60 = 300 > 256.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxContentEntryBytes ||
            total + st.size > kMaxContentArchiveBytes) {
            setError(error, "entry too large: " + name);
            return false;
        }
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            setError(error, "cannot open entry: " + name);
            return false;
        }
        // Read one byte more than declared to catch an entry that holds more.
        std::string bytes(size_t(st.size) + 1, '\0');
        size_t got = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                setError(error, "damaged entry: " + name);
                return false;
            }
            if (n == 0)
                break;
            got += size_t(n);
            if (got == bytes.size())
                break;
        }
        // The spare byte makes an entry longer than declared give size + 1 here, and a shorter one
        // give less. Either way it fails.
        if (got != st.size) {
            setError(error, "entry size does not match: " + name);
            return false;
        }
        bytes.resize(got);
        total += got;
        if (!sink(name, bytes)) {
            setError(error, "cannot write " + name);
            return false;
        }
    }
    return true;
}

bool ReadContentArchiveFile(const std::string& path, const ContentSink& sink, std::string* error)
{
    // O_NONBLOCK keeps the open of a FIFO from hanging; the S_ISREG check then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, "cannot open " + path);
        return false;
    }
    struct stat st;
    std::string bytes;
    // The size limit is checked before the buffer is allocated.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxContentArchiveBytes;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // A short read, as from a file that shrank, counts as failure.
        ok = got == bytes.size();
    }
    ::close(fd);
    if (!ok) {
        setError(error, "cannot read " + path);
        return false;
    }
    return ReadContentArchive(bytes.data(), bytes.size(), sink, error);
}

bool WriteContentFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    if (!IsPlainContentName(name))
        return false;
    const std::string target = folder + "/" + name;
    std::string temp;
    int fd = -1;
    // Up to 20 random names are tried. O_EXCL fails with EEXIST on a clash, and any other error
    // gives up at once. O_NOFOLLOW refuses a symbolic link at the temporary path.
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        temp = folder + "/.unpack-" + randomSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    // The close result counts too, since a write error can show only there. The rename replaces an
    // existing target in one step.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int UnpackContentArchive(const std::string& archivePath, const std::string& folder, std::string* error)
{
    struct stat st;
    // Only an existing absolute folder is accepted.
    if (folder.empty() || folder[0] != '/' || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, "no such folder: " + folder);
        return -1;
    }
    int written = 0;
    const bool ok = ReadContentArchiveFile(
        archivePath,
        [&](const std::string& name, const std::string& bytes) {
            if (!WriteContentFile(folder, name, bytes))
                return false;
            ++written;
            return true;
        },
        error);
    return ok ? written : -1;
}

}  // namespace zib
