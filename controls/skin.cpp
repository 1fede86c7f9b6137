/*
 * Looks up skin pictures by name in the embedded picture table.
 */
#include "controls/skin.h"

namespace zib {

QImage skinImage(const char* name) { return cachedEmbeddedPicture(skin_data::kEntries, skin_data::kEntryCount, name); }

}  // namespace zib
