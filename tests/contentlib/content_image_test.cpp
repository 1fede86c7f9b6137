// Content pictures through the exports: plain PNG and TGA, .zimg content
// images (colour picture + mask), .ztxt balloon pictures, and what each
// export gives for good, missing and unknown files.
#include "content_fixtures.h"

#include "platform/bmp.h"

using namespace zib;
using namespace zib::contenttest;
using namespace zib::contentwriter;

namespace {

// Reads a file through IconContent into a fresh bitmap. Without a result pointer the test fails
// unless the export returns 1; with one, the return value is handed back so the caller can check a
// refusal itself. The bitmap is returned either way, so after a failure it is whatever IconContent
// left in it.
Bitmap32 loadIcon(const std::string& path, int32_t* result = nullptr)
{
    Bitmap32 b;
    const int32_t r = IconContent(path.c_str(), &b);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 1) << path;
    return b;
}

// A mask: white on the left half, black on the right, a grey column between.
Bitmap32 halfMask(int w, int h, int grey)
{
    Bitmap32 m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For w = 8 this gives 255 for x 0..3, the grey value at x 4 (w / 2) and 0 for x 5..7.
            // For an odd w such as 5, x 0..1 are white, x 2 is grey and x 3..4 are black.
            const int v = x < w / 2 ? 255 : 0;
            m.setPixel(x, y, x == w / 2 ? color32(grey, grey, grey) : color32(v, v, v));
        }
    return m;
}

}  // namespace

TEST(ContentPng, EveryKindKeepsColourAndAlpha)
{
    ContentFolder dir;
    const Bitmap32 opaque = pattern(9, 7);
    const Bitmap32 alpha = withAlphaRamp(pattern(9, 7));

    // pattern() is fully opaque, so an RGB PNG of the alpha picture must decode to exactly the
    // opaque pattern. The ramp's alpha is dropped, not blended into the colour.
    EXPECT_TRUE(loadIcon(dir.write("rgba.png", encodePng(alpha, PngKind::Rgba))) == alpha);
    EXPECT_TRUE(loadIcon(dir.write("rgb.png", encodePng(alpha, PngKind::Rgb))) == opaque)
        << "a PNG without alpha is opaque";

    // The expected grey is intensityOf of the source pixel, so the encoder and this check must
    // weigh the channels alike. The grey-alpha file keeps each pixel's ramp alpha next to that
    // grey.
    const Bitmap32 grey = loadIcon(dir.write("grey.png", encodePng(opaque, PngKind::Grey)));
    const Bitmap32 ga = loadIcon(dir.write("ga.png", encodePng(alpha, PngKind::GreyAlpha)));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const int v = intensityOf(opaque.pixel(x, y));
            EXPECT_EQ(grey.pixel(x, y), color32(v, v, v));
            EXPECT_EQ(ga.pixel(x, y), color32(v, v, v, alphaOf(alpha.pixel(x, y))));
        }

    Bitmap32 few(4, 2);
    // The four colours are opaque red, fully transparent black, half-transparent green and opaque
    // blue, picked by (x + y) % 4. For example, (1, 0) is transparent and (2, 0) is 0x8000FF00. A
    // palette file must carry both partial and zero alpha.
    const Color32 colours[] = {0xFFFF0000u, 0x00000000u, 0x8000FF00u, 0xFF0000FFu};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            few.setPixel(x, y, colours[(x + y) % 4]);
    EXPECT_TRUE(loadIcon(dir.write("palette.png", encodePng(few, PngKind::Palette))) == few)
        << "palette transparency comes through";
}

