/*
 * Finds a named PNG in a table of embedded pictures and decodes it; the cached variant keeps each
 * decoded picture, as ARGB32, in one process-wide hash behind one mutex.
 */
#include "controls/embedded_pictures.h"

#include <QHash>
#include <QMutex>

#include <cstring>

namespace zib {

QImage decodeEmbeddedPicture(const EmbeddedPicture* table, int count, const char* name)
{
    for (int i = 0; i < count; ++i) {
        const EmbeddedPicture& e = table[i];
        if (std::strcmp(e.name, name) == 0)
            return QImage::fromData(e.data, int(e.size), "PNG");
    }
    return QImage();
}

QImage cachedEmbeddedPicture(const EmbeddedPicture* table, int count, const char* name)
{
    static QMutex mutex;
    static QHash<QByteArray, QImage> cache;
    QMutexLocker lock(&mutex);
    // The key holds the table's address as well as the name, so equal names in different tables
    // stay apart.
    const QByteArray key = QByteArray::number(quintptr(table)) + ':' + name;
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    QImage img = decodeEmbeddedPicture(table, count, name);
    // A failed or unknown lookup is not cached, so it is searched and decoded again on every call.
    if (img.isNull())
        return img;
    img = img.convertToFormat(QImage::Format_ARGB32);
    cache.insert(key, img);
    return img;
}

}  // namespace zib
