/*
 * Decodes a named PNG from the skin_data table into ARGB32 once, then serves it from a
 * mutex-guarded cache keyed by name.
 */
#include "editor/controls/skin.h"

#include <QHash>
#include <QMutex>

#include <cstring>

namespace zib {

QImage skinImage(const char* name)
{
    static QMutex mutex;
    static QHash<QByteArray, QImage> cache;
    QMutexLocker lock(&mutex);
    const QByteArray key(name);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    for (int i = 0; i < skin_data::kEntryCount; ++i) {
        const auto& e = skin_data::kEntries[i];
        if (std::strcmp(e.name, name) == 0) {
            QImage img = QImage::fromData(e.data, int(e.size), "PNG")
                             .convertToFormat(QImage::Format_ARGB32);
            cache.insert(key, img);
            return img;
        }
    }
    // Unknown names give a null image and are not cached.
    return QImage();
}

}  // namespace zib