// 16-bit PNGs keep their samples' high byte (v >> 8), with no gamma change,
// whether or not the file states a gamma.
TEST(ContentPng, SixteenBitSamplesKeepTheirHighByte)
{
    ContentFolder dir;
    // The values sit at the edges of a high byte, so rounding would show. For example, 0x00FF must
    // give 0 and 0x80FF must give 0x80, where rounding would give 1 and 0x81.
    const std::vector<uint16_t> values = {0x0000, 0x00FF, 0x0100, 0x7F80, 0x8080, 0x80FF, 0xBA00, 0xFFFF};
    const int w = int(values.size());
    for (bool gamma : {false, true}) {
        SCOPED_TRACE(gamma);
        std::vector<uint16_t> grey = values, ga, rgba;
        for (int x = 0; x < w; ++x) {
            // Alpha takes the values in reverse order, so each pixel pairs a different value with
            // a different alpha. For example, x 0 gets value 0x0000 with alpha 0xFFFF.
            const uint16_t v = values[size_t(x)], a = values[size_t(w - 1 - x)];
            ga.insert(ga.end(), {v, a});
            // The three colour channels are made to differ. For v = 0x0100, red is 0x0100, green
            // is 0xFEFF and blue is 0x5B5A, which must come back as 1, 0xFE and 0x5B.
            rgba.insert(rgba.end(), {v, uint16_t(~v), uint16_t(v ^ 0x5A5A), a});
        }
        const Bitmap32 g = loadIcon(dir.write("grey16.png", encodePng16(w, 1, PngKind::Grey, grey, gamma)));
        const Bitmap32 a = loadIcon(dir.write("ga16.png", encodePng16(w, 1, PngKind::GreyAlpha, ga, gamma)));
        const Bitmap32 c = loadIcon(dir.write("rgba16.png", encodePng16(w, 1, PngKind::Rgba, rgba, gamma)));
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(x);
            const int v = values[size_t(x)] >> 8, al = values[size_t(w - 1 - x)] >> 8;
            EXPECT_EQ(g.pixel(x, 0), color32(v, v, v));
            EXPECT_EQ(a.pixel(x, 0), color32(v, v, v, al));
            EXPECT_EQ(c.pixel(x, 0), color32(v, uint16_t(~values[size_t(x)]) >> 8,
                                             uint16_t(values[size_t(x)] ^ 0x5A5A) >> 8, al));
        }
    }
}

// A 16-bit grey mask of 128 (32896) gives alpha 128.
TEST(ContentZimg, SixteenBitMaskGivesTheSameAlpha)
{
    ContentFolder dir;
    // Taking the high byte, 0x8080 gives 0x80 = 128 and 0x4000 gives 64. Alpha in an 8-bit mask
    // and in a 16-bit mask must agree.
    const std::vector<uint16_t> mask = {0xFFFF, 0x8080, 0x0000, 0x4000};
    const Bytes body = zimgBody(encodeBmp24(pattern(4, 1)), encodePng16(4, 1, PngKind::Grey, mask));
    const Bitmap32 b = loadIcon(dir.write("m16.zimg", body));
    ASSERT_EQ(b.width(), 4);
    EXPECT_EQ(alphaOf(b.pixel(0, 0)), 255);
    EXPECT_EQ(alphaOf(b.pixel(1, 0)), 128);
    EXPECT_EQ(alphaOf(b.pixel(2, 0)), 0);
    EXPECT_EQ(alphaOf(b.pixel(3, 0)), 64);
}

TEST(ContentTga, LayoutsAndDepths)
{
    ContentFolder dir;
    const Bitmap32 alpha = withAlphaRamp(pattern(6, 4));
    Bitmap32 opaque = alpha;
    opaque.setAlpha(255);

    struct Case {
        const char* name;
        TgaOptions options;
    };
    // Each case differs from the first in the field its name gives. Every layout, run-length or
    // not, must decode to the same picture with its ramp alpha intact.
    const Case withAlpha[] = {
        {"bottom-up", {32, 8, false, false, false}},
        {"top-down", {32, 8, false, true, false}},
        {"right-to-left", {32, 8, false, false, true}},
        {"run-length", {32, 8, true, false, false}},
        {"run-length top-down", {32, 8, true, true, true}},
    };
    for (const Case& c : withAlpha) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(loadIcon(dir.write("a.tga", encodeTga(alpha, c.options))) == alpha);
    }

    SCOPED_TRACE("24 bits");
    // 24-bit files carry no alpha, so both are expected opaque, the second one also run-length and
    // top-down.
    EXPECT_TRUE(loadIcon(dir.write("b.tga", encodeTga(alpha, {24, 0, false, false, false}))) == opaque);
    EXPECT_TRUE(loadIcon(dir.write("c.tga", encodeTga(alpha, {24, 0, true, true, false}))) == opaque);
}

