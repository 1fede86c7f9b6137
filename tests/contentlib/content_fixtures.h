// Fixtures of the content library tests: a private folder for content files
// made by the content writer, test pictures and a sentinel bitmap that shows
// whether an export touched the caller's bitmap.
#pragma once

#include "contentlib/ornalib.h"
#include "platform/bmp.h"
#include "platform/bitmap32.h"
#include "platform/stream.h"
#include "tools/content/content_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zib::contenttest {

using contentwriter::Bytes;

class ContentFolder {
public:
    ContentFolder() { EXPECT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const Bytes& data) const
    {
        // Plain stream (no flush to disk): the tests write many small files.
        const std::string p = path(name);
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        EXPECT_TRUE(f.good()) << p;
        return p;
    }

private:
    QTemporaryDir dir_;
};

// Every pixel a different colour, opaque.
inline Bitmap32 pattern(int w, int h)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, color32((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF,
                                     (x * 17 + y * 7 + 40) & 0xFF));
    return b;
}

// A picture whose alpha runs through opaque, transparent and partial values.
inline Bitmap32 withAlphaRamp(Bitmap32 b)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int a = (x * 53 + y * 29) % 256;
            b.setPixel(x, y, (b.pixel(x, y) & 0x00FFFFFFu) | (Color32(a) << 24));
        }
    return b;
}

// A caller's bitmap with contents of its own, in blend mode.
inline Bitmap32 sentinel()
{
    Bitmap32 b(3, 2, 0x12345678u);
    b.setPixel(1, 1, 0xCAFEBABEu);
    b.setDrawMode(DrawMode::Blend);
    b.setMasterAlpha(200);
    return b;
}

inline void expectUntouched(const Bitmap32& b)
{
    const Bitmap32 s = sentinel();
    EXPECT_TRUE(b == s) << "the caller's bitmap was changed";
    EXPECT_EQ(b.drawMode(), DrawMode::Blend);
    EXPECT_EQ(b.masterAlpha(), 200);
}

inline bool sameRect(const ContentRect& a, const ContentRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void put32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

inline int channelDiff(Color32 a, Color32 b)
{
    return std::max({std::abs(redOf(a) - redOf(b)), std::abs(greenOf(a) - greenOf(b)),
                     std::abs(blueOf(a) - blueOf(b))});
}

}  // namespace zib::contenttest
