// Pictures that a build-time painter (tools/picture_gen) embeds in a program
// as a table of PNG files.
#pragma once

#include <QImage>

namespace zib {

struct EmbeddedPicture {
    const char* name;
    const unsigned char* data;
    unsigned long size;
};

// The picture `name` of the table, decoded as it was stored; a null image for
// an unknown name.
QImage decodeEmbeddedPicture(const EmbeddedPicture* table, int count, const char* name);

// The same as Format_ARGB32, decoded once and then kept (safe from any
// thread).
QImage cachedEmbeddedPicture(const EmbeddedPicture* table, int count, const char* name);

}  // namespace zib
