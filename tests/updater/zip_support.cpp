/*
 * Builds zip archives for the updater's tests with libzip. makeZip replaces any file at the path
 * and adds each entry either from its data or from zeroSource, a callback source that produces a
 * set number of zero bytes. Each entry is marked as a Unix regular file or symbolic link and can
 * be stored uncompressed. libzip writes everything at zip_close, so buffer-backed entries are read
 * only then.
 */
#include "tests/updater/zip_support.h"

#include <zip.h>

#include <cstring>
#include <sys/stat.h>

namespace zib::updater::test {

namespace {

// A source of `count` zero bytes, made as libzip reads it.
zip_int64_t zeroSource(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    // user is the heap counter made in makeZip; each read lowers it.
    auto* left = static_cast<uint64_t*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return 0;
    case ZIP_SOURCE_READ: {
        // Gives at most len bytes; once the counter is zero a read returns 0, which libzip takes
        // as the end of data.
        const zip_uint64_t n = len < *left ? len : *left;
        std::memset(data, 0, n);
        *left -= n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    // Only an initialised, empty stat is filled, so libzip learns the size by reading.
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return 0;
    case ZIP_SOURCE_FREE:
        // libzip sends FREE when it drops the source; this is where the counter is deleted.
        delete left;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the list of supported commands.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

}  // namespace

bool makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const ZipEntry& e : entries) {
        // zip_source_buffer with freep 0 reads e.data at zip_close, so entries must stay alive
        // until then.
        zip_source_t* src = e.zeros ? zip_source_function(z, zeroSource, new uint64_t(e.zeros))
                                    : zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        if (!src)
            return zip_discard(z), false;
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // On a failed add libzip does not take the source, so it is freed here.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        if (e.store)
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
        const mode_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        // The Unix mode goes in the upper 16 bits; a symbolic link gives 0120777 << 16.
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    return zip_close(z) == 0;
}

}  // namespace zib::updater::test
