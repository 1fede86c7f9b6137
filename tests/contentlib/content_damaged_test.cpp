// Damaged content files: every one is refused with the failure result, the
// caller's bitmap and rectangle stay as they were, and nothing crashes,
// leaks or allocates what a damaged length asks for.
#include "content_fixtures.h"

#include <functional>

using namespace zib;
using namespace zib::contenttest;
using namespace zib::contentwriter;

namespace {

// Picks the entry point. Icon writes a file and tries the icon, border and balloon readers on it;
// Balloon and Frame write a file for their own reader; Stream passes the bytes to IconMemContent
// with no file.
enum class Via { Icon, Balloon, Frame, Stream };

struct Damaged {
    std::string name;
    // The name feeds SCOPED_TRACE, so a failure names its row.
    std::string file;  // file name; its extension chooses the reader
    Bytes data;
    Via via;
};

// Keeps the first n bytes. An n past the end leaves the data whole.
Bytes cut(Bytes b, size_t n)
{
    b.resize(std::min(n, b.size()));
    return b;
}

// Damages a copy through the fixtures' put32, so each original can feed many rows.
Bytes with32(Bytes b, size_t at, int32_t v)
{
    put32(b, at, v);
    return b;
}

Bytes with8(Bytes b, size_t at, uint8_t v)
{
    // at() throws for an offset past the end, so a wrong offset fails the test instead of writing
    // outside the bytes.
    b.at(at) = v;
    return b;
}

uint32_t be32(const Bytes& b, size_t at)
{
    // Reads big-endian, as PNG stores lengths and sizes; the bytes 00 00 00 0D read as 13.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

Bytes withBe32(Bytes b, size_t at, uint32_t v)
{
    // The inverse of be32: the most significant byte is written first.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    return b;
}

// Offset of the first IDAT chunk's data in a PNG file.
size_t idatData(const Bytes& png)
{
    // Starts after the 8-byte PNG signature. Each chunk is 4 bytes of length, 4 of type, the data,
    // then a 4-byte CRC, hence 12 + len. It returns 0 when there is no IDAT.
    size_t at = 8;
    while (at + 8 <= png.size()) {
        const uint32_t len = be32(png, at);
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
            return at + 8;
        at += 12 + len;
    }
    return 0;
}

// A BMP file header claiming a picture of w x h.
Bytes bmpClaiming(int32_t w, int32_t h, int bits = 24)
{
    // Starts from a valid 2 x 2 24-bit BMP, then overwrites the info header's width at 18, its
    // height at 22 and the low byte of its bit count at 28.
    Bytes b = encodeBmp24(pattern(2, 2));
    put32(b, 18, w);
    put32(b, 22, h);
    b[28] = uint8_t(bits);
    return b;
}

std::vector<Damaged> damagedFiles()
{
    // A 9 x 7 pattern with an alpha ramp, so the mask holds varied values rather than a single
    // one.
    const Bitmap32 pic = withAlphaRamp(pattern(9, 7));
    const Bytes bmp = encodeBmp24(pic);
    const Bytes jpeg = encodeJpeg(pic);
    const Bytes png = encodePng(pic);
    const Bytes mask = encodePng(alphaAsGrey(pic), PngKind::Grey);
    const Bytes zimg = zimgBody(jpeg, mask);
    // Body layout, as the offsets below use it: N1 at 0, then N1 bytes of colour picture from 4,
    // then N2 at 4 + n1, then the mask.
    const size_t n1 = jpeg.size();
    const Bytes ztxtFile = ztxt({1, 2, 3, 4}, png);
    FrameHeader fh;
    // Only the corner and top edge sizes are set; the rest keep their defaults.
    fh.topLeftWidth = fh.topLeftHeight = fh.topRightWidth = fh.topRightHeight = 3;
    fh.topWidth = fh.topHeight = 2;
    const Bytes zfrmFile = zfrm(fh, zimg);
    const Bytes tga = encodeTga(pic);
    TgaOptions rleOptions;
    rleOptions.rle = true;
    const Bytes tgaRle = encodeTga(pic, rleOptions);
    // The start of the PNG's compressed data, where the "broken data" rows change a byte.
    const size_t idat = idatData(png);

    std::vector<Damaged> list;
    auto add = [&](std::string name, std::string file, Bytes data, Via via) {
        list.push_back({std::move(name), std::move(file), std::move(data), via});
    };

    // .zimg, from a file and from a stream.
    for (Via via : {Via::Icon, Via::Stream}) {
        // The same zimg rows run twice, once from a file and once from a stream, and the tag keeps
        // their traces apart.
        const std::string tag = via == Via::Icon ? "zimg file: " : "zimg stream: ";
        add(tag + "empty", "d.zimg", {}, via);
        add(tag + "cut inside N1", "d.zimg", cut(zimg, 2), via);
        add(tag + "cut after N1", "d.zimg", cut(zimg, 4), via);
        add(tag + "cut inside the colour picture", "d.zimg", cut(zimg, 4 + n1 / 2), via);
        add(tag + "cut inside N2", "d.zimg", cut(zimg, 4 + n1 + 2), via);
        add(tag + "cut inside the mask", "d.zimg", cut(zimg, zimg.size() - 10), via);
        // N1 claims the whole body's size, more bytes than follow it.
        add(tag + "N1 one too large", "d.zimg", with32(zimg, 0, int32_t(zimg.size())), via);
        add(tag + "N1 largest", "d.zimg", with32(zimg, 0, INT32_MAX), via);
        add(tag + "N1 negative", "d.zimg", with32(zimg, 0, -1), via);
        add(tag + "N1 smallest", "d.zimg", with32(zimg, 0, INT32_MIN), via);
        add(tag + "N1 zero", "d.zimg", with32(zimg, 0, 0), via);
        add(tag + "N2 one too large", "d.zimg", with32(zimg, 4 + n1, int32_t(mask.size() + 1)), via);
        add(tag + "N2 largest", "d.zimg", with32(zimg, 4 + n1, INT32_MAX), via);
        add(tag + "colour picture with wrong leading bytes", "d.zimg", with8(zimg, 4, 'X'), via);
        add(tag + "JPEG cut short inside its length", "d.zimg",
            zimgBody(cut(jpeg, jpeg.size() / 2), mask), via);
        add(tag + "JPEG header only", "d.zimg", zimgBody(cut(jpeg, 4), mask), via);
        // The header claims 100000 x 100000; the row expects refusal without allocating that.
        add(tag + "BMP claiming a huge size", "d.zimg", zimgBody(bmpClaiming(100000, 100000), mask), via);
        // As the row name says, each side is within the side cap while the pixel count passes the
        // pixel cap, so the two caps are tested apart.
        add(tag + "BMP within the side cap, beyond the pixel cap", "d.zimg",
            zimgBody(bmpClaiming(16000, 16000), mask), via);
        add(tag + "BMP negative width", "d.zimg", zimgBody(bmpClaiming(-5, 5), mask), via);
        add(tag + "BMP zero height", "d.zimg", zimgBody(bmpClaiming(5, 0), mask), via);
        add(tag + "BMP rows cut short", "d.zimg", zimgBody(cut(bmp, bmp.size() - 9), mask), via);
        add(tag + "BMP unknown depth", "d.zimg", zimgBody(bmpClaiming(2, 2, 7), mask), via);
        add(tag + "BMP mask claiming a huge size", "d.zimg", zimgBody(jpeg, bmpClaiming(100000, 3)), via);
        add(tag + "PNG mask cut short", "d.zimg", zimgBody(jpeg, cut(mask, mask.size() - 20)), via);
        add(tag + "PNG mask with broken data", "d.zimg",
            zimgBody(jpeg, with8(mask, idatData(mask) + 2, 0xFF)), via);
        // The PNG width sits at 16, in IHDR after the signature and the chunk's length and type.
        add(tag + "PNG mask claiming a huge size", "d.zimg", zimgBody(jpeg, withBe32(mask, 16, 30000)), via);
        // Width 16000 and height 1000 claim 16 million pixels, but the data is still the original
        // mask's.
        add(tag + "PNG mask with a large size and little data", "d.zimg",
            zimgBody(jpeg, withBe32(withBe32(mask, 16, 16000), 20, 1000)), via);
    }

    // .ztxt
    for (size_t at : {size_t(0), size_t(3), size_t(8), size_t(16), size_t(18), size_t(20), size_t(40),
                      ztxtFile.size() - 1})
        add("ztxt cut at " + std::to_string(at), "d.ztxt", cut(ztxtFile, at), Via::Balloon);
    // The field at 16 is what the names call N, the PNG's length, as the "one too large" row shows
    // with png.size() + 1. The cut rows above reach from an empty file to one byte short.
    add("ztxt N zero", "d.ztxt", with32(ztxtFile, 16, 0), Via::Balloon);
    add("ztxt N negative", "d.ztxt", with32(ztxtFile, 16, -20), Via::Balloon);
    add("ztxt N smallest", "d.ztxt", with32(ztxtFile, 16, INT32_MIN), Via::Balloon);
    add("ztxt N one too large", "d.ztxt", with32(ztxtFile, 16, int32_t(png.size() + 1)), Via::Balloon);
    add("ztxt N largest", "d.ztxt", with32(ztxtFile, 16, INT32_MAX), Via::Balloon);
    add("ztxt picture not a PNG", "d.ztxt", ztxt({1, 2, 3, 4}, jpeg), Via::Balloon);
    add("ztxt PNG with broken data", "d.ztxt", ztxt({1, 2, 3, 4}, with8(png, idat + 3, 0x00)), Via::Balloon);
    // N takes bytes 16 to 19, so the PNG begins at 20 and 21 is the second byte of its signature.
    add("ztxt PNG with wrong leading bytes", "d.ztxt", with8(ztxtFile, 21, 'Q'), Via::Balloon);

    // .zfrm
    for (size_t at : {size_t(0), size_t(67), size_t(70), size_t(100), size_t(155), size_t(156), size_t(158),
                      size_t(160), size_t(156 + 4 + n1 / 2)})
        add("zfrm cut at " + std::to_string(at), "d.zfrm", cut(zfrmFile, at), Via::Frame);
    // The body's N1 sits at 156, so the cuts above at 155 to 160 fall around it and inside it.
    add("zfrm body N1 largest", "d.zfrm", with32(zfrmFile, 156, INT32_MAX), Via::Frame);
    add("zfrm body N1 negative", "d.zfrm", with32(zfrmFile, 156, -7), Via::Frame);
    add("zfrm body N2 too large", "d.zfrm", with32(zfrmFile, 156 + 4 + n1, int32_t(mask.size() + 5)),
        Via::Frame);
    // 156 + 4 = 160 is the first byte of the body's colour picture.
    add("zfrm body colour not JPEG or BMP", "d.zfrm", with8(zfrmFile, 160, 'Z'), Via::Frame);

    // plain PNG
    add("png empty", "d.png", {}, Via::Icon);
    add("png wrong leading bytes", "d.png", with8(png, 1, 'X'), Via::Icon);
    add("png holding a JPEG", "d.png", jpeg, Via::Icon);
    add("png cut in the header", "d.png", cut(png, 20), Via::Icon);
    add("png cut in the data", "d.png", cut(png, png.size() - 16), Via::Icon);
    add("png broken data", "d.png", with8(png, idat + 1, 0xFF), Via::Icon);
    // IHDR holds the width at 16 and the height at 20.
    add("png width zero", "d.png", withBe32(png, 16, 0), Via::Icon);
    add("png width beyond the caps", "d.png", withBe32(png, 16, 0x7FFFFFFF), Via::Icon);
    // Claims 4000 x 4000 while carrying data for only 9 x 7.
    add("png large size, little data", "d.png", withBe32(withBe32(png, 16, 4000), 20, 4000), Via::Icon);

    // plain TGA
    add("tga empty", "d.tga", {}, Via::Icon);
    add("tga header cut", "d.tga", cut(tga, 10), Via::Icon);
    add("tga pixels cut", "d.tga", cut(tga, tga.size() - 1), Via::Icon);
    add("tga run-length data cut", "d.tga", cut(tgaRle, tgaRle.size() - 2), Via::Icon);
    // The image type is at byte 2; the row name calls type 5 unknown.
    add("tga unknown type", "d.tga", with8(tga, 2, 5), Via::Icon);
    add("tga type 0 (no picture)", "d.tga", with8(tga, 2, 0), Via::Icon);
    add("tga unknown depth", "d.tga", with8(tga, 16, 12), Via::Icon);
    // The width is the little-endian pair at 12 and 13.
    add("tga width zero", "d.tga", with8(with8(tga, 12, 0), 13, 0), Via::Icon);
    // Width and height both become 65535.
    add("tga largest size, little data", "d.tga",
        with8(with8(with8(with8(tga, 12, 0xFF), 13, 0xFF), 14, 0xFF), 15, 0xFF), Via::Icon);
    // Each pair reads 0x0FA0 little-endian, so the claim is 4000 x 4000.
    add("tga run-length large size, little data", "d.tga",
        with8(with8(with8(with8(tgaRle, 12, 0xA0), 13, 0x0F), 14, 0xA0), 15, 0x0F), Via::Icon);
    {
        // A run that passes the end of the picture.
        Bytes b(tga.begin(), tga.begin() + 18);
        // Only the 18-byte header is kept, with the image type switched to run-length true colour.
        b[2] = 10;
        b[12] = 2, b[13] = 0, b[14] = 2, b[15] = 0;  // 2 x 2
        // A packet byte with its top bit set is a run of its low 7 bits plus one pixels, here 10,
        // against the 4 a 2 x 2 picture holds.
        b.push_back(0x80 | 9);                      // 10 pixels
        b.insert(b.end(), {1, 2, 3, 4});
        add("tga run passes the end", "d.tga", b, Via::Icon);
    }
    {
        // Colour-mapped picture with an index outside its map.
        Bytes b = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0};
        b.insert(b.end(), {10, 20, 30, 40, 50, 60});
        b.insert(b.end(), {0, 5});
        add("tga colour index outside the map", "d.tga", b, Via::Icon);
        // Clears byte 1, the colour map type, while the header still describes a colour-mapped
        // picture.
        Bytes noMap = b;
        noMap[1] = 0;
        add("tga colour-mapped without a map", "d.tga", noMap, Via::Icon);
        Bytes longMap = b;
        // The map length at bytes 5 and 6 claims 65535 entries.
        longMap[5] = 0xFF, longMap[6] = 0xFF;
        add("tga colour map longer than the file", "d.tga", longMap, Via::Icon);
    }
    // The id length at byte 0 claims 255 bytes, more than the file holds.
    add("tga id field longer than the file", "d.tga", with8(tga, 0, 0xFF), Via::Icon);
    return list;
}

// Gives the reader's result: the tests take 1 as success and 0 as refusal.
int32_t runDamaged(const ContentFolder& dir, const Damaged& d, Bitmap32& b, ContentRect& r)
{
    switch (d.via) {
    case Via::Stream: {
        MemoryStream s(d.data);
        return IconMemContent(&s, &b);
    }
    case Via::Icon: {
        const std::string path = dir.write(d.file, d.data);
        const int32_t icon = IconContent(path.c_str(), &b);
        // The same file must get the same answer from the border and balloon readers, so one row
        // covers all three file readers.
        EXPECT_EQ(BorderContent(path.c_str(), &b), icon);
        EXPECT_EQ(BalloonContent(path.c_str(), &b, &r), icon);
        return icon;
    }
    case Via::Balloon: return BalloonContent(dir.write(d.file, d.data).c_str(), &b, &r);
    // 33 x 21 matches the originals test, so only the damage differs between the two tests.
    case Via::Frame: return FrameContent(dir.write(d.file, d.data).c_str(), &b, 33, 21);
    }
    // Reached only for a value outside the enum; -1 matches neither 0 nor 1, so the row fails.
    return -1;
}

}  // namespace

