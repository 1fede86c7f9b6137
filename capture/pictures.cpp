#include "capture/pictures.h"

#include <cstring>

namespace zib::capture {

QImage picture(const char* name)
{
    for (int i = 0; i < picture_data::kEntryCount; ++i) {
        const auto& e = picture_data::kEntries[i];
        if (std::strcmp(e.name, name) == 0)
            return QImage::fromData(e.data, int(e.size), "PNG");
    }
    return QImage();
}

}  // namespace zib::capture
