/*
 * Eight per-channel arithmetic blends of two colours, a lookup of one of them by name, and a merge
 * that applies it over the area both bitmaps share. Every mode goes through perChannel, which
 * reads red, green and blue from both pixels and always returns alpha 255. The divide mode reads a
 * 256 x 256 quotient table built on its first use. Arithmetic_MergeBitmaps sets the second
 * bitmap's state, resolves the name and runs one template loop per mode, writing each result over
 * the second bitmap's pixel.
 */
#include "engine/effects/im_blending.h"

#include "platform/ascii.h"

#include <algorithm>
#include <cstdlib>

namespace zib {

namespace {

// Applies op to red, green and blue of (f, b); the result is opaque.
template <typename Op>
inline Color32 perChannel(Color32 f, Color32 b, Op op)
{
    const uint32_t r = uint32_t(op(int((f >> 16) & 0xFF), int((b >> 16) & 0xFF)));
    const uint32_t g = uint32_t(op(int((f >> 8) & 0xFF), int((b >> 8) & 0xFF)));
    const uint32_t bl = uint32_t(op(int(f & 0xFF), int(b & 0xFF)));
    return 0xFF000000u | (r << 16) | (g << 8) | bl;
}

// The quotient table of "divide": kDivide[f][b] for f, b in 0..255.  Built
// once; a table look-up is much cheaper than three divisions per pixel.
struct DivideTable {
    // Indexed as [divisor f][dividend b], 64 KiB in all.
    uint8_t q[256][256];
    DivideTable()
    {
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) {
                if (f == 0) {
                    q[f][b] = 0;
                    continue;
                }
                const int n = b * 255;
                int v = n / f;
                const int rem = n % f;
                // With f = 200 and b = 100, 25500 / 200 is 127 remainder 100, an exact half with
                // odd 127, so 128. With f = 100 and b = 200 the quotient is 510, limited to 255.
                if (2 * rem > f || (2 * rem == f && (v & 1)))
                    ++v;  // to nearest, ties to even
                q[f][b] = uint8_t(std::min(v, 255));
            }
    }
};

const DivideTable& divideTable()
{
    // Built on the first call; a function-local static is initialised once even when threads reach
    // it together.
    static const DivideTable table;
    return table;
}

template <BlendModeFunc Mode>
void mergeArea(const Bitmap32& first, Bitmap32& second, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        const Color32* b = first.scanLine(y);
        Color32* f = second.scanLine(y);
        // f[x] is read before it is replaced, and nothing else is written, so first and second may
        // be one bitmap.
        for (int x = 0; x < w; ++x)
            f[x] = Mode(f[x], b[x], 0);
    }
}

}  // namespace

Color32 BM_Additive(Color32 f, Color32 b, Color32)
{
    return perChannel(f, b, [](int x, int y) { return std::min(x + y, 255); });
}

Color32 BM_Subtract(Color32 f, Color32 b, Color32)
{
    // 200 and 100 give 44; any pair summing to 256 or less gives 0.
    return perChannel(f, b, [](int x, int y) { return std::max(x + y - 256, 0); });
}

Color32 BM_Multiply(Color32 f, Color32 b, Color32)
{
    // White on white gives (255 x 255) >> 8 = 254.
    return perChannel(f, b, [](int x, int y) { return (x * y) >> 8; });
}

Color32 BM_Divide(Color32 f, Color32 b, Color32)
{
    const DivideTable& t = divideTable();
    return perChannel(f, b, [&t](int x, int y) { return int(t.q[x][y]); });
}

Color32 BM_Darkest(Color32 f, Color32 b, Color32)
{
    return perChannel(f, b, [](int x, int y) { return std::min(x, y); });
}

Color32 BM_Lightest(Color32 f, Color32 b, Color32)
{
    return perChannel(f, b, [](int x, int y) { return std::max(x, y); });
}

Color32 BM_Average(Color32 f, Color32 b, Color32)
{
    return perChannel(f, b, [](int x, int y) { return (x + y) >> 1; });
}

Color32 BM_Difference(Color32 f, Color32 b, Color32)
{
    return perChannel(f, b, [](int x, int y) { return std::abs(y - x); });
}

BlendModeFunc BlendModeByName(std::string_view mode)
{
    static constexpr struct {
        std::string_view name;
        BlendModeFunc func;
    } kModes[] = {
        {"additive", BM_Additive}, {"subtract", BM_Subtract}, {"multiply", BM_Multiply},
        {"divide", BM_Divide},     {"darkest", BM_Darkest},   {"lightest", BM_Lightest},
        {"average", BM_Average},   {"Difference", BM_Difference},
    };
    // Names are compared through equalsIgnoringAsciiCase, and the first match in table order is
    // returned.
    for (const auto& m : kModes)
        if (equalsIgnoringAsciiCase(mode, m.name))
            return m.func;
    return nullptr;
}

void Arithmetic_MergeBitmaps(const Bitmap32& first, Bitmap32& second, std::string_view mode)
{
    // Set before the name is checked, so an unknown name still changes both.
    second.setMasterAlpha(255);
    second.setDrawMode(DrawMode::Blend);
    const BlendModeFunc func = BlendModeByName(mode);
    if (!func)
        return;
    const int w = std::min(first.width(), second.width());
    const int h = std::min(first.height(), second.height());
    if (w <= 0 || h <= 0)
        return;
    // One loop per mode, so that the mode's arithmetic is inlined.
    if (func == BM_Additive)
        mergeArea<BM_Additive>(first, second, w, h);
    else if (func == BM_Subtract)
        mergeArea<BM_Subtract>(first, second, w, h);
    else if (func == BM_Multiply)
        mergeArea<BM_Multiply>(first, second, w, h);
    else if (func == BM_Divide)
        mergeArea<BM_Divide>(first, second, w, h);
    else if (func == BM_Darkest)
        mergeArea<BM_Darkest>(first, second, w, h);
    else if (func == BM_Lightest)
        mergeArea<BM_Lightest>(first, second, w, h);
    else if (func == BM_Average)
        mergeArea<BM_Average>(first, second, w, h);
    else
        mergeArea<BM_Difference>(first, second, w, h);
}

}  // namespace zib
