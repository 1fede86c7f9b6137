// Zip archives made for the updater's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zib::updater::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool symlink = false;   // a Unix symbolic link to data
    bool store = false;     // not compressed
    uint64_t zeros = 0;     // instead of data: this many zero bytes
};

// Writes the archive; false on failure.
bool makeZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace zib::updater::test
