// Picture files: every format recognised by its bytes and decoded to the
// right pixels (checked against FFmpeg's own decoding where it writes the
// format), and every kind of bad file refused with its reason and no picture.
#include "platform/picture_file.h"

#include "platform/bmp.h"
#include "tools/content/content_writer.h"
#include "tools/pictures/picture_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace zib;
namespace cw = zib::contentwriter;
namespace pw = zib::picturewriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Smooth colours with a transparent corner and a half-transparent row.
Bitmap32 gradient(int w, int h, bool alpha)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = 255;
            // Alpha is 0 in the 4 x 4 top-left corner and 128 along the bottom row when alpha is
            // asked for.
            if (alpha)
                a = (x < 4 && y < 4) ? 0 : (y == h - 1 ? 128 : 255);
            // Red spreads over the width and green over the height, so w and h must be at least 2;
            // for w = 40, x = 20 gives 20 * 255 / 39 = 130 and x = 39 gives 255.
            b.setPixel(x, y, color32(x * 255 / (w - 1), y * 255 / (h - 1), 128 + (x + y) % 64, a));
        }
    return b;
}

// A handful of colours (GIF and palette fixtures); fully transparent corner.
Bitmap32 flat(int w, int h)
{
    Bitmap32 b(w, h);
    // Pixel value 0 marks the 3 x 3 corner; elsewhere colour changes every 5 columns and 4 rows,
    // so 40 x 30 uses at most 8 x 8 colours, well within a 256-entry GIF palette.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, (x < 3 && y < 3) ? 0 : color32((x / 5) * 40, (y / 4) * 30, 200 - (x / 5) * 10));
    return b;
}

// Largest difference of any channel, alpha included; a transparent pixel
// matches any transparent pixel.
int maxDiff(const Bitmap32& a, const Bitmap32& b)
{
    // Differing sizes return 1000, above every tolerance used here, so a wrong size fails the
    // comparison before any pixel is read.
    if (a.width() != b.width() || a.height() != b.height())
        return 1000;
    int d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.pixel(x, y), q = b.pixel(x, y);
            if (alphaOf(p) == 0 && alphaOf(q) == 0)
                continue;
            d = std::max({d, std::abs(redOf(p) - redOf(q)), std::abs(greenOf(p) - greenOf(q)),
                          std::abs(blueOf(p) - blueOf(q)), std::abs(alphaOf(p) - alphaOf(q))});
        }
    return d;
}

Bitmap32 greyOf(const Bitmap32& b)
{
    Bitmap32 g(b.width(), b.height());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // Builds the expected picture for the grey JPEG 2000 case by putting each pixel's
            // intensity in all three channels.
            const int i = intensityOf(b.pixel(x, y));
            g.setPixel(x, y, color32(i, i, i));
        }
    return g;
}

Bitmap32 opaque(Bitmap32 b)
{
    // Formats without alpha decode as opaque, and maxDiff compares alpha too, so their expected
    // pictures must be opaque as well.
    b.setAlpha(255);
    return b;
}

class PictureFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const Bytes& data)
    {
        // Files live in the fixture's temporary folder, which QTemporaryDir removes when the
        // fixture is destroyed; writing the same name again replaces the file.
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        cw::writeFile(path, data);
        return path;
    }
    QTemporaryDir dir;
};

Bytes fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file gives no bytes, which ffmpegDecode then treats as a size mismatch.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return Bytes(a.begin(), a.end());
}

