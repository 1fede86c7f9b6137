#include "updater/tidewell_skin.h"

#include <QHash>
#include <QMutex>

#include <cstring>

namespace zib {

QImage tidewellImage(const char* name)
{
    static QMutex mutex;
    static QHash<QByteArray, QImage> cache;
    QMutexLocker lock(&mutex);
    const QByteArray key(name);
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    for (int i = 0; i < tidewell_skin_data::kEntryCount; ++i) {
        const auto& e = tidewell_skin_data::kEntries[i];
        if (std::strcmp(e.name, name) == 0) {
            QImage img = QImage::fromData(e.data, int(e.size), "PNG").convertToFormat(QImage::Format_ARGB32);
            cache.insert(key, img);
            return img;
        }
    }
    return QImage();
}

}  // namespace zib