// A 32-bit file that declares no attribute bits does not use its fourth
// byte as alpha: the picture is opaque, even when those bytes are all zero.
TEST(ContentTga, ThirtyTwoBitsWithoutAttributeBitsAreOpaque)
{
    ContentFolder dir;
    Bitmap32 pic = pattern(5, 3);
    // With every alpha byte set to zero, a reader that took the fourth byte as alpha would return
    // a fully transparent picture.
    pic.setAlpha(0);
    Bitmap32 expected = pic;
    expected.setAlpha(255);
    EXPECT_TRUE(loadIcon(dir.write("zero.tga", encodeTga(pic, {32, 0, false, false, false}))) == expected);
}

TEST(ContentTga, GreyAndSixteenBits)
{
    ContentFolder dir;
    const Bitmap32 pic = pattern(5, 3);
    // An 8-bit run-length file is read as grey, expected to equal intensityOf of each source
    // pixel.
    const Bitmap32 grey = loadIcon(dir.write("g.tga", encodeTga(pic, {8, 0, true, false, false})));
    Bitmap32 five(2, 1);
    // With one attribute bit, alpha can only be 255 or 0. The test expects the channel values 0, 8
    // and 255 to come back unchanged from the 16-bit file.
    five.setPixel(0, 0, color32(255, 0, 8, 255));
    five.setPixel(1, 0, color32(0, 255, 255, 0));
    const Bitmap32 sixteen = loadIcon(dir.write("s.tga", encodeTga(five, {16, 1, false, false, false})));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const int v = intensityOf(pic.pixel(x, y));
            EXPECT_EQ(grey.pixel(x, y), color32(v, v, v));
        }
    EXPECT_EQ(sixteen.pixel(0, 0), color32(255, 0, 8, 255));
    EXPECT_EQ(sixteen.pixel(1, 0), color32(0, 255, 255, 0));
}

TEST(ContentZimg, BmpColourWithBmpMaskGivesMaskIntensityAsAlpha)
{
    ContentFolder dir;
    const Bitmap32 colour = pattern(8, 4);
    const std::string path =
        dir.write("icon.zimg", zimgBody(encodeBmp24(colour), encodeBmpGrey8(halfMask(8, 4, 128))));
    const Bitmap32 b = loadIcon(path);
    ASSERT_EQ(b.width(), 8);
    ASSERT_EQ(b.height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Column 4 is the mask's grey column (8 / 2), so its alpha is 128. The colour channels
            // are kept as they are and only the top byte is replaced.
            const int a = x < 4 ? 255 : (x == 4 ? 128 : 0);
            EXPECT_EQ(b.pixel(x, y), (colour.pixel(x, y) & 0x00FFFFFFu) | Color32(a) << 24) << x << "," << y;
        }
}

