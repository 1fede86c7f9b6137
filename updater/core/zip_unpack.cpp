/*
 * Unpacks the one file that a published zip archive is expected to carry into a new scratch file
 * in a folder held open. The archive is opened through a duplicate of the caller's descriptor and
 * its entry count is bounded. Every entry's name and type is checked, then the first entry's name,
 * encryption and declared size. That entry is streamed out in 64 KiB chunks, counting bytes
 * against both the declared size and maxBytes, and synced to disk. Each failure after the scratch
 * file is created closes its descriptor and returns -1 with a reason in why.
 */
#include "updater/core/zip_unpack.h"

#include "platform/folders.h"
#include "updater/core/util.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

namespace {

// Archives with more entries than this are refused before any entry is examined, which bounds the
// per-entry checks.
constexpr zip_int64_t kMaxEntries = 1000;

// zip_discard closes the archive without writing anything back, and with it the descriptor that
// zip_fdopen took over.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A name inside the archive that could not leave the folder it is unpacked
// into and is no link.
bool entryIsSafe(zip_t* z, zip_uint64_t index, const char* name, std::string& why)
{
    // A null or empty name is refused before it is copied into a std::string.
    if (!name || !*name) {
        why = "an entry has no name";
        return false;
    }
    const std::string n = name;
    // One leading '/' or '\\', any backslash anywhere, or any ':' refuses the name, so "C:x" and
    // "a\\b" both fail.
    if (n[0] == '/' || n[0] == '\\' || n.find('\\') != std::string::npos || n.find(':') != std::string::npos) {
        why = "an entry has an absolute or foreign path";
        return false;
    }
    // Only a whole "/"-separated part equal to ".." fails: "a/../b" is refused at its second part,
    // while "a..b" passes.
    for (std::string rest = n; !rest.empty();) {
        const std::string part = SplitFirst(rest, "/");
        if (part == "..") {
            why = "an entry leaves the folder it is unpacked into";
            return false;
        }
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Mode bits are looked at only when the attributes can be read and were written on Unix;
    // entries from other systems pass on their names alone.
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix st_mode, so attributes 0xA1FF0000 give mode 0xA1FF,
        // which is a link.
        const mode_t mode = mode_t(attributes >> 16);
        if (S_ISLNK(mode)) {
            why = "an entry is a link";
            return false;
        }
        // A mode with no type bits at all is accepted; any type other than regular file or folder
        // is refused.
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) {
            why = "an entry is not a plain file";
            return false;
        }
    }
    return true;
}

// Keeps the dot and takes only the last one: "Name.dll" gives ".dll", "a.tar.gz" gives ".gz", and
// "README" gives "".
std::string extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string withoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int ExtractArchive(int archiveFd, const std::string& archiveName, int folder, int64_t maxBytes, std::string& why)
{
    why.clear();
    // libzip takes the descriptor it is given and closes it.
    const int own = archiveFd >= 0 ? ::fcntl(archiveFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) {
        why = "the archive cannot be read";
        return -1;
    }
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> z(zip_fdopen(own, ZIP_CHECKCONS, &error));
    if (!z) {
        ::close(own);
        why = "the archive cannot be read";
        return -1;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 1 || count > kMaxEntries) {
        why = count < 1 ? "the archive is empty" : "the archive has too many entries";
        return -1;
    }
    // Every entry is checked, not only the one that is unpacked, so an archive with a single bad
    // entry is refused whole.
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!entryIsSafe(z.get(), zip_uint64_t(i), zip_get_name(z.get(), zip_uint64_t(i), 0), why))
            return -1;
    }

    zip_stat_t st;
    zip_stat_init(&st);
    // The name and size must both be marked valid, because both are used below.
    if (zip_stat_index(z.get(), 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
        why = "the archive's first entry cannot be read";
        return -1;
    }
    const std::string entry = st.name;
    // For archive "Player.zip" and entry "Player.dll", wanted is "Player" + ".dll" = "Player.dll".
    // An entry "sub/Player.dll" yields the same wanted name but differs from it, so an entry in a
    // subfolder never matches.
    const std::string wanted = withoutExtension(FileNameOf(archiveName)) + extension(entry);
    if (entry != wanted || !IsSafeFileName(entry)) {
        why = "the archive's first entry is not the expected file";
        return -1;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        why = "the archive's entry is encrypted";
        return -1;
    }
    if (st.size > zip_uint64_t(maxBytes)) {
        why = "the archive's entry is too large";
        return -1;
    }

    // Declared after z, so it is destroyed first: the entry is closed before the archive is
    // discarded.
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(z.get(), 0, 0));
    if (!in) {
        why = "the archive's entry cannot be read";
        return -1;
    }
    const int fd = OpenScratchFile(folder, entry, ".unpack");
    if (fd < 0) {
        why = std::string("cannot create a file in the download folder: ") + std::strerror(errno);
        return -1;
    }
    std::vector<char> buf(1 << 16);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buf.data(), buf.size());
        if (n < 0) {
            why = "the archive's data are damaged";
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += uint64_t(n);
        // The stream may not match its declared size; with st.size 100, a stream yielding 150
        // bytes stops at the chunk that passes 100.
        if (total > st.size || total > uint64_t(maxBytes)) {
            why = "the archive's entry is larger than it says";
            ok = false;
            break;
        }
        // Partial writes continue from where they stopped and EINTR is retried; a write of 0 bytes
        // is reported as ENOSPC.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                why = std::string("cannot write the unpacked file: ") + std::strerror(w < 0 ? errno : ENOSPC);
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    // A stream that ends before its declared size is refused as well, so the file holds exactly
    // st.size bytes.
    if (ok && total != st.size) {
        why = "the archive's entry is shorter than it says";
        ok = false;
    }
    // The data are forced to disk before the descriptor is handed over.
    if (ok && ::fsync(fd) != 0) {
        why = std::string("cannot write the unpacked file: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    // The descriptor's offset is at the end of the written data, so a reader must seek back to the
    // start first.
    return fd;
}

}  // namespace zib::updater
