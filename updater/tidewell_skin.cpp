/*
 * Looks up the updater window's embedded pictures by name, with caching.
 */
#include "updater/tidewell_skin.h"

namespace zib {

QImage tidewellImage(const char* name)
{
    return cachedEmbeddedPicture(tidewell_skin_data::kEntries, tidewell_skin_data::kEntryCount, name);
}

}  // namespace zib