TEST(ContentZimg, JpegColourWithPngMask)
{
    ContentFolder dir;
    Bitmap32 colour(16, 16, color32(200, 60, 30));
    JpegOptions best;
    best.quality = 100;
    best.subsample = false;
    // The mask's colour and its own alpha do not matter, only its brightness.
    Bitmap32 mask = halfMask(16, 16, 77);
    // This pixel is white but transparent in the mask file. The check below still expects alpha
    // 255 at x 0, because only the mask's brightness counts.
    mask.setPixel(0, 0, color32(255, 255, 255, 0));
    const std::string path = dir.write(
        "j.zimg", zimgBody(encodeJpeg(colour, JpegKind::Colour, best), encodePng(mask, PngKind::Rgba)));
    const Bitmap32 b = loadIcon(path);
    ASSERT_EQ(b.width(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A flat colour at quality 100 without subsampling may still drift by JPEG rounding,
            // hence the tolerance of 3 per channel.
            EXPECT_LE(channelDiff(b.pixel(x, y), colour.pixel(0, 0)), 3);
            EXPECT_EQ(alphaOf(b.pixel(x, y)), x < 8 ? 255 : (x == 8 ? 77 : 0));
        }
}

// Masks are weighed by intensity: (61 R + 174 G + 21 B) >> 8.
TEST(ContentZimg, ColouredMaskUsesIntensity)
{
    ContentFolder dir;
    Bitmap32 mask(3, 1);
    mask.setPixel(0, 0, color32(255, 0, 0));
    mask.setPixel(1, 0, color32(0, 255, 0));
    mask.setPixel(2, 0, color32(0, 0, 255));
    const Bytes body = zimgBody(encodeBmp24(pattern(3, 1)), encodePng(mask, PngKind::Rgb));
    const Bitmap32 b = loadIcon(dir.write("c.zimg", body));
    // Worked through the formula: 255 × 61 = 15555 and >> 8 gives 60; 255 × 174 = 44370 gives 173;
    // 255 × 21 = 5355 gives 20. The weights add up to 256, so white gives 255.
    EXPECT_EQ(alphaOf(b.pixel(0, 0)), 60);
    EXPECT_EQ(alphaOf(b.pixel(1, 0)), 173);
    EXPECT_EQ(alphaOf(b.pixel(2, 0)), 20);
}

TEST(ContentZimg, WithoutMaskThePictureIsOpaque)
{
    ContentFolder dir;
    Bitmap32 colour = pattern(5, 4);
    const Bytes bmp = encodeBmp24(colour);
    Bytes negative = zimgBody(bmp, {});
    // Overwrites the four bytes just after the colour picture, read here as the mask length, with
    // -5.
    put32(negative, 4 + bmp.size(), -5);
    // A mask in a format that is neither BMP nor PNG is read past: the
    // picture stays opaque, as without a mask.
    Bytes jpegMask = zimgBody(bmp, encodeJpeg(pattern(5, 4)));
    Bytes junkMask = zimgBody(bmp, Bytes(40, 0x5A));
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"mask length 0", zimgBody(bmp, {})},
        {"file ends after the colour picture", zimgBody(bmp, {}, false)},
        {"negative mask length", negative},
        {"JPEG mask", jpegMask},
        {"unknown mask format", junkMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each broken or missing mask must give the colour picture unchanged, and pattern() is
        // already opaque.
        EXPECT_TRUE(loadIcon(dir.write("o.zimg", c.data)) == colour);
    }
}

// A 32-bit colour picture's own alpha is not the content's alpha: without a
// mask the picture is opaque.
TEST(ContentZimg, ColourPictureAlphaIsIgnored)
{
    ContentFolder dir;
    const Bitmap32 colour = withAlphaRamp(pattern(4, 4));
    Bitmap32 expected = colour;
    expected.setAlpha(255);
    // The ramp alpha stored in the 32-bit BMP must be replaced by 255.
    EXPECT_TRUE(loadIcon(dir.write("a.zimg", zimgBody(encodeBmp32(colour), {}))) == expected);
}

