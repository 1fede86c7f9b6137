// The pictures of the skinned windows, painted at build time by the skin
// painter (tools/skin) and embedded in the program.
#pragma once

#include "controls/embedded_pictures.h"

#include <QImage>

namespace zib {

// A skin picture by name ("caption", "btn_close_up", "push_down", ...);
// a null image for an unknown name.
QImage skinImage(const char* name);

namespace skin_data {
extern const EmbeddedPicture kEntries[];
extern const int kEntryCount;
}  // namespace skin_data

}  // namespace zib
