/*
 * Tests the logo object's stream format and its drawing. The stream holds an item count followed
 * by one record per item, and text items (kind 0) and picture items (kind 1) come back in order. A
 * stored kind other than 0 reads as a picture and is written back as kind 1. Loading appends to
 * the items already held, and damaged input throws StreamError with the item list left as it was.
 * The drawing tests check that items paint in list order and that a picture blends by its alpha.
 */
#include "engine/logo.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

// Builds a w x h picture in which every channel, alpha included, depends on the pixel's position,
// so a round trip that loses, swaps or reorders pixels or alpha shows up; pixel (1, 2), for
// example, is color32(20, 60, 99, 120).
Bitmap32 patterned(int w, int h)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, color32(x * 20, y * 30, 99, (x + y) * 40));
    return b;
}

TEST(Logo, EmptyLogoWritesFourZeroBytesAndDrawsNothing)
{
    LogoObj logo;
    MemoryStream s;
    logo.SaveToStream(s);
    // An empty logo stores nothing but its item count, a 32-bit zero, and drawing it leaves every
    // pixel of the frame as it was.
    EXPECT_EQ(s.data(), (std::vector<uint8_t>{0, 0, 0, 0}));
    Bitmap32 frame(64, 48, color32(1, 2, 3));
    logo.Draw(frame);
    EXPECT_EQ(frame, Bitmap32(64, 48, color32(1, 2, 3)));
}

TEST(Logo, TextAndPictureItemsRoundTripInOrder)
{
    LogoObj logo;
    auto t = std::make_unique<TextLogo>();
    t->rect = {10, 20, 200, 60};
    // The text holds non-ASCII characters and a CR LF pair, so the round trip checks that both
    // survive unchanged.
    t->text = "채널 이름\r\nChannel";
    t->fontName = "바탕";
    t->colour = 0x00FF8040;
    t->bold = true;
    t->italic = false;
    logo.Add(std::move(t));
    auto p = std::make_unique<ImageLogo>();
    p->rect = {500, 400, 620, 460};
    p->patch = true;
    p->picture = patterned(6, 3);
    logo.Add(std::move(p));

    MemoryStream s;
    logo.SaveToStream(s);
    s.seek(0);
    LogoObj back;
    back.LoadFromStream(s);
    // Loading must consume every byte the save wrote, with nothing left over between or after the
    // records.
    EXPECT_EQ(s.remaining(), 0);
    ASSERT_EQ(back.items.size(), 2u);
    auto* bt = dynamic_cast<TextLogo*>(back.items[0].get());
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->kind, 0);
    EXPECT_EQ(bt->rect, (IntRect{10, 20, 200, 60}));
    EXPECT_EQ(bt->text, "채널 이름\r\nChannel");
    EXPECT_EQ(bt->fontName, "바탕");
    EXPECT_EQ(bt->colour, 0x00FF8040u);
    EXPECT_TRUE(bt->bold);
    EXPECT_FALSE(bt->italic);
    auto* bp = dynamic_cast<ImageLogo*>(back.items[1].get());
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->kind, 1);
    EXPECT_EQ(bp->rect, (IntRect{500, 400, 620, 460}));
    EXPECT_TRUE(bp->patch);
    EXPECT_EQ(bp->picture, patterned(6, 3));  // pixels and alpha
    // A picture read from a stream is left in blend mode, so its alpha is used when it is drawn.
    EXPECT_EQ(bp->picture.drawMode(), DrawMode::Blend);
}

TEST(Logo, StoredKindSevenReadsAPictureWrittenBackAsOne)
{
    MemoryStream in;
    // A record built by hand: item count 1, stored kind 7, the four rectangle ints, the patch flag
    // false, then the bitmap stream.
    in.writeI32(1);
    in.writeI32(7);
    for (int32_t v : {1, 2, 3, 4})
        in.writeI32(v);
    in.writeBool(false);
    writeBitmapStream(in, patterned(2, 2));
    in.seek(0);

    LogoObj logo;
    logo.LoadFromStream(in);
    ASSERT_EQ(logo.items.size(), 1u);
    ASSERT_NE(dynamic_cast<ImageLogo*>(logo.items[0].get()), nullptr);
    EXPECT_EQ(logo.items[0]->kind, 1);

    MemoryStream out;
    logo.SaveToStream(out);
    // The first 8 bytes are the count 1 and the kind 1 as little-endian 32-bit ints; the bytes
    // after them must equal the input from offset 8 on.
    ASSERT_GE(out.data().size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out.data().begin(), out.data().begin() + 8),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    // The rest is the same item record.
    EXPECT_EQ(std::vector<uint8_t>(out.data().begin() + 8, out.data().end()),
              std::vector<uint8_t>(in.data().begin() + 8, in.data().end()));
}

