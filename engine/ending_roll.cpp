#include "engine/ending_roll.h"

#include "platform/font.h"
#include "platform/textrenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

namespace zib {

namespace {

struct Part {
    const std::string* text;
    LogFontA lf;
    Color32 colour;
    int spacing;
};

std::vector<Part> partsOf(const std::vector<EndingObjPtr>& entries)
{
    std::vector<Part> parts;
    parts.reserve(entries.size() * 2);
    for (const auto& e : entries) {
        if (!e)
            continue;
        parts.push_back({&e->title, e->titleFont.toLogFont(),
                         winColorToColor32(resolveWinColor(e->titleFont.color)), kEndingTitleSpacing});
        parts.push_back({&e->content, e->contentFont.toLogFont(),
                         winColorToColor32(resolveWinColor(e->contentFont.color)), kEndingContentSpacing});
    }
    return parts;
}

}  // namespace

bool MakeEndingRoll(Bitmap32& roll, const std::vector<EndingObjPtr>& entries, int frameWidth, int,
                    int64_t maxBytes)
{
    roll.setSize(0, 0);
    const std::vector<Part> parts = partsOf(entries);
    // Measure: each text's height (lines x line height) plus its spacing.
    std::vector<int> heights;
    heights.reserve(parts.size());
    int64_t total = 0;
    for (const Part& p : parts) {
        const int h = std::max(0, TextRenderer::measure(*p.text, p.lf).height());
        heights.push_back(h);
        total += int64_t(h) + p.spacing;
    }
    if (total <= 0 || frameWidth <= 0)
        return false;
    const int64_t rowBytes = int64_t(frameWidth) * int64_t(sizeof(Color32));
    const int64_t maxRows = std::max<int64_t>(1, maxBytes / rowBytes);
    const int height = int(std::min<int64_t>({total, maxRows, INT_MAX}));
    if (!Bitmap32::sizeAllowed(frameWidth, height))
        return false;

    // The mask, whose intensity becomes the roll's alpha, is drawn a band of
    // rows at a time, so that it never takes more than a few MiB.
    const int band = int(std::clamp<int64_t>((int64_t(8) << 20) / rowBytes, 1, height));
    Bitmap32 mask;
    try {
        roll.setSize(frameWidth, height);
        mask.setSize(frameWidth, band);
    } catch (const std::bad_alloc&) {
        roll.setSize(0, 0);
        return false;
    } catch (const std::length_error&) {
        roll.setSize(0, 0);
        return false;
    }

    // Where each text starts.
    std::vector<int64_t> tops;
    tops.reserve(parts.size());
    for (size_t i = 0, top = 0; i < parts.size(); ++i) {
        tops.push_back(int64_t(top));
        top += size_t(heights[i]) + size_t(parts[i].spacing);
    }
    // The texts on the roll in their colours.
    for (size_t i = 0; i < parts.size() && tops[i] < height; ++i) {
        const QRect area(0, int(tops[i]), frameWidth, int(height - tops[i]));
        TextRenderer::draw(roll, *parts[i].text, parts[i].lf, parts[i].colour, area, dtCenter);
    }
    // The same texts in white on the mask, band by band: a text is drawn on
    // every band that its rows reach, shifted by the band's top.
    const Color32 white = color32(255, 255, 255);
    for (int b0 = 0; b0 < height; b0 += band) {
        const int rows = std::min(band, height - b0);
        mask.clear(0);
        for (size_t i = 0; i < parts.size() && tops[i] < b0 + rows; ++i) {
            if (tops[i] + heights[i] <= b0)
                continue;
            const QRect area(0, int(tops[i] - b0), frameWidth, int(height - tops[i]));
            TextRenderer::draw(mask, *parts[i].text, parts[i].lf, white, area, dtCenter);
        }
        for (int y = 0; y < rows; ++y) {
            Color32* r = roll.scanLine(b0 + y);
            const Color32* m = mask.scanLine(y);
            for (int x = 0; x < frameWidth; ++x)
                r[x] = (r[x] & 0x00FFFFFFu) | (uint32_t(intensityOf(m[x])) << 24);
        }
    }
    roll.setDrawMode(DrawMode::Blend);
    return true;
}

int EndingRollY(int frameHeight, int rollHeight, int64_t t, int64_t T)
{
    if (T <= 0)
        return frameHeight;
    const long double p = static_cast<long double>(t) / static_cast<long double>(T);
    const double product = double(p * static_cast<long double>(int64_t(frameHeight) + rollHeight));
    const double y = std::trunc(double(frameHeight) - product);
    if (!(y > double(INT_MIN)))
        return INT_MIN;
    if (!(y < double(INT_MAX)))
        return INT_MAX;
    return int(y);
}

void PlaceEndingRoll(Bitmap32& frame, const Bitmap32& roll, int64_t t, int64_t T)
{
    if (roll.empty() || frame.empty() || T <= 0)
        return;
    const int y0 = EndingRollY(frame.height(), roll.height(), t, T);
    // Rows of the frame that the roll covers, in 64 bits so nothing wraps.
    const int64_t first = std::max<int64_t>(0, y0);
    const int64_t last = std::min<int64_t>(frame.height(), int64_t(y0) + roll.height());
    const int w = std::min(frame.width(), roll.width());
    for (int64_t fy = first; fy < last; ++fy) {
        const Color32* src = roll.scanLine(int(fy - y0));
        Color32* dst = frame.scanLine(int(fy));
        for (int x = 0; x < w; ++x)
            dst[x] = blendPixel(src[x], dst[x]);
    }
}

}  // namespace zib
