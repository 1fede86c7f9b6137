// The pictures of the updater's window, painted at build time by
// tools/tidewell_skin and embedded in the program.
#pragma once

#include <QImage>

namespace zib {

// A picture by name ("back", "sb_up", "tree_file", ...); a null image for an
// unknown name.
QImage tidewellImage(const char* name);

namespace tidewell_skin_data {
struct Entry {
    const char* name;
    const unsigned char* data;
    unsigned long size;
};
extern const Entry kEntries[];
extern const int kEntryCount;
}  // namespace tidewell_skin_data

}  // namespace zib
