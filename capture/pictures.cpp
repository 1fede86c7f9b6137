/*
 * Looks up a named picture in the embedded picture table and decodes it.
 */
#include "capture/pictures.h"

namespace zib::capture {

QImage picture(const char* name)
{
    return decodeEmbeddedPicture(picture_data::kEntries, picture_data::kEntryCount, name);
}

}  // namespace zib::capture