// A mask of another size is stretched over the colour picture, whose size
// is the painted size.
TEST(ContentZimg, MaskOfAnotherSizeIsStretchedOverThePicture)
{
    ContentFolder dir;
    const Bitmap32 colour = pattern(8, 6);
    // The grey column is 0, so the small mask is a clean half: white at x 0..1 and black at x
    // 2..3.
    const Bitmap32 small = halfMask(4, 3, 0);  // white x 0..1, black x 2..3
    const Bitmap32 b = loadIcon(dir.write("m.zimg", zimgBody(encodeBmp24(colour), encodeBmpGrey8(small))));
    ASSERT_EQ(b.width(), 8);
    ASSERT_EQ(b.height(), 6);
    // The mask is stretched by 2 each way, so colour x 0..3 map to mask x 0..1 (255) and x 4..7
    // map to mask x 2..3 (0). No grey appears at the seam.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(alphaOf(b.pixel(x, y)), x < 4 ? 255 : 0) << x << "," << y;

    Bitmap32 big(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            big.setPixel(x, y, y < 6 ? color32(255, 255, 255) : color32(0, 0, 0));
    // A mask twice the size of the picture is shrunk instead. Its white rows 0..5 cover colour
    // rows 0..2.
    const Bitmap32 c =
        loadIcon(dir.write("n.zimg", zimgBody(encodeBmp24(colour), encodePng(big, PngKind::Grey))));
    ASSERT_EQ(c.width(), 8);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(alphaOf(c.pixel(5, y)), y < 3 ? 255 : 0);
}

TEST(ContentZimg, GreyAndCmykJpegColourPictures)
{
    ContentFolder dir;
    JpegOptions best;
    best.quality = 100;
    best.subsample = false;
    // The split at x 8 falls on a JPEG 8 × 8 block edge, so each block is flat. Pixels 3 and 12
    // sample one block of each shade.
    const Color32 shades[] = {color32(40, 40, 40), color32(200, 200, 200)};
    Bitmap32 grey(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            grey.setPixel(x, y, shades[x / 8]);
    const Bitmap32 g = loadIcon(dir.write("g.zimg", zimgBody(encodeJpeg(grey, JpegKind::Grey, best), {})));
    ASSERT_EQ(g.width(), 16);
    EXPECT_LE(channelDiff(g.pixel(3, 3), shades[0]), 2);
    EXPECT_LE(channelDiff(g.pixel(12, 3), shades[1]), 2);
    EXPECT_EQ(alphaOf(g.pixel(3, 3)), 255);

    const Color32 colours[] = {color32(220, 40, 60), color32(30, 120, 200)};
    Bitmap32 cmyk(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            cmyk.setPixel(x, y, colours[x / 8]);
    // A CMYK JPEG goes through a colour conversion both ways, so its tolerance of 6 is wider than
    // the grey picture's 2.
    const Bitmap32 c = loadIcon(dir.write("c.zimg", zimgBody(encodeJpeg(cmyk, JpegKind::Cmyk, best), {})));
    ASSERT_EQ(c.width(), 16);
    EXPECT_LE(channelDiff(c.pixel(3, 3), colours[0]), 6);
    EXPECT_LE(channelDiff(c.pixel(12, 3), colours[1]), 6);
}

TEST(ContentZimg, ProgressiveAndSubsampledJpegs)
{
    ContentFolder dir;
    const Bitmap32 colour(40, 24, color32(30, 160, 90));
    JpegOptions progressive;
    progressive.progressive = true;
    // Both a default and a progressive JPEG must decode to full size, with the far corner (39, 23)
    // opaque.
    for (const JpegOptions& o : {JpegOptions{}, progressive}) {
        const Bytes body = zimgBody(encodeJpeg(colour, JpegKind::Colour, o), {});
        const Bitmap32 b = loadIcon(dir.write("p.zimg", body));
        ASSERT_EQ(b.width(), 40);
        ASSERT_EQ(b.height(), 24);
        EXPECT_LE(channelDiff(b.pixel(20, 12), colour.pixel(0, 0)), 4);
        EXPECT_EQ(alphaOf(b.pixel(39, 23)), 255);
    }
}

TEST(ContentZimg, ColourPictureAbsentOrUnknownPaintsNothing)
{
    ContentFolder dir;
    const Bytes mask = encodeBmpGrey8(halfMask(4, 4, 9));
    const Bytes png = encodePng(pattern(4, 4));
    struct Case {
        const char* name;
        Bytes data;
    };
    // In both cases the mask is fine but no usable colour picture exists. Icon and border must
    // both return 0 and leave the sentinel as it was.
    const Case cases[] = {
        {"no colour picture", zimgBody({}, mask)},
        {"PNG colour picture", zimgBody(png, mask)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 b = sentinel();
        const std::string path = dir.write("x.zimg", c.data);
        EXPECT_EQ(IconContent(path.c_str(), &b), 0);
        expectUntouched(b);
        EXPECT_EQ(BorderContent(path.c_str(), &b), 0);
        expectUntouched(b);
    }
}

TEST(ContentZtxt, TextRectangleComesBackWithThePicture)
{
    ContentFolder dir;
    const Bitmap32 pic = withAlphaRamp(pattern(20, 10));
    // The rectangle is passed on as stored, also when it lies outside.
    const TextRect rects[] = {{2, 3, 18, 8}, {-40, 7, 900, -2}};
    for (const TextRect& r : rects) {
        const std::string path = dir.write("b.ztxt", ztxt(r, encodePng(pic)));
        Bitmap32 b;
        // Set to -1 so that a rectangle the export never wrote would be seen.
        ContentRect got{-1, -1, -1, -1};
        ASSERT_EQ(BalloonContent(path.c_str(), &b, &got), 1);
        EXPECT_TRUE(b == pic);
        EXPECT_TRUE(sameRect(got, {r.left, r.top, r.right, r.bottom}));
        Bitmap32 icon;
        // Read as an icon, the same file gives the same picture and simply has no rectangle to
        // return.
        EXPECT_EQ(IconContent(path.c_str(), &icon), 1);
        EXPECT_TRUE(icon == pic);
    }
}

TEST(ContentExports, OtherKindsHaveAZeroTextRectangle)
{
    ContentFolder dir;
    const Bitmap32 pic = pattern(3, 3);
    const std::string path = dir.write("p.png", encodePng(pic));
    Bitmap32 b;
    // Filled with 5s so that the zeros expected below prove the export wrote the rectangle.
    ContentRect r{5, 5, 5, 5};
    EXPECT_EQ(BalloonContent(path.c_str(), &b, &r), 1);
    EXPECT_TRUE(b == pic);
    EXPECT_TRUE(sameRect(r, {0, 0, 0, 0}));
}

TEST(ContentExports, MissingFileTouchesNothing)
{
    ContentFolder dir;
    const std::string missing = dir.path("nothing.ztxt");
    Bitmap32 b = sentinel();
    ContentRect r{1, 2, 3, 4};
    // A missing file returns 0 and writes neither the bitmap nor the rectangle.
    EXPECT_EQ(BalloonContent(missing.c_str(), &b, &r), 0);
    expectUntouched(b);
    EXPECT_TRUE(sameRect(r, {1, 2, 3, 4}));
    EXPECT_EQ(IconContent(missing.c_str(), &b), 0);
    EXPECT_EQ(BorderContent(missing.c_str(), &b), 0);
    EXPECT_EQ(FrameContent(dir.path("nothing.zfrm").c_str(), &b, 20, 20), 0);
    // A folder is not a file.
    const std::string folder = dir.path("");
    EXPECT_EQ(IconContent(folder.c_str(), &b), 0);
    EXPECT_EQ(BalloonContent(nullptr, &b, &r), 0);
    EXPECT_EQ(IconContent(nullptr, &b), 0);
    expectUntouched(b);
    EXPECT_TRUE(sameRect(r, {1, 2, 3, 4}));
}

TEST(ContentExports, UnknownExtensionIsFoundButNotPainted)
{
    ContentFolder dir;
    const std::string bmp = dir.write("picture.bmp", encodeBmp24(pattern(4, 4)));
    Bitmap32 b = sentinel();
    ContentRect r{1, 2, 3, 4};
    // An existing file of an unknown kind returns 1 but paints nothing. The rectangle is still set
    // to zeros, as for any non-.ztxt file.
    EXPECT_EQ(BalloonContent(bmp.c_str(), &b, &r), 1);
    expectUntouched(b);
    EXPECT_TRUE(sameRect(r, {0, 0, 0, 0}));
    EXPECT_EQ(IconContent(bmp.c_str(), &b), 1);
    EXPECT_EQ(BorderContent(bmp.c_str(), &b), 1);
    const std::string none = dir.write("noextension", encodeBmp24(pattern(4, 4)));
    // A name without any dot is handled like an unknown extension: found, but not painted.
    EXPECT_EQ(IconContent(none.c_str(), &b), 1);
    expectUntouched(b);
}

TEST(ContentExports, ExtensionsIgnoreCase)
{
    ContentFolder dir;
    const Bitmap32 pic = pattern(4, 3);
    const Bytes body = zimgBody(encodeBmp24(pic), {});
    for (const char* name : {"a.ZIMG", "b.Zimg", "c.zImG"}) {
        Bitmap32 b;
        EXPECT_EQ(IconContent(dir.write(name, body).c_str(), &b), 1) << name;
        EXPECT_TRUE(b == pic) << name;
    }
    Bitmap32 t;
    ContentRect r{};
    EXPECT_EQ(BalloonContent(dir.write("d.ZTXT", ztxt({1, 2, 3, 4}, encodePng(pic))).c_str(), &t, &r), 1);
    EXPECT_TRUE(sameRect(r, {1, 2, 3, 4}));
    Bitmap32 p;
    EXPECT_EQ(IconContent(dir.write("e.PNG", encodePng(pic)).c_str(), &p), 1);
    EXPECT_TRUE(p == pic);
    // A dot in a folder name is not an extension.
    const std::string sub = dir.path("folder.zimg");
    // A folder named with the .zimg extension holds a file called plain. The export must take the
    // extension from the last part of the path only, so the bitmap stays untouched.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
    Bitmap32 q = sentinel();
    EXPECT_EQ(IconContent(dir.write("folder.zimg/plain", body).c_str(), &q), 1);
    expectUntouched(q);
}

TEST(ContentExports, IconAndBorderGiveTheSameResult)
{
    ContentFolder dir;
    const std::string path = dir.write(
        "i.zimg", zimgBody(encodeBmp24(pattern(6, 5)), encodeBmpGrey8(halfMask(6, 5, 90))));
    Bitmap32 a, b;
    // Both exports must return the same value and the same picture for one file.
    EXPECT_EQ(IconContent(path.c_str(), &a), BorderContent(path.c_str(), &b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.empty());
}

// Painting replaces the picture (another size included) but keeps the
// caller's draw mode and master alpha.
TEST(ContentExports, PaintingReplacesSizeAndPixelsOnly)
{
    ContentFolder dir;
    const Bitmap32 pic = pattern(7, 9);
    Bitmap32 b = sentinel();
    // The sentinel is 3 × 2 and the picture is 7 × 9. The size and pixels are replaced, while the
    // draw mode and master alpha checked below must survive.
    EXPECT_EQ(IconContent(dir.write("p.zimg", zimgBody(encodeBmp24(pic), {})).c_str(), &b), 1);
    EXPECT_TRUE(b == pic);
    EXPECT_EQ(b.drawMode(), DrawMode::Blend);
    EXPECT_EQ(b.masterAlpha(), 200);
}

TEST(ContentExports, IconMemContentReadsFromTheStart)
{
    const Bitmap32 pic = pattern(5, 5);
    const Bytes body = zimgBody(encodeBmp24(pic), encodeBmpGrey8(halfMask(5, 5, 50)));
    MemoryStream s(body);
    // The stream is left three bytes before its end. IconMemContent must still read the body from
    // its start.
    s.seek(int64_t(body.size()) - 3);
    Bitmap32 b;
    EXPECT_EQ(IconMemContent(&s, &b), 1);
    EXPECT_EQ(b.width(), 5);
    EXPECT_EQ(alphaOf(b.pixel(0, 0)), 255);
    EXPECT_EQ(alphaOf(b.pixel(4, 0)), 0);
    EXPECT_EQ(s.position(), int64_t(body.size())) << "the stream stays where the reading stopped";

    // Whatever follows the body is not read.
    Bytes longer = body;
    // Ten extra bytes follow the body. The stream's position must stop at the body's end, so they
    // are never read.
    longer.insert(longer.end(), 10, 0xEE);
    MemoryStream t(longer);
    Bitmap32 c;
    EXPECT_EQ(IconMemContent(&t, &c), 1);
    EXPECT_EQ(t.position(), int64_t(body.size()));
    EXPECT_TRUE(b == c);

    Bitmap32 untouched = sentinel();
    // A null stream or a null bitmap is refused with 0, and the bitmap is left as it was.
    EXPECT_EQ(IconMemContent(nullptr, &untouched), 0);
    expectUntouched(untouched);
    MemoryStream u(body);
    EXPECT_EQ(IconMemContent(&u, nullptr), 0);
}

// A caller's stream that fails on reading: the failure stays inside.
TEST(ContentExports, FailingCallerStreamIsAFailure)
{
    class Broken : public MemoryStream {
    public:
        using MemoryStream::MemoryStream;
        // Every read throws a StreamError. The export must catch it, return 0 and leave the
        // caller's bitmap as it was.
        size_t read(void*, size_t) override { throw StreamError("device gone"); }
    };
    Broken s(zimgBody(encodeBmp24(pattern(3, 3)), {}));
    Bitmap32 b = sentinel();
    EXPECT_EQ(IconMemContent(&s, &b), 0);
    expectUntouched(b);
}