void putBe32(Bytes& b, size_t at, uint32_t v)
{
    // Most significant byte first at b[at]: 100000 is 0x000186A0 and becomes 00 01 86 A0; the
    // caller keeps at + 3 inside b.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void putLe32(Bytes& b, size_t at, uint32_t v)
{
    // Least significant byte first: 100000 becomes A0 86 01 00.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void putLe16(Bytes& b, size_t at, int v)
{
    // Low byte then high byte: 65535 becomes FF FF.
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t(v >> 8);
}
size_t find(const Bytes& b, std::initializer_list<uint8_t> what)
{
    const auto it = std::search(b.begin(), b.end(), what.begin(), what.end());
    // Callers add offsets to the result, so each fixture must contain the pattern it searches for.
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// Runs ffmpeg with the arguments; false when it is missing or fails.
bool ffmpeg(const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable("ffmpeg");
    if (exe.isEmpty())
        return false;
    QProcess p;
    // -y lets ffmpeg overwrite an existing output, -nostdin keeps it from reading the terminal,
    // and only errors are logged.
    p.start(exe, QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + args);
    // A run longer than 30 seconds, a crash or a non-zero exit code all give false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// FFmpeg's decoding of a picture file, as RGBA.
Bitmap32 ffmpegDecode(const QString& path, int w, int h)
{
    const QString raw = path + ".raw";
    // The raw RGBA output is written next to the input, with ".raw" added to its name.
    if (!ffmpeg({"-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", raw}))
        return {};
    const Bytes b = fileBytes(raw);
    // The byte count must be exactly w * h * 4, 96 * 72 * 4 = 27648 for the fixtures; a failed
    // conversion, another size or extra frames return an empty bitmap.
    if (b.size() != size_t(w) * size_t(h) * 4)
        return {};
    Bitmap32 out(w, h);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        out.bits()[i] = color32(b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]);
    return out;
}

}  // namespace

TEST_F(PictureFileTest, EveryFormatIsRecognisedByItsBytesAndDecoded)
{
    // Three 40 x 30 fixtures: with alpha, opaque, and few colours for the palette formats.
    const Bitmap32 rgba = gradient(40, 30, true);
    const Bitmap32 rgb = opaque(gradient(40, 30, false));
    const Bitmap32 few = flat(40, 30);
    struct Case {
        const char* name;
        Bytes data;
        PictureFormat format;
        Bitmap32 expected;
        int tolerance;
    };
    cw::TgaOptions rleTga;
    rleTga.rle = true;
    rleTga.topDown = true;
    // Lossless formats must match exactly, while the lossy JPEG cases allow a difference of 12 in
    // any channel.
    const Case cases[] = {
        {"png rgba", cw::encodePng(rgba), PictureFormat::Png, rgba, 0},
        {"png palette", cw::encodePng(few, cw::PngKind::Palette), PictureFormat::Png, few, 0},
        {"jpeg", cw::encodeJpeg(rgb, cw::JpegKind::Colour, {95, false, false}), PictureFormat::Jpeg, rgb, 12},
        {"jpeg progressive", cw::encodeJpeg(rgb, cw::JpegKind::Colour, {95, false, true}), PictureFormat::Jpeg,
         rgb, 12},
        {"jp2 rgb", pw::encodeJpeg2000(rgb), PictureFormat::Jpeg2000, rgb, 0},
        {"jp2 rgba", pw::encodeJpeg2000(rgba, pw::Jpeg2000Kind::Rgba), PictureFormat::Jpeg2000, rgba, 0},
        {"j2k grey", pw::encodeJpeg2000(rgb, pw::Jpeg2000Kind::Grey, pw::Jpeg2000Container::Codestream),
         PictureFormat::Jpeg2000, greyOf(rgb), 0},
        {"bmp 24", encodeBmp24(rgb), PictureFormat::Bmp, rgb, 0},
        {"bmp 32", encodeBmp32(rgba), PictureFormat::Bmp, rgba, 0},
        {"gif", pw::encodeGif(few), PictureFormat::Gif, few, 0},
        {"tga 32 rle", cw::encodeTga(rgba, rleTga), PictureFormat::Tga, rgba, 0},
        {"tga 24", cw::encodeTga(rgb, {24, 0, false, false, false}), PictureFormat::Tga, rgb, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name says nothing: the bytes decide.
        const PictureFile r = loadPictureFile(write("picture.jpg", c.data));
        ASSERT_TRUE(r.ok()) << r.details;
        EXPECT_EQ(r.format, c.format);
        EXPECT_LE(maxDiff(r.picture, c.expected), c.tolerance);
    }
}

TEST_F(PictureFileTest, GifDetails)
{
    // Interlaced rows, an image placed on a larger screen, and a transparent
    // colour: the screen around the image and the transparent pixels are
    // transparent, the rest lands where the image says.
    const Bitmap32 few = flat(21, 17);
    pw::GifOptions o;
    o.interlaced = true;
    o.left = 5;
    o.top = 3;
    o.screenWidth = 30;
    o.screenHeight = 24;
    const Bytes placed = pw::encodeGif(few, o);
    // decodePictureFile reads from memory, so no file is involved in this test.
    const PictureFile r = decodePictureFile(placed.data(), placed.size());
    ASSERT_TRUE(r.ok()) << r.details;
    Bitmap32 expected(30, 24);
    expected.draw(5, 3, few);
    // Expected is the 21 x 17 image drawn at (5, 3) on an empty 30 x 24 bitmap; (6, 4) is image
    // pixel (1, 1), inside its 3 x 3 corner.
    EXPECT_EQ(maxDiff(r.picture, expected), 0);
    // (0, 0) lies on the screen outside the image.
    EXPECT_EQ(r.picture.pixel(0, 0), 0u);
    EXPECT_EQ(alphaOf(r.picture.pixel(6, 4)), 0);  // the image's own transparent corner

    // Enough different runs that the code table fills and is reset several
    // times.
    Bitmap32 busy(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            busy.setPixel(x, y, color32(((x * 7 + y * 13) % 15) * 17, ((x * y) % 5) * 50, (x % 3) * 100));
    const Bytes data = pw::encodeGif(busy);
    const PictureFile b = decodePictureFile(data.data(), data.size());
    ASSERT_TRUE(b.ok()) << b.details;
    EXPECT_EQ(maxDiff(b.picture, busy), 0);
}

TEST_F(PictureFileTest, AgreesWithFfmpegOnTheFilesItWrites)
{
    // testsrc2 is a lavfi test pattern; one 96 x 72 frame is written in each format.
    const QString source = "testsrc2=size=96x72";
    const QString gif = dir.filePath("ff.gif");
    const QString j2k = dir.filePath("ff.j2k");
    const QString jp2 = dir.filePath("ff.jp2");
    // If any fixture cannot be written, because ffmpeg is missing or lacks an encoder, the test is
    // skipped rather than failed.
    if (!ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", gif}) ||
        !ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-c:v", "jpeg2000", "-pix_fmt", "rgb24", "-pred",
                 "dwt53", "-format", "j2k", "-f", "image2", j2k}) ||
        !ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-c:v", "jpeg2000", "-pix_fmt", "yuv420p",
                 "-format", "jp2", "-f", "image2", jp2}))
        GTEST_SKIP() << "ffmpeg cannot write the fixtures";
    struct Case {
        QString path;
        PictureFormat format;
        int tolerance;
    };
    // The subsampled file's chroma is stretched and converted differently by
    // the two decoders; the others are lossless.
    for (const Case& c : {Case{gif, PictureFormat::Gif, 0}, Case{j2k, PictureFormat::Jpeg2000, 0},
                          Case{jp2, PictureFormat::Jpeg2000, 40}}) {
        SCOPED_TRACE(c.path.toStdString());
        const PictureFile r = loadPictureFile(c.path.toStdString());
        ASSERT_TRUE(r.ok()) << r.details;
        EXPECT_EQ(r.format, c.format);
        // Both decodings must have the size the fixtures were made with, else the empty result
        // fails the assertion.
        const Bitmap32 theirs = ffmpegDecode(c.path, 96, 72);
        ASSERT_FALSE(theirs.empty());
        EXPECT_LE(maxDiff(r.picture, theirs), c.tolerance);
    }
}

