#include "platform/font.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zib;

TEST(LogFontA, SixtyBytesInFieldOrder)
{
    LogFontA lf;
    lf.height = -12;
    lf.width = 3;
    lf.escapement = 4;
    lf.orientation = 5;
    lf.weight = 700;
    lf.italic = 1;
    lf.underline = 2;
    lf.strikeOut = 3;
    lf.charSet = 129;
    lf.outPrecision = 6;
    lf.clipPrecision = 7;
    lf.quality = 8;
    lf.pitchAndFamily = 9;
    lf.setFaceUtf8("Arial");
    MemoryStream s;
    lf.write(s);
    ASSERT_EQ(s.size(), 60);
    const auto& b = s.data();
    EXPECT_EQ(b[0], 0xF4);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(b[16], 0xBC);  // 700 = 0x2BC
    EXPECT_EQ(b[17], 0x02);
    const std::vector<uint8_t> bytes20(b.begin() + 20, b.begin() + 28);
    EXPECT_EQ(bytes20, (std::vector<uint8_t>{1, 2, 3, 129, 6, 7, 8, 9}));
    EXPECT_EQ(std::memcmp(b.data() + 28, "Arial\0", 6), 0);
    s.seek(0);
    EXPECT_EQ(LogFontA::read(s), lf);
}

TEST(LogFontA, FaceNameIsAtMost31BytesAndEndsInNul)
{
    LogFontA lf;
    lf.setFaceUtf8(std::string(40, 'x'));
    EXPECT_EQ(lf.faceUtf8(), std::string(31, 'x'));
    EXPECT_EQ(lf.faceName[31], 0);

    // A Korean name is cut on a whole character: 16 syllables are 32 bytes,
    // so 15 of them (30 bytes) fit.
    std::string korean;
    for (int i = 0; i < 16; ++i)
        korean += "가";
    lf.setFaceUtf8(korean);
    EXPECT_EQ(strnlen(lf.faceName.data(), 32), 30u);

    // A record whose name fills all 32 bytes reads back NUL-terminated.
    std::vector<uint8_t> raw(60, 0);
    std::memset(raw.data() + 28, 'A', 32);
    MemoryStream s(raw);
    const LogFontA r = LogFontA::read(s);
    EXPECT_EQ(r.faceName[31], 0);
    EXPECT_EQ(r.faceUtf8(), std::string(31, 'A'));
}

TEST(LogFontA, ShortRecordThrows)
{
    MemoryStream s(std::vector<uint8_t>(59, 0));
    EXPECT_THROW(LogFontA::read(s), StreamError);
    EXPECT_EQ(s.position(), 0);
}

TEST(Font, ToAndFromLogFont)
{
    Font f;
    f.name = "굴림";
    f.height = -14;
    f.style = fsBold | fsUnderline | fsStrikeOut;
    f.charSet = 129;
    f.pitch = FontPitch::Variable;
    const LogFontA lf = f.toLogFont();
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 0);
    EXPECT_EQ(lf.underline, 1);
    EXPECT_EQ(lf.strikeOut, 1);
    EXPECT_EQ(lf.pitchAndFamily, 2);
    EXPECT_EQ(std::string(lf.faceName.data()), "\xB1\xBC\xB8\xB2");

    Font g;
    g.color = 0x123456;
    g.fromLogFont(lf);
    EXPECT_EQ(g.name, "굴림");
    EXPECT_EQ(g.height, -14);
    EXPECT_EQ(g.style, uint32_t(fsBold | fsUnderline | fsStrikeOut));
    EXPECT_EQ(g.charSet, 129);
    EXPECT_EQ(g.pitch, FontPitch::Variable);
    EXPECT_EQ(g.color, 0x123456u);  // left as it was
}

TEST(Font, StyleFromRecordBytes)
{
    struct Case {
        int32_t weight;
        uint8_t italic, underline, strikeOut;
        uint32_t style;
    } cases[] = {
        {400, 0, 0, 0, 0},
        {699, 0, 0, 0, 0},
        {700, 0, 0, 0, fsBold},
        {900, 1, 0, 0, fsBold | fsItalic},
        {400, 0, 1, 1, fsUnderline | fsStrikeOut},
    };
    for (const auto& c : cases) {
        LogFontA lf;
        lf.weight = c.weight;
        lf.italic = c.italic;
        lf.underline = c.underline;
        lf.strikeOut = c.strikeOut;
        Font f;
        f.fromLogFont(lf);
        EXPECT_EQ(f.style, c.style) << "weight " << c.weight;
    }
}

TEST(Font, SystemColoursResolveToRgb)
{
    EXPECT_EQ(resolveWinColor(0x00123456), 0x00123456u);
    EXPECT_EQ(resolveWinColor(0xFF000008), 0x000000u);  // window text
    EXPECT_EQ(resolveWinColor(0xFF00000F), 0xF0F0F0u);  // button face
    EXPECT_EQ(resolveWinColor(0xFF000005), 0xFFFFFFu);  // window
}