TEST(ContentDamaged, EveryDamagedFileIsRefusedAndTouchesNothing)
{
    // One folder serves every row, and rows reuse names such as d.zimg.
    ContentFolder dir;
    for (const Damaged& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        // A sentinel bitmap and a 7,7,7,7 rectangle show whether a refusing reader wrote anything.
        Bitmap32 b = sentinel();
        ContentRect r{7, 7, 7, 7};
        EXPECT_EQ(runDamaged(dir, d, b, r), 0);
        expectUntouched(b);
        EXPECT_TRUE(sameRect(r, {7, 7, 7, 7}));
    }
}

// The undamaged originals of the table load, so each refusal above comes
// from its damage.
TEST(ContentDamaged, OriginalsOfTheTableLoad)
{
    // Builds the same originals that damagedFiles starts from, with the same frame header and
    // options.
    ContentFolder dir;
    const Bitmap32 pic = withAlphaRamp(pattern(9, 7));
    const Bytes mask = encodePng(alphaAsGrey(pic), PngKind::Grey);
    const Bytes zimg = zimgBody(encodeJpeg(pic), mask);
    FrameHeader fh;
    fh.topLeftWidth = fh.topLeftHeight = fh.topRightWidth = fh.topRightHeight = 3;
    fh.topWidth = fh.topHeight = 2;
    TgaOptions rleOptions;
    rleOptions.rle = true;
    Bitmap32 b;
    ContentRect r{};
    EXPECT_EQ(IconContent(dir.write("a.zimg", zimg).c_str(), &b), 1);
    MemoryStream s(zimg);
    EXPECT_EQ(IconMemContent(&s, &b), 1);
    EXPECT_EQ(BalloonContent(dir.write("a.ztxt", ztxt({1, 2, 3, 4}, encodePng(pic))).c_str(), &b, &r), 1);
    EXPECT_EQ(FrameContent(dir.write("a.zfrm", zfrm(fh, zimg)).c_str(), &b, 33, 21), 1);
    EXPECT_EQ(IconContent(dir.write("a.png", encodePng(pic)).c_str(), &b), 1);
    EXPECT_EQ(IconContent(dir.write("a.tga", encodeTga(pic)).c_str(), &b), 1);
    EXPECT_EQ(IconContent(dir.write("b.tga", encodeTga(pic, rleOptions)).c_str(), &b), 1);
    // A colour-mapped TGA like the damaged ones, with a good index.
    Bytes mapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0, 10, 20, 30, 40, 50, 60, 0, 1};
    EXPECT_EQ(IconContent(dir.write("m.tga", mapped).c_str(), &b), 1);
    // The last two bytes are colour indices; the second pixel must show the map entry its index
    // picks, not the index byte itself.
    EXPECT_EQ(b.pixel(1, 0), color32(60, 50, 40));
}