TEST_F(PictureFileTest, BadFilesGiveAReasonAndNoPicture)
{
    const Bitmap32 rgb = opaque(gradient(64, 48, false));
    const Bitmap32 few = flat(64, 48);
    const Bytes png = cw::encodePng(rgb), jpeg = cw::encodeJpeg(rgb), bmp = encodeBmp24(rgb);
    const Bytes gif = pw::encodeGif(few), tga = cw::encodeTga(rgb, {24, 0, false, false, false});
    const Bytes jp2 = pw::encodeJpeg2000(rgb), j2k = pw::encodeJpeg2000(rgb, pw::Jpeg2000Kind::Rgb,
                                                                        pw::Jpeg2000Container::Codestream);
    // Keeps the first half of the bytes, cutting the file short.
    auto half = [](Bytes b) {
        b.resize(b.size() / 2);
        return b;
    };
    auto huge = [](Bytes b, const std::function<void(Bytes&)>& patch) {
        // The patch works on a copy, so the untouched fixtures stay valid for the cut-short cases.
        patch(b);
        return b;
    };
    // 100000 x 100000 where the format can say it, else nearly 65536 x 65536.
    const Bytes hugePng = huge(png, [](Bytes& b) {
        // PNG's IHDR width and height sit at bytes 16 and 20, after the 8-byte signature and the
        // chunk's length and type, big-endian.
        putBe32(b, 16, 100000);
        putBe32(b, 20, 100000);
    });
    const Bytes hugeBmp = huge(bmp, [](Bytes& b) {
        // BMP's info header keeps width at byte 18 and height at byte 22, little-endian.
        putLe32(b, 18, 100000);
        putLe32(b, 22, 100000);
    });
    const Bytes hugeGif = huge(gif, [](Bytes& b) {
        // An image descriptor is 0x2C followed by left and top; searching for both as zero finds
        // one placed at (0, 0), with width at +5 and height at +7.
        const size_t d = find(b, {0x2C, 0, 0, 0, 0});
        putLe16(b, d + 5, 65535);
        putLe16(b, d + 7, 65535);
    });
    const Bytes hugeTga = huge(tga, [](Bytes& b) {
        // TGA's header keeps width at byte 12 and height at byte 14, little-endian.
        putLe16(b, 12, 65535);
        putLe16(b, 14, 65535);
    });
    const Bytes hugeJpeg = huge(jpeg, [](Bytes& b) {
        // After FF C0 come a two-byte length and a precision byte, so height starts at sof + 5 and
        // width at sof + 7, both big-endian.
        const size_t sof = find(b, {0xFF, 0xC0});
        b[sof + 5] = b[sof + 7] = 0xFF;  // 65280 x 65280: within what JPEG can say
        b[sof + 6] = b[sof + 8] = 0x00;
    });
    auto hugeJ2k = [](Bytes b) {
        // After FF 51 come Lsiz and Rsiz, so Xsiz is at +6, Ysiz at +10, and the tile width and
        // height at +22 and +26.
        const size_t siz = find(b, {0xFF, 0x51});
        putBe32(b, siz + 6, 100000);   // Xsiz
        putBe32(b, siz + 10, 100000);  // Ysiz
        putBe32(b, siz + 22, 100000);  // one tile
        putBe32(b, siz + 26, 100000);
        return b;
    };
    // OpenJPEG sets up every tile while it reads the header: 6000 tiles of
    // one pixel are refused before it does.
    Bytes manyTiles = pw::encodeJpeg2000(opaque(gradient(100, 60, false)), pw::Jpeg2000Kind::Rgb,
                                         pw::Jpeg2000Container::Codestream);
    {
        const size_t siz = find(manyTiles, {0xFF, 0x51});
        // Tiles of 1 x 1 over 100 x 60 pixels make 100 * 60 = 6000 tiles.
        putBe32(manyTiles, siz + 22, 1);
        putBe32(manyTiles, siz + 26, 1);
    }
    // Precincts of 2 x 2 and code blocks of 4 x 4 over one resolution: a
    // quarter of a million records per component before any data is read.
    Bytes tinyBlocks = pw::encodeJpeg2000(opaque(gradient(512, 512, false)), pw::Jpeg2000Kind::Rgb,
                                          pw::Jpeg2000Container::Codestream);
    {
        const size_t cod = find(tinyBlocks, {0xFF, 0x52});
        // Lcod counts itself but not the marker, so the old segment spans 2 + length bytes from
        // cod.
        const size_t length = size_t(tinyBlocks[cod + 2]) << 8 | tinyBlocks[cod + 3];
        // The ten bytes after Lcod are Scod, progression order, two layer bytes, colour transform,
        // decomposition levels, code block width and height exponents, code block style and
        // wavelet transform.
        Bytes segment(tinyBlocks.begin() + long(cod) + 4, tinyBlocks.begin() + long(cod) + 14);
        segment[0] |= 1;                  // precincts given
        segment[5] = 0;                   // no decomposition
        // Exponent 0 means 2 to the power 0 + 2, which is 4.
        segment[6] = segment[7] = 0;      // code blocks of 4 x 4
        segment.push_back(0x11);          // precincts of 2 x 2
        // The new segment is 11 bytes, so its length field is 13.
        const Bytes head{0xFF, 0x52, 0x00, uint8_t(segment.size() + 2)};
        segment.insert(segment.begin(), head.begin(), head.end());
        // The whole old segment, with any precinct sizes it had, is replaced by the rebuilt one.
        tinyBlocks.erase(tinyBlocks.begin() + long(cod), tinyBlocks.begin() + long(cod + 2 + length));
        tinyBlocks.insert(tinyBlocks.begin() + long(cod), segment.begin(), segment.end());
    }
    // Plain text matches no format's signature.
    const std::string text = "These are not the pixels you are looking for.\n";

    struct Case {
        const char* name;
        Bytes data;
        PictureFileError error;
    };
    // Truncation gives Damaged, headers claiming huge sizes give TooLarge, and the tile and
    // precinct cases give Damaged.
    const Case cases[] = {
        {"png cut short", half(png), PictureFileError::Damaged},
        {"jpeg cut short", half(jpeg), PictureFileError::Damaged},
        {"jp2 cut short", half(jp2), PictureFileError::Damaged},
        {"j2k cut short", half(j2k), PictureFileError::Damaged},
        {"bmp cut short", half(bmp), PictureFileError::Damaged},
        {"gif cut short", half(gif), PictureFileError::Damaged},
        {"tga cut short", half(tga), PictureFileError::Damaged},
        {"png huge", hugePng, PictureFileError::TooLarge},
        {"bmp huge", hugeBmp, PictureFileError::TooLarge},
        {"gif huge", hugeGif, PictureFileError::TooLarge},
        {"tga huge", hugeTga, PictureFileError::TooLarge},
        {"jpeg huge", hugeJpeg, PictureFileError::TooLarge},
        {"jp2 huge", hugeJ2k(jp2), PictureFileError::TooLarge},
        {"j2k huge", hugeJ2k(j2k), PictureFileError::TooLarge},
        {"j2k one-pixel tiles", manyTiles, PictureFileError::Damaged},
        {"j2k tiny precincts and code blocks", tinyBlocks, PictureFileError::Damaged},
        {"text", Bytes(text.begin(), text.end()), PictureFileError::UnknownFormat},
        {"empty", Bytes(), PictureFileError::UnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is written under a .png name, whatever its bytes.
        const PictureFile r = loadPictureFile(write("bad.png", c.data));
        EXPECT_EQ(r.error, c.error) << r.details;
        EXPECT_TRUE(r.picture.empty());
        // Each refusal must carry a message in details as well as an error.
        EXPECT_FALSE(r.details.empty());
    }
    // Refused from its header, before the decoder sets up its records.
    const PictureFile tiny = loadPictureFile(write("tiny.j2k", tinyBlocks));
    EXPECT_NE(tiny.details.find("code blocks too small"), std::string::npos) << tiny.details;
}

TEST_F(PictureFileTest, WhatIsNotAFileCannotBeOpened)
{
    // Opening a FIFO for reading blocks until a writer appears, so this case also checks that
    // loadPictureFile returns CannotOpen without waiting for one.
    const std::string fifo = dir.filePath("pipe.png").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A missing file, a folder and the FIFO all give CannotOpen.
    for (const std::string& path : {dir.filePath("missing.png").toStdString(), dir.path().toStdString(), fifo}) {
        SCOPED_TRACE(path);
        const PictureFile r = loadPictureFile(path);
        EXPECT_EQ(r.error, PictureFileError::CannotOpen);
        EXPECT_TRUE(r.picture.empty());
    }
}
