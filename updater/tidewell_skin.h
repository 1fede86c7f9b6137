// The pictures of the updater's window, painted at build time by
// tools/tidewell_skin and embedded in the program.
#pragma once

#include "controls/embedded_pictures.h"

#include <QImage>

namespace zib {

// A picture by name ("back", "sb_up", "tree_file", ...); a null image for an
// unknown name.
QImage tidewellImage(const char* name);

namespace tidewell_skin_data {
extern const EmbeddedPicture kEntries[];
extern const int kEntryCount;
}  // namespace tidewell_skin_data

}  // namespace zib
