/*
 * Checks the byte-table routines MapChannels, MapGrey and MapChannelSum against the reference
 * formulas in this file, one pixel at a time, under each loop-width limit. The tables and pixels
 * come from a RandomSequence with a fixed seed, so every run checks the same data. Each run sits
 * between guard pixels, so a write past either end of the run shows as a mismatch. PathGuard puts
 * the limit back to Avx512 when a test ends, so later tests do not run with a narrower limit.
 */
#include "engine/effects/byte_tables.h"

#include "engine/effects/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace zib {
namespace {

using Table = std::array<uint8_t, 256>;

// Restores the widest loops after a test that limited them.
struct PathGuard {
    // The destructor also runs when an ASSERT leaves the test early, so the limit is reset on
    // failure too.
    ~PathGuard() { SetByteTablesLoopsLimit(VectorLoops::Avx512); }
};

Table randomTable(RandomSequence& rng)
{
    Table t{};
    for (uint8_t& v : t)
        v = uint8_t(rng.next(256));
    return t;
}

std::vector<Color32> randomPixels(RandomSequence& rng, size_t n)
{
    std::vector<Color32> p(n);
    // Each pixel is built from two 16-bit draws, the first one shifted into the high half, so all
    // four bytes vary, alpha included.
    for (Color32& v : p)
        v = Color32(rng.next(65536)) << 16 | Color32(rng.next(65536));
    return p;
}

// The formulas, one pixel at a time.
Color32 channels(Color32 v, const Table& r, const Table& g, const Table& b, bool opaque)
{
    // This is the reference for MapChannels: each colour channel indexes its own table, and alpha
    // becomes 255 when opaque is set and is otherwise copied.
    return color32(r[size_t(redOf(v))], g[size_t(greenOf(v))], b[size_t(blueOf(v))], opaque ? 255 : alphaOf(v));
}

Color32 grey(Color32 v, const Table* pre, const Table& r, const Table& g, const Table& b)
{
    int cr = redOf(v), cg = greenOf(v), cb = blueOf(v);
    // When pre is given, each channel first passes through its own pre table, and the grey level
    // is taken from the mapped values.
    if (pre != nullptr) {
        cr = pre[0][size_t(cr)];
        cg = pre[1][size_t(cg)];
        cb = pre[2][size_t(cb)];
    }
    // The weights add up to 256, so dividing by 256 gives a weighted mean in 0..255; white gives
    // (61 + 174 + 21) x 255 / 256 = 255.
    const size_t y = size_t((61 * cr + 174 * cg + 21 * cb) / 256);
    return color32(r[y], g[y], b[y]);
}

Color32 sum(Color32 v, const Table& r, const Table& g, const Table& b, int limit)
{
    // The three looked-up bytes add up to a value in 0..765; a sum above the limit gives
    // 0xFFFFFFFF, and any other sum gives 0xFF000000.
    return r[size_t(redOf(v))] + g[size_t(greenOf(v))] + b[size_t(blueOf(v))] > limit ? 0xFFFFFFFFu : 0xFF000000u;
}

// Every mapping on runs of every length up to a few blocks, at several
// offsets from an aligned start, with different and with equal tables, on
// every path; the pixels around a run stay as they were.
TEST(ByteTablesTest, RunsOfEveryLengthMatchTheFormulas)
{
    PathGuard guard;
    RandomSequence rng(99);
    constexpr size_t kGuard = 20;
    for (VectorLoops loops : {VectorLoops::Avx512, VectorLoops::Avx2, VectorLoops::Plain}) {
        SetByteTablesLoopsLimit(loops);
        // The active loops may be narrower than the limit that was asked for, so the test only
        // requires that they are not wider.
        ASSERT_LE(int(ByteTablesLoops()), int(loops));
        for (int round = 0; round < 6; ++round) {
            const Table r = randomTable(rng);
            const bool same = round % 2 == 1;
            // Odd rounds use one table for all three channels, and round 3 also shares r as the
            // green pre table, so equal tables are covered as well.
            const Table g = same ? r : randomTable(rng), b = same ? r : randomTable(rng);
            const Table pre[3] = {randomTable(rng), round == 3 ? r : randomTable(rng), randomTable(rng)};
            // Lengths 0 to 70 at offsets 0, 1 and 7 cover empty runs, short tails and starts that
            // are not aligned.
            for (size_t n = 0; n <= 70; ++n)
                for (size_t off : {size_t(0), size_t(1), size_t(7)}) {
                    const std::vector<Color32> in = randomPixels(rng, n + 2 * kGuard);
                    // The run ends at index at + n, which is at most n + 27, so it stays inside
                    // the n + 40 pixels of in, with guard pixels on both sides.
                    const size_t at = kGuard + off;
                    auto check = [&](const std::vector<Color32>& out, auto formula, const char* what) {
                        for (size_t i = 0; i < in.size(); ++i) {
                            const bool inside = i >= at && i < at + n;
                            // Pixels inside the run must match the formula, and every pixel
                            // outside it must still equal the input.
                            ASSERT_EQ(out[i], inside ? formula(in[i]) : in[i])
                                << what << " loops " << int(loops) << " round " << round << " n " << n << " i " << i;
                        }
                    };
                    for (bool opaque : {true, false}) {
                        std::vector<Color32> p = in;
                        MapChannels(p.data() + at, p.data() + at, n, r.data(), g.data(), b.data(), opaque);
                        check(p, [&](Color32 v) { return channels(v, r, g, b, opaque); }, "in place");
                        // Into another run: the source stays as it was.
                        std::vector<Color32> q = in;
                        const std::vector<Color32> src = in;
                        // The source is a separate buffer; the ASSERT after the call shows that
                        // mapping into q never writes to it.
                        MapChannels(q.data() + at, src.data() + at, n, r.data(), g.data(), b.data(), opaque);
                        check(q, [&](Color32 v) { return channels(v, r, g, b, opaque); }, "copy");
                        ASSERT_EQ(src, in);
                    }
                    std::vector<Color32> p = in;
                    MapGrey(p.data() + at, n, nullptr, nullptr, nullptr, r.data(), g.data(), b.data());
                    check(p, [&](Color32 v) { return grey(v, nullptr, r, g, b); }, "grey");
                    p = in;
                    MapGrey(p.data() + at, n, pre[0].data(), pre[1].data(), pre[2].data(), r.data(), g.data(),
                            b.data());
                    check(p, [&](Color32 v) { return grey(v, pre, r, g, b); }, "grey after tables");
                    // The limits are -1 (every pixel white), 765 (every pixel black), 0, 200, and
                    // 382/383 on either side of the midpoint of 0..765.
                    for (int limit : {-1, 0, 200, 382, 383, 764, 765}) {
                        p = in;
                        MapChannelSum(p.data() + at, n, r.data(), g.data(), b.data(), limit);
                        check(p, [&](Color32 v) { return sum(v, r, g, b, limit); }, "sum");
                    }
                }
        }
    }
}

// Every grey level through the weights: the sum 61 R + 174 G + 21 B reaches
// 255 x 256, and extreme channels must not wrap.
TEST(ByteTablesTest, GreyOfEveryChannelValue)
{
    PathGuard guard;
    Table id{};
    for (int i = 0; i < 256; ++i)
        id[size_t(i)] = uint8_t(i);
    std::vector<Color32> in;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b : {0, 1, 127, 128, 254, 255})
                in.push_back(color32(r, g, b, (r + g) & 0xFF));
    // White with alpha 255 and white with alpha 0 give the largest weighted sum, 65280 = 255 x
    // 256.
    in.push_back(0xFFFFFFFFu);
    in.push_back(0x00FFFFFFu);
    for (VectorLoops loops : {VectorLoops::Avx512, VectorLoops::Avx2, VectorLoops::Plain}) {
        SetByteTablesLoopsLimit(loops);
        ASSERT_LE(int(ByteTablesLoops()), int(loops));
        std::vector<Color32> p = in;
        // With identity output tables, the result must be the grey level from intensityOf, so the
        // loops have to agree with that function.
        MapGrey(p.data(), p.size(), nullptr, nullptr, nullptr, id.data(), id.data(), id.data());
        for (size_t i = 0; i < in.size(); ++i) {
            const int y = intensityOf(in[i]);
            ASSERT_EQ(p[i], color32(y, y, y)) << std::hex << in[i];
        }
    }
}

}  // namespace
}  // namespace zib
