#include "engine/layers/region_layer.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

constexpr Color32 kBack = color32(0, 0, 80);

Bitmap32 paintLayer(int32_t type, const QRectF& loc, double scale = 1.0)
{
    LayerCollection layers;
    auto* region = layers.create<RegionLayer>();
    region->setLocation(loc);
    region->setRegionType(type);
    Bitmap32 buffer(80, 60, kBack);
    LayerMapping m;
    m.scale = scale;
    layers.paint(buffer, m);
    return buffer;
}

TEST(RegionLayerTest, StartsAsEllipse)
{
    LayerCollection layers;
    auto* region = layers.create<RegionLayer>();
    EXPECT_EQ(region->regionType(), RegionLayer::Ellipse);
}

TEST(RegionLayerTest, RectangleOutline)
{
    const Bitmap32 b = paintLayer(RegionLayer::Rectangle, QRectF(10, 10, 40, 20));
    EXPECT_EQ(b.pixel(10, 10), RegionLayer::kOutlineColor);  // corner
    EXPECT_EQ(b.pixel(30, 10), RegionLayer::kOutlineColor);  // top edge
    EXPECT_EQ(b.pixel(49, 29), RegionLayer::kOutlineColor);  // last pixel inside the box
    EXPECT_EQ(b.pixel(10, 20), RegionLayer::kOutlineColor);  // left edge
    EXPECT_EQ(b.pixel(30, 20), kBack);                       // hollow
    EXPECT_EQ(b.pixel(50, 30), kBack);                       // right and bottom exclusive
    EXPECT_EQ(b.pixel(9, 9), kBack);
}

TEST(RegionLayerTest, EllipseOutline)
{
    const Bitmap32 b = paintLayer(RegionLayer::Ellipse, QRectF(10, 10, 40, 20));
    EXPECT_EQ(b.pixel(10, 10), kBack);  // corners stay clear
    EXPECT_EQ(b.pixel(49, 29), kBack);
    EXPECT_EQ(b.pixel(30, 20), kBack);  // hollow
    // The outline passes the middle of each side.
    int onTop = 0, onLeft = 0;
    for (int y = 9; y <= 12; ++y)
        onTop += b.pixel(30, y) == RegionLayer::kOutlineColor;
    for (int x = 9; x <= 12; ++x)
        onLeft += b.pixel(x, 20) == RegionLayer::kOutlineColor;
    EXPECT_GT(onTop, 0);
    EXPECT_GT(onLeft, 0);
}

TEST(RegionLayerTest, OtherTypesAndScale)
{
    const Bitmap32 none = paintLayer(2, QRectF(10, 10, 40, 20));
    EXPECT_EQ(none, Bitmap32(80, 60, kBack));
    // A scaled layer: picture pixels times the view's scale, rounded.
    const Bitmap32 half = paintLayer(RegionLayer::Rectangle, QRectF(20, 20, 40, 40), 0.5);
    EXPECT_EQ(half.pixel(10, 10), RegionLayer::kOutlineColor);
    EXPECT_EQ(half.pixel(29, 29), RegionLayer::kOutlineColor);
    EXPECT_EQ(half.pixel(30, 30), kBack);
}

TEST(RegionLayerTest, BandFramesItsChild)
{
    // Marking a layer, the band's location follows it and the outline is
    // drawn there along with the band's handles.
    LayerCollection layers;
    auto* target = layers.create<BitmapLayer>();
    target->setLocation(QRectF(20, 15, 30, 20));
    target->setVisible(false);
    auto* region = layers.create<RegionLayer>();
    region->setRegionType(RegionLayer::Rectangle);
    region->setChild(target);
    EXPECT_EQ(region->location(), QRectF(20, 15, 30, 20));
    Bitmap32 b(80, 60, kBack);
    layers.paint(b, LayerMapping{});
    EXPECT_EQ(b.pixel(35, 15), RegionLayer::kOutlineColor);
    EXPECT_NE(b.pixel(20 + 15, 15 + 20), kBack);  // a handle at the bottom middle
}

}  // namespace
}  // namespace zib
