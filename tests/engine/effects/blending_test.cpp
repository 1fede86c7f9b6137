#include "engine/effects/im_blending.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace zib;

namespace {

// Channel pairs (F from the second bitmap, B from the first) and the result
// of every mode, in the order of the mode table.
struct ChannelCase {
    int f, b;
    std::array<int, 8> expect;  // additive subtract multiply divide darkest lightest average difference
};

constexpr ChannelCase kCases[] = {
    {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 200, {200, 0, 0, 0, 0, 200, 100, 200}},           // divide by 0 gives 0
    {128, 128, {255, 0, 64, 255, 128, 128, 128, 0}},      // mid greys subtract to 0
    {100, 200, {255, 44, 78, 255, 100, 200, 150, 100}},   // quotient 2 is limited to 255
    {200, 100, {255, 44, 78, 128, 100, 200, 150, 100}},   // 127.5 rounds to the even 128
    {255, 255, {255, 254, 254, 255, 255, 255, 255, 0}},   // multiply of 255 and 255 gives 254
    {30, 60, {90, 0, 7, 255, 30, 60, 45, 30}},
    {64, 16, {80, 0, 4, 64, 16, 64, 40, 48}},             // 63.75 rounds to 64
    {255, 1, {255, 0, 0, 1, 1, 255, 128, 254}},
};
constexpr int kCaseCount = int(std::size(kCases));

const char* const kModeNames[8] = {"additive", "subtract", "multiply", "divide",
                                   "darkest",  "lightest", "average",  "Difference"};
const BlendModeFunc kModeFuncs[8] = {BM_Additive, BM_Subtract, BM_Multiply, BM_Divide,
                                     BM_Darkest,  BM_Lightest, BM_Average,  BM_Difference};

// Pixel i carries case i in red, case i+1 in green and case i+2 in blue, so
// that a mix-up of channels shows; alpha is never opaque.
Color32 casePixel(int i, bool second)
{
    auto v = [&](int k) {
        const ChannelCase& c = kCases[k % kCaseCount];
        return second ? c.f : c.b;
    };
    return color32(v(i), v(i + 1), v(i + 2), second ? 0x40 : 0x90);
}

Color32 expectedPixel(int i, int mode)
{
    auto v = [&](int k) { return kCases[k % kCaseCount].expect[size_t(mode)]; };
    return color32(v(i), v(i + 1), v(i + 2), 255);
}

void fillCases(Bitmap32& first, Bitmap32& second)
{
    first.setSize(kCaseCount, 1);
    second.setSize(kCaseCount, 1);
    for (int i = 0; i < kCaseCount; ++i) {
        first.setPixel(i, 0, casePixel(i, false));
        second.setPixel(i, 0, casePixel(i, true));
    }
}

}  // namespace

TEST(Blending, EveryModeGivesItsTableOfResults)
{
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        Bitmap32 first, second;
        fillCases(first, second);
        const Bitmap32 firstBefore = first;
        Arithmetic_MergeBitmaps(first, second, kModeNames[mode]);
        for (int i = 0; i < kCaseCount; ++i)
            EXPECT_EQ(second.pixel(i, 0), expectedPixel(i, mode)) << "pixel " << i;
        EXPECT_EQ(first, firstBefore);
        EXPECT_EQ(second.drawMode(), DrawMode::Blend);
        // The same result straight from the mode function.
        for (int i = 0; i < kCaseCount; ++i)
            EXPECT_EQ(kModeFuncs[mode](casePixel(i, true), casePixel(i, false), 0),
                      expectedPixel(i, mode));
    }
}

TEST(Blending, NamesMatchWithoutRegardToCase)
{
    const struct {
        const char* name;
        BlendModeFunc func;
    } cases[] = {
        {"ADDITIVE", BM_Additive}, {"difference", BM_Difference}, {"DIFFERENCE", BM_Difference},
        {"DiViDe", BM_Divide},     {"Lightest", BM_Lightest},     {"average", BM_Average},
        {"additive ", nullptr},    {"", nullptr},                 {"screen", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendModeByName(c.name), c.func) << '"' << c.name << '"';

    Bitmap32 first, second;
    fillCases(first, second);
    Arithmetic_MergeBitmaps(first, second, "SUBTRACT");
    for (int i = 0; i < kCaseCount; ++i)
        EXPECT_EQ(second.pixel(i, 0), expectedPixel(i, 1));
}

TEST(Blending, UnknownModeKeepsPixelsButSetsBlendAndFullMasterAlpha)
{
    Bitmap32 first, second;
    fillCases(first, second);
    second.setDrawMode(DrawMode::Opaque);
    second.setMasterAlpha(90);
    const Bitmap32 before = second;
    Arithmetic_MergeBitmaps(first, second, "overlay");
    EXPECT_EQ(second, before);
    EXPECT_EQ(second.drawMode(), DrawMode::Blend);
    EXPECT_EQ(second.masterAlpha(), 255);
}

TEST(Blending, OnlyTheAreaOfBothBitmapsIsMerged)
{
    // First larger than second: the part outside the second is never read
    // through the second's rows.
    Bitmap32 big(6, 5, color32(10, 20, 30)), small(3, 2, color32(1, 2, 3, 7));
    Arithmetic_MergeBitmaps(big, small, "additive");
    EXPECT_EQ(small, Bitmap32(3, 2, color32(11, 22, 33)));

    // First smaller than second: the rest of the second stays.
    Bitmap32 other(6, 5, color32(1, 2, 3, 7));
    Bitmap32 tiny(2, 1, color32(10, 20, 30));
    Arithmetic_MergeBitmaps(tiny, other, "additive");
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(other.pixel(x, y), (x < 2 && y < 1) ? color32(11, 22, 33) : color32(1, 2, 3, 7));

    // Empty bitmaps on either side.
    Bitmap32 empty;
    Arithmetic_MergeBitmaps(empty, other, "average");
    Arithmetic_MergeBitmaps(other, empty, "average");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.drawMode(), DrawMode::Blend);
}

TEST(Blending, MergingABitmapWithItself)
{
    Bitmap32 b(2, 2, color32(100, 0, 255, 3));
    Arithmetic_MergeBitmaps(b, b, "average");
    EXPECT_EQ(b, Bitmap32(2, 2, color32(100, 0, 255)));
    Arithmetic_MergeBitmaps(b, b, "Difference");
    EXPECT_EQ(b, Bitmap32(2, 2, color32(0, 0, 0)));
}

TEST(Blending, EveryModeSurvivesTinyAndEmptyPictures)
{
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {2, 2}};
    for (const char* mode : kModeNames)
        for (const auto& [w1, h1] : sizes)
            for (const auto& [w2, h2] : sizes) {
                SCOPED_TRACE(std::string(mode) + " " + std::to_string(w1) + "x" + std::to_string(h1) +
                             " into " + std::to_string(w2) + "x" + std::to_string(h2));
                const Bitmap32 first(w1, h1, color32(200, 100, 50, 9));
                Bitmap32 second(w2, h2, color32(100, 0, 255, 9));
                Arithmetic_MergeBitmaps(first, second, mode);
                EXPECT_EQ(second.width(), w2);
                EXPECT_EQ(second.height(), h2);
                if (w1 > 0 && h1 > 0 && w2 > 0 && h2 > 0) {
                    EXPECT_EQ(alphaOf(second.pixel(0, 0)), 255);
                }
            }
}
