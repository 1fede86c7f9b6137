/*
 * Checks conversion between a LogoObj and a layer collection in both directions. LogoFromLayers
 * clears the logo, then adds a TextLogo for each text layer and an ImageLogo for each bitmap layer
 * that has a picture. LogoToLayers replaces the layers with one layer per item. Locations round
 * half to even into integer rects, lines are joined with a CRLF after each one, and a bitmap
 * layer's tag carries an image item's patch flag. The last test checks that the layers paint the
 * same pixels the logo draws.
 */
#include "engine/layers/logo_layers.h"
#include "engine/layers/text_layer.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

TEST(LogoLayers, TextLayerLocationIsRoundedHalvesToEven)
{
    LayerCollection layers;
    auto* t = layers.create<TextLayer>();
    // 10.5 and 60.5 round to the even 10 and 60, 20.4 to 20 and 110.6 to 111.
    t->setLocation(QRectF(QPointF(10.5, 20.4), QPointF(110.6, 60.5)));
    t->lines = {"로고", "Logo"};
    t->fontName = "바탕";
    t->colour = 0x123456;
    t->bold = true;
    t->italic = true;

    LogoObj logo;
    LogoFromLayers(logo, layers);
    ASSERT_EQ(logo.items.size(), 1u);
    auto* item = dynamic_cast<TextLogo*>(logo.items[0].get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rect, (IntRect{10, 20, 111, 60}));
    // Every line gets a CRLF, the last one included.
    EXPECT_EQ(item->text, "로고\r\nLogo\r\n");
    EXPECT_EQ(item->fontName, "바탕");
    EXPECT_EQ(item->colour, 0x123456u);
    EXPECT_TRUE(item->bold);
    EXPECT_TRUE(item->italic);
}

TEST(LogoLayers, SkipsEmptyBitmapsAndLayersThatAreNotBitmapLayers)
{
    LayerCollection layers;
    // A bitmap layer without a picture gives no item.
    auto* empty = layers.create<BitmapLayer>();
    empty->setLocation(QRectF(0, 0, 50, 50));
    auto* pic = layers.create<BitmapLayer>();
    pic->setBitmap(Bitmap32(3, 2, color32(1, 2, 3, 128)));
    pic->setLocation(QRectF(5, 6, 30, 20));
    // Tag 1 becomes patch = true on the image item.
    pic->setTag(1);
    // A rubber band is not a bitmap layer and gives no item, even though it frames pic.
    auto* band = layers.create<RubberBandLayer>();
    band->setChild(pic);

    LogoObj logo;
    logo.Add(std::make_unique<TextLogo>());  // cleared first
    LogoFromLayers(logo, layers);
    ASSERT_EQ(logo.items.size(), 1u);
    auto* item = dynamic_cast<ImageLogo*>(logo.items[0].get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->patch);
    // The rect is the location's left and top plus its 30 x 20 size.
    EXPECT_EQ(item->rect, (IntRect{5, 6, 35, 26}));
    EXPECT_EQ(item->picture, Bitmap32(3, 2, color32(1, 2, 3, 128)));
}

TEST(LogoLayers, ToLayersAndBackGivesTheSameItems)
{
    LogoObj logo;
    auto t = std::make_unique<TextLogo>();
    t->rect = {10, 10, 210, 50};
    t->text = "채널\r\nTV\r\n";
    t->fontName = "굴림";
    t->colour = 0xFF00FF;
    t->italic = true;
    logo.Add(std::move(t));
    auto p = std::make_unique<ImageLogo>();
    p->rect = {500, 20, 600, 80};
    p->picture = Bitmap32(4, 4, color32(9, 8, 7, 200));
    p->patch = false;
    logo.Add(std::move(p));

    LayerCollection layers;
    // LogoToLayers clears this layer, so the count below is just the two items.
    layers.create<BitmapLayer>();  // replaced
    LogoToLayers(logo, layers);
    ASSERT_EQ(layers.count(), 2);
    auto* tl = dynamic_cast<TextLayer*>(layers.at(0));
    ASSERT_NE(tl, nullptr);
    // Text layers made from a logo are scaled, with size 9; the text splits on CRLF into lines,
    // with no empty last line.
    EXPECT_TRUE(tl->scaled());
    EXPECT_EQ(tl->size, 9);
    EXPECT_EQ(tl->lines, (std::vector<std::string>{"채널", "TV"}));
    EXPECT_EQ(tl->location(), QRectF(10, 10, 200, 40));
    // patch = false becomes tag 0.
    EXPECT_EQ(layers.at(1)->tag(), 0);

    LogoObj back;
    LogoFromLayers(back, layers);
    ASSERT_EQ(back.items.size(), 2u);
    auto* bt = dynamic_cast<TextLogo*>(back.items[0].get());
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->text, "채널\r\nTV\r\n");
    EXPECT_EQ(bt->rect, (IntRect{10, 10, 210, 50}));
    EXPECT_EQ(bt->colour, 0xFF00FFu);
    EXPECT_TRUE(bt->italic);
    auto* bp = dynamic_cast<ImageLogo*>(back.items[1].get());
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->rect, (IntRect{500, 20, 600, 80}));
    EXPECT_FALSE(bp->patch);
    EXPECT_EQ(bp->picture, Bitmap32(4, 4, color32(9, 8, 7, 200)));

    // A text without a final line break comes back with one.
    static_cast<TextLogo*>(logo.items[0].get())->text = "한 줄";
    // The same collection is refilled, and back is cleared before it is refilled.
    LogoToLayers(logo, layers);
    LogoFromLayers(back, layers);
    EXPECT_EQ(static_cast<TextLogo*>(back.items[0].get())->text, "한 줄\r\n");
}

TEST(LogoLayers, LogoDrawsAsItsLayersPaint)
{
    LogoObj logo;
    auto t = std::make_unique<TextLogo>();
    t->rect = {20, 30, 320, 90};
    t->text = "로고 Logo";
    t->fontName = "굴림";
    t->colour = 0xFFFFFF;
    logo.Add(std::move(t));
    LayerCollection layers;
    LogoToLayers(logo, layers);

    Bitmap32 painted(400, 120, color32(0, 0, 0));
    layers.paint(painted, LayerMapping{});
    Bitmap32 drawn(400, 120, color32(0, 0, 0));
    logo.Draw(drawn);
    // The text must change the image, or the equality below would mean nothing.
    EXPECT_NE(drawn, Bitmap32(400, 120, color32(0, 0, 0)));
    EXPECT_EQ(painted, drawn);
}

}  // namespace
}  // namespace zib
