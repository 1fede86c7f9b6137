#include "platform/bitmap32.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

using namespace zib;

TEST(Bitmap32, SizeClearAndPixels)
{
    Bitmap32 b(3, 2, 0xFF112233);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(b.pixel(2, 1), 0xFF112233u);
    b.setPixel(1, 0, 0x80FFFFFF);
    EXPECT_EQ(b.pixelS(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(b.pixelS(-1, 0), 0u);
    EXPECT_EQ(b.pixelS(3, 0), 0u);
    b.setPixelS(5, 5, 1);  // ignored
    b.setSize(0, 7);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_THROW(b.setSize(-1, 4), std::length_error);
    EXPECT_THROW(b.setSize(100000, 100000), std::length_error);
}

// A bitmap moved from is empty, not a size without pixels.
TEST(Bitmap32, MovedFromIsEmpty)
{
    Bitmap32 a(4, 3, 0xFF112233);
    Bitmap32 b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.width(), 0);
    EXPECT_EQ(b.pixel(3, 2), 0xFF112233u);
    Bitmap32 c(2, 2);
    c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.height(), 3);
}

TEST(Bitmap32, ViewSharesMemoryWithQImage)
{
    Bitmap32 b(4, 4, 0xFF000000);
    QImage img = b.view();
    ASSERT_EQ(img.format(), QImage::Format_ARGB32);
    {
        QPainter p(&img);
        p.fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    }
    EXPECT_EQ(b.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b.pixel(3, 3), 0xFF000000u);
    const Bitmap32 round = Bitmap32::fromImage(b.toImage());
    EXPECT_EQ(round, b);
}

TEST(Bitmap32, BlendArithmetic)
{
    struct Case {
        Color32 src, dst;
        int master;
        Color32 want;
    } cases[] = {
        {0xFFFF0000, 0xFF0000FF, 255, 0xFFFF0000},  // opaque replaces
        {0x00FF0000, 0xFF0000FF, 255, 0xFF0000FF},  // transparent keeps
        {0x80FF0000, 0xFF000000, 255, 0xFF800000},  // half: 255*128/255 = 128
        {0xFFFF0000, 0xFF000000, 128, 0xFF800000},  // master alpha halves
        {0xFFFFFFFF, 0x00000000, 0, 0x00000000},    // master 0 keeps
        {0x80FFFFFF, 0x00000000, 255, 0x80808080},  // onto transparent: coverage
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendPixel(c.src, c.dst, c.master), c.want)
            << std::hex << c.src << " over " << c.dst << " master " << std::dec << c.master;
}

// The row loops give blendPixel's result for every source alpha and pair of
// channel values (red and green of the run see every pair, the
// destination's alpha every value), and for every pair of source alpha and
// master alpha.
// Every path, the vector ones where the processor has them.
class Bitmap32BlendPaths : public ::testing::TestWithParam<VectorLoops> {
protected:
    void SetUp() override { setBlendRunsLoopsLimit(GetParam()); }
    void TearDown() override { setBlendRunsLoopsLimit(VectorLoops::Avx512); }
};

INSTANTIATE_TEST_SUITE_P(, Bitmap32BlendPaths, ::testing::Values(VectorLoops::Avx512, VectorLoops::Avx2, VectorLoops::Plain),
                         [](const ::testing::TestParamInfo<VectorLoops>& i) {
                             return i.param == VectorLoops::Avx512 ? "Avx512" : i.param == VectorLoops::Avx2 ? "Avx2" : "Plain";
                         });

TEST_P(Bitmap32BlendPaths, TheLimitHolds)
{
    EXPECT_LE(int(blendRunsLoops()), int(GetParam()));
}

TEST_P(Bitmap32BlendPaths, BlendRunsMatchBlendPixelEverywhere)
{
    std::vector<Color32> src(65536), dst(65536), out;
    for (int i = 0; i < 65536; ++i) {
        const int a = i & 0xFF, b = i >> 8;
        dst[size_t(i)] = color32(b, a, (a + 77 * b) & 0xFF, (a * 13 + b) & 0xFF);
    }
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int i = 0; i < 65536; ++i) {
            const int a = i & 0xFF, b = i >> 8;
            src[size_t(i)] = color32(a, b, (b * 3 + a) & 0xFF, alpha);
        }
        out = dst;
        blendRun(out.data(), src.data(), out.size(), 255);
        size_t i = 0;
        while (i < out.size() && out[i] == blendPixel(src[i], dst[i], 255))
            ++i;
        ASSERT_EQ(i, out.size()) << std::hex << src[i] << " over " << dst[i] << " gives " << out[i];
    }
    for (int master = 0; master < 256; ++master) {
        for (int i = 0; i < 256; ++i)
            src[size_t(i)] = color32(200, 17, 255 - i, i);
        std::vector<Color32> under(dst.begin(), dst.begin() + 256);
        out = under;
        blendRun(out.data(), src.data(), 256, master);
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ(out[i], blendPixel(src[i], under[i], master))
                << std::hex << src[i] << " over " << under[i] << std::dec << " master " << master;
    }
    // Glyph coverage: every coverage over every destination channel value,
    // for colours of several alphas.
    std::vector<uint8_t> cov(65536);
    for (int i = 0; i < 65536; ++i)
        cov[size_t(i)] = uint8_t(i >> 8);
    for (Color32 colour : {0xFF00FFFFu, 0x80FF0000u, 0x00FFFFFFu, 0x01102030u, 0xFE7F8081u}) {
        out = dst;
        blendCoverageRun(out.data(), cov.data(), out.size(), colour);
        size_t i = 0;
        while (i < out.size() && out[i] == (cov[i] ? blendPixel(colour, dst[i], cov[i]) : dst[i]))
            ++i;
        ASSERT_EQ(i, out.size()) << std::hex << colour << " over " << dst[i] << std::dec << " coverage "
                                 << int(cov[i]);
    }
}