TEST(Logo, ReadingAppendsToTheItemsThere)
{
    LogoObj a;
    a.Add(std::make_unique<TextLogo>());
    MemoryStream s;
    a.SaveToStream(s);
    s.seek(0);
    LogoObj b;
    // b already holds a picture item, so the text item read from s must land after it rather than
    // replace it.
    b.Add(std::make_unique<ImageLogo>());
    b.LoadFromStream(s);
    ASSERT_EQ(b.items.size(), 2u);
    EXPECT_EQ(b.items[0]->kind, 1);
    EXPECT_EQ(b.items[1]->kind, 0);
}

TEST(Logo, DamagedRecordsFailWithoutChangingTheLogo)
{
    LogoObj good;
    auto t = std::make_unique<TextLogo>();
    t->text = "logo";
    good.Add(std::move(t));
    good.Add(std::make_unique<ImageLogo>());
    MemoryStream full;
    good.SaveToStream(full);

    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({0xFF, 0xFF, 0xFF, 0xFF});          // count -1
    bad.push_back({0x00, 0x00, 0x00, 0x40});          // a count no data can hold
    bad.push_back({1, 0});                            // short count
    // Cuts after 8 bytes (the count and the first kind), inside the first record at 30, and one
    // byte short of the whole save.
    for (size_t cut : {size_t(8), size_t(30), full.data().size() - 1})
        bad.emplace_back(full.data().begin(), full.data().begin() + long(cut));
    for (const auto& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        MemoryStream s(bytes);
        LogoObj logo;
        // The item added here must still be the only one after the throwing load, so a failed read
        // must not leave any part of its items behind.
        logo.Add(std::make_unique<TextLogo>());
        EXPECT_THROW(logo.LoadFromStream(s), StreamError);
        EXPECT_EQ(logo.items.size(), 1u);
    }
}

TEST(Logo, ItemsAreDrawnInListOrder)
{
    const Color32 black = color32(0, 0, 0);
    LogoObj logo;
    auto t = std::make_unique<TextLogo>();
    t->rect = {0, 0, 100, 40};
    t->text = "WWW";
    t->fontName = "굴림";
    t->colour = 0xFFFFFF;
    logo.Add(std::move(t));

    Bitmap32 textOnly(100, 40, black);
    logo.Draw(textOnly);
    // White text on a black frame changes at least one pixel.
    EXPECT_NE(textOnly, Bitmap32(100, 40, black));

    auto p = std::make_unique<ImageLogo>();
    p->rect = {0, 0, 100, 40};
    // The 1 x 1 blue picture, drawn second over the same rectangle, covers every pixel, the text's
    // included, so the frame ends all blue.
    p->picture = Bitmap32(1, 1, color32(0, 0, 255));
    logo.Add(std::move(p));
    Bitmap32 both(100, 40, black);
    logo.Draw(both);
    EXPECT_EQ(both, Bitmap32(100, 40, color32(0, 0, 255)));
}

TEST(Logo, PictureItemBlendsByItsAlpha)
{
    ImageLogo item;
    item.rect = {0, 0, 2, 1};
    // Pixel 0 is opaque red and replaces the frame's blue; pixel 1 has alpha 0 and leaves the blue
    // as it was.
    item.picture = Bitmap32(2, 1, 0);
    item.picture.setPixel(0, 0, color32(255, 0, 0, 255));
    item.picture.setPixel(1, 0, color32(255, 0, 0, 0));
    item.picture.setDrawMode(DrawMode::Blend);  // as reading leaves it
    Bitmap32 frame(2, 1, color32(0, 0, 255));
    item.Draw(frame);
    EXPECT_EQ(frame.pixel(0, 0), color32(255, 0, 0));
    EXPECT_EQ(frame.pixel(1, 0), color32(0, 0, 255));
}

}  // namespace
}  // namespace zib
