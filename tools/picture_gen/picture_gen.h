// The shared part of the build-time picture painters: pictures to paint on,
// the suite's face, and the painter's main, which writes every picture as a
// PNG file into the output folder and as a C++ source that embeds the PNG
// bytes in a table of EmbeddedPicture (controls/embedded_pictures.h).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include <functional>
#include <vector>

namespace zib::picgen {

struct Picture {
    const char* name;
    QImage image;
};

// A w x h picture with alpha (ARGB32), filled with `fill`.
QImage blank(int w, int h, const QColor& fill = Qt::transparent);
// An opaque w x h picture (RGB32), filled with `fill`.
QImage opaque(int w, int h, const QColor& fill);

// The suite's face (DejaVu Sans) at a size in pixels.
QFont uiFont(int pixelSize, bool bold = false);

// Where the embedded table goes: the generated source includes `header`,
// which declares `kEntries` and `kEntryCount` in namespace `ns`.
struct Embedding {
    const char* tool;    // the painter's program name, for the generated file's first line
    const char* header;  // e.g. "controls/skin.h"
    const char* ns;      // e.g. "zib::skin_data"
    const char* source;  // the generated file's name in the output folder
};

// The painter's main (usage: <tool> <output folder>): paint() runs once the
// application object exists (fonts need it).  Returns the exit code.
int run(int argc, char** argv, const Embedding& embedding, const std::function<std::vector<Picture>()>& paint);

}  // namespace zib::picgen
