// The placement of new icons and the play position on a selected icon.
#include "editor/objects/icon_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace zib;

TEST(NewIcon, CentredWithinFiftyPixels)
{
    struct Case {
        int w, h, dx, dy;
        IntRect want;
    };
    const Case cases[] = {
        {720, 480, 50, 50, {310, 190, 410, 290}},
        {720, 480, 0, 0, {260, 140, 360, 240}},
        {720, 480, 99, 99, {359, 239, 459, 339}},
        {321, 241, 50, 50, {110, 70, 210, 170}},   // halves truncated
        {60, 40, 50, 50, {-20, -30, 80, 70}},      // a frame smaller than the icon
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewIconRect(c.w, c.h, c.dx, c.dy), c.want) << c.w << "x" << c.h << " " << c.dx << "," << c.dy;
}

// The dialog's own generator: offsets in 0..99, icons added in quick
// succession spread out, and the program's shared generator is left alone.
TEST(NewIcon, OwnGeneratorSpreadsIcons)
{
    std::srand(77);
    const int shared1 = std::rand();
    std::srand(77);

    IconPlacement placement(1234);
    std::set<std::pair<int, int>> spots;
    for (int i = 0; i < 50; ++i) {
        const auto [dx, dy] = placement.next();
        ASSERT_GE(dx, 0);
        ASSERT_LE(dx, 99);
        ASSERT_GE(dy, 0);
        ASSERT_LE(dy, 99);
        spots.insert({dx, dy});
    }
    EXPECT_GT(spots.size(), 45u);
    EXPECT_EQ(std::rand(), shared1);

    IconPlacement a, b;
    EXPECT_NE(std::make_pair(a.next(), a.next()), std::make_pair(b.next(), b.next()));
}

TEST(IconSeek, KeepsThePlayPositionOnTheIcon)
{
    constexpr int64_t s = 10'000'000;  // one second
    struct Case {
        int64_t position, start, duration;
        std::optional<int64_t> want;
    };
    const Case cases[] = {
        {0, 2 * s, 3 * s, 2 * s},                 // before: to the start
        {3 * s, 2 * s, 3 * s, std::nullopt},      // inside: nowhere
        {2 * s, 2 * s, 3 * s, std::nullopt},      // on the start
        {5 * s, 2 * s, 3 * s, std::nullopt},      // on the end
        {9 * s, 2 * s, 3 * s, 5 * s - s / 10},    // after: 0.1 s before the end
        {9 * s, 2 * s, s / 20, 2 * s},            // a span under 0.1 s: its start
        {INT64_MAX, 0, INT64_MAX, std::nullopt},  // no overflow at the limits
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconSeekTarget(c.position, c.start, c.duration), c.want) << c.position << " " << c.start;
}
