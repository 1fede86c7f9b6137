// Writes small pictures of every format and variant the picture reader
// knows, as seeds for its fuzzer.
//
//   zib_pictureseeds <corpus folder>
#include "platform/bmp.h"
#include "tools/content/content_writer.h"
#include "tools/pictures/picture_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace zib;
namespace cw = zib::contentwriter;
namespace pw = zib::picturewriter;

namespace {

// A few colours in bands, a transparent corner and a soft edge of alpha.
Bitmap32 sample(int w, int h, bool alpha)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For w = 16, x 0–3 fall in band 0 (red), 4–7 in band 1 (green), 8–11 in band 2
            // (blue), and 12–15 in band 3, which keeps the base 0, 40, 60.
            const int band = (x * 4) / w;
            const int r = band == 0 ? 255 : 0, g = band == 1 ? 200 : 40, bl = band == 2 ? 255 : 60;
            int a = 255;
            if (alpha)
                a = (x < 3 && y < 3) ? 0 : (y == h - 1 ? 128 : 255);
            // Green rises with y so that rows differ. With h = 12 it peaks at 211, still inside a
            // byte.
            b.setPixel(x, y, color32(r, g + y, bl, a));
        }
    return b;
}

// At most a few colours and all-or-nothing alpha, for GIF.
Bitmap32 flat(int w, int h)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, (x < 2 && y < 2) ? 0 : color32((x / 4) * 60, (y / 3) * 50, 120));
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        // Nested folders are created as needed, and an existing folder is reused.
        std::filesystem::create_directories(dir);
        auto put = [&](const char* name, const cw::Bytes& b) { cw::writeFile((dir / name).string(), b); };
        // The sizes are kept tiny so that each seed stays small for the fuzzer.
        const Bitmap32 rgba = sample(16, 12, true), rgb = sample(16, 12, false);

        put("rgba.png", cw::encodePng(rgba, cw::PngKind::Rgba));
        put("palette.png", cw::encodePng(flat(16, 12), cw::PngKind::Palette));
        put("grey.png", cw::encodePng(rgb, cw::PngKind::Grey));
        put("colour.jpg", cw::encodeJpeg(rgb));
        // Quality 80, 4:2:0 chroma, progressive.
        put("progressive.jpg", cw::encodeJpeg(rgb, cw::JpegKind::Colour, {80, true, true}));
        put("grey.jpg", cw::encodeJpeg(rgb, cw::JpegKind::Grey));
        put("rgb.jp2", pw::encodeJpeg2000(rgb, pw::Jpeg2000Kind::Rgb, pw::Jpeg2000Container::Jp2));
        put("rgba.jp2", pw::encodeJpeg2000(rgba, pw::Jpeg2000Kind::Rgba, pw::Jpeg2000Container::Jp2));
        put("grey.j2k", pw::encodeJpeg2000(rgb, pw::Jpeg2000Kind::Grey, pw::Jpeg2000Container::Codestream));
        put("rgb24.bmp", encodeBmp24(rgb));
        put("rgba32.bmp", encodeBmp32(rgba));
        put("grey8.bmp", cw::encodeBmpGrey8(rgb));
        put("plain.gif", pw::encodeGif(flat(16, 12)));
        pw::GifOptions interlaced;
        interlaced.interlaced = true;
        // The 16 x 12 image sits at (2, 1) on a 20 x 14 screen, so it ends at 18 x 13 and leaves a
        // margin. Its 12 rows reach all four interlace passes.
        interlaced.left = 2;
        interlaced.top = 1;
        interlaced.screenWidth = 20;
        interlaced.screenHeight = 14;
        put("interlaced.gif", pw::encodeGif(flat(16, 12), interlaced));
        // 24 bits with no attribute bits, uncompressed, rows bottom first.
        put("rgb24.tga", cw::encodeTga(rgb, {24, 0, false, false, false}));
        // 32 bits with 8 alpha bits, run-length coded, rows top first.
        put("rle32.tga", cw::encodeTga(rgba, {32, 8, true, true, false}));
        // 8-bit grey, run-length coded, columns stored right to left.
        put("grey8.tga", cw::encodeTga(rgb, {8, 0, true, false, true}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zib_pictureseeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
