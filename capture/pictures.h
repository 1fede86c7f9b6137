// The pictures of the capture program, painted at build time
// (tools/capture_pictures) and embedded in the program.
#pragma once

#include "controls/embedded_pictures.h"

#include <QImage>

namespace zib::capture {

// A picture by name ("back", "capture_up", "view_lt", ...); a null image for
// an unknown name.  Pixels of colour #FF00FF lie outside the window shape.
QImage picture(const char* name);

namespace picture_data {
extern const EmbeddedPicture kEntries[];
extern const int kEntryCount;
}  // namespace picture_data

}  // namespace zib::capture