// Drawing with blending against the documented mapping, pixel by pixel:
// same size, stretched up and down, clipped by either bitmap, with master
// alphas, and a bitmap drawn onto itself.
TEST_P(Bitmap32BlendPaths, BlendedDrawMatchesThePixelRule)
{
    auto picture = [](int w, int h, uint32_t seed) {
        Bitmap32 b(w, h);
        uint32_t v = seed * 2654435761u + 7;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                v = v * 1664525u + 1013904223u;
                b.setPixel(x, y, v);
            }
        return b;
    };
    auto reference = [](Bitmap32& dst, const QRect& dr, const QRect& sr, const Bitmap32& src) {
        const QRect s = sr.intersected(src.boundsRect());
        const QRect clip = dr.intersected(dst.boundsRect());
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            const int64_t sy = sr.top() + ((2 * int64_t(y - dr.top()) + 1) * sr.height()) / (2 * dr.height());
            for (int x = clip.left(); x <= clip.right(); ++x) {
                const int64_t sx = sr.left() + ((2 * int64_t(x - dr.left()) + 1) * sr.width()) / (2 * dr.width());
                if (s.contains(int(sx), int(sy)))
                    dst.setPixel(x, y, blendPixel(src.pixel(int(sx), int(sy)), dst.pixel(x, y), src.masterAlpha()));
            }
        }
    };
    const Bitmap32 base = picture(90, 70, 1);
    Bitmap32 src = picture(33, 21, 2);
    src.setDrawMode(DrawMode::Blend);
    const struct {
        QRect dst, src;
    } cases[] = {
        {{10, 5, 33, 21}, {0, 0, 33, 21}},     // one to one
        {{-7, -3, 33, 21}, {0, 0, 33, 21}},    // clipped at the top left
        {{70, 60, 33, 21}, {0, 0, 33, 21}},    // clipped at the bottom right
        {{3, 4, 80, 50}, {0, 0, 33, 21}},      // stretched up
        {{3, 4, 15, 9}, {0, 0, 33, 21}},       // shrunk
        {{-20, 2, 120, 40}, {0, 0, 33, 21}},   // stretched and clipped
        {{5, 5, 40, 30}, {-10, -4, 50, 30}},   // source rectangle beyond the source
        {{5, 5, 20, 12}, {20, 10, 20, 12}},    // one to one, partly beyond the source
    };
    for (int master : {255, 140, 1}) {
        src.setMasterAlpha(master);
        for (const auto& c : cases) {
            Bitmap32 got = base, want = base;
            got.draw(c.dst, c.src, src);
            reference(want, c.dst, c.src, src);
            ASSERT_EQ(got, want) << "master " << master << " dst " << c.dst.x() << "," << c.dst.y() << " "
                                 << c.dst.width() << "x" << c.dst.height();
        }
    }
    // Onto itself, overlapping: each pixel reads what the pixels before it
    // wrote.
    Bitmap32 self = picture(40, 30, 3);
    self.setDrawMode(DrawMode::Blend);
    Bitmap32 want = self;
    const Bitmap32 before = self;
    for (int y = 0; y < 30; ++y)
        for (int x = 3; x < 40; ++x)
            want.setPixel(x, y, blendPixel(want.pixel(x - 3, y), want.pixel(x, y), 255));
    self.draw(QRect(3, 0, 40, 30), QRect(0, 0, 40, 30), self);
    EXPECT_EQ(self, want);
    EXPECT_NE(self, before);
}

TEST(Bitmap32, DrawClipsAndStretchesNearest)
{
    Bitmap32 src(2, 2);
    src.setPixel(0, 0, 0xFFFF0000);
    src.setPixel(1, 0, 0xFF00FF00);
    src.setPixel(0, 1, 0xFF0000FF);
    src.setPixel(1, 1, 0xFFFFFFFF);

    Bitmap32 dst(4, 4, 0xFF000000);
    dst.drawStretched(QRect(0, 0, 4, 4), src);
    EXPECT_EQ(dst.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(2, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.pixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(dst.pixel(3, 3), 0xFFFFFFFFu);

    // Partly outside: clipping keeps the mapping of the unclipped rectangle.
    Bitmap32 d2(4, 4, 0xFF000000);
    d2.drawStretched(QRect(-2, -2, 4, 4), src);
    EXPECT_EQ(d2.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d2.pixel(2, 2), 0xFF000000u);

    // Blend mode with master alpha.
    Bitmap32 half(1, 1, 0xFFFFFFFF);
    half.setDrawMode(DrawMode::Blend);
    half.setMasterAlpha(0);
    Bitmap32 d3(1, 1, 0xFF000000);
    d3.draw(0, 0, half);
    EXPECT_EQ(d3.pixel(0, 0), 0xFF000000u);

    const Bitmap32 part = dst.copy(QRect(2, 2, 10, 10));
    EXPECT_EQ(part.width(), 2);
    EXPECT_EQ(part.pixel(1, 1), 0xFFFFFFFFu);
}
