#include "engine/ending_roll.h"

#include "platform/textrenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zib {

namespace {

// Longer credits than this many rows are not shown past it (far beyond any
// that people type: millions of lines).
constexpr int64_t kMaxRollRows = INT_MAX / 2;

}  // namespace

void EndingRoll::clear()
{
    width_ = height_ = 0;
    texts_.clear();
    reachSoFar_.clear();
    bands_.clear();
}

bool MakeEndingRoll(EndingRoll& roll, const std::vector<EndingObjPtr>& entries, int frameWidth, int)
{
    roll.clear();
    // Measure: each text's height (lines x line height) plus its spacing.
    // The texts are split into their lines once, here.
    int64_t top = 0;
    auto add = [&](const std::string& text, const Font& font, int spacing) {
        EndingRoll::Text t;
        t.lines = TextRenderer::splitLines(text);
        t.lf = font.toLogFont();
        t.colour = winColorToColor32(resolveWinColor(font.color));
        const int64_t lineHeight = TextRenderer::lineHeight(t.lf);
        const int64_t h = int64_t(t.lines.size()) * lineHeight;
        t.top = int(std::min(top, kMaxRollRows));
        t.reach = int(std::min(top + h + lineHeight, kMaxRollRows));
        roll.texts_.push_back(std::move(t));
        top += h + spacing;
    };
    for (const auto& e : entries) {
        if (!e)
            continue;
        add(e->title, e->titleFont, kEndingTitleSpacing);
        add(e->content, e->contentFont, kEndingContentSpacing);
    }
    if (top <= 0 || frameWidth <= 0) {
        roll.clear();
        return false;
    }
    roll.width_ = frameWidth;
    roll.height_ = int(std::min(top, kMaxRollRows));
    int reach = 0;
    for (const EndingRoll::Text& t : roll.texts_)
        roll.reachSoFar_.push_back(reach = std::max(reach, t.reach));
    return true;
}

void EndingRoll::render(int index, Bitmap32& out) const
{
    const int top = index * kBandRows;
    const int rows = std::min(kBandRows, height_ - top);
    out.setSize(width_, rows);
    out.setDrawMode(DrawMode::Blend);
    // The texts in their colours, and the same texts in white on a mask
    // whose intensity becomes the alpha.  Each text is drawn from its own
    // top, clipped to its own rows, on the bands those rows reach, and of a
    // text only the lines that reach the band.
    Bitmap32 mask(width_, rows);
    const Color32 white = color32(255, 255, 255);
    const size_t first = size_t(std::upper_bound(reachSoFar_.begin(), reachSoFar_.end(), top) - reachSoFar_.begin());
    for (size_t i = first; i < texts_.size() && texts_[i].top < top + rows; ++i) {
        const Text& t = texts_[i];
        if (t.reach <= top)
            continue;
        const QRect area(0, t.top - top, width_, t.reach - t.top);
        TextRenderer::draw(out, t.lines, t.lf, t.colour, area, dtCenter);
        TextRenderer::draw(mask, t.lines, t.lf, white, area, dtCenter);
    }
    for (int y = 0; y < rows; ++y) {
        Color32* r = out.scanLine(y);
        const Color32* m = mask.scanLine(y);
        for (int x = 0; x < width_; ++x)
            r[x] = (r[x] & 0x00FFFFFFu) | (uint32_t(intensityOf(m[x])) << 24);
    }
}

void EndingRoll::draw(Bitmap32& target, int y)
{
    if (empty() || target.empty())
        return;
    // Rows of the roll that fall on the target, in 64 bits so nothing wraps.
    const int64_t first = std::max<int64_t>(0, -int64_t(y));
    const int64_t last = std::min<int64_t>(height_, int64_t(target.height()) - y);
    if (first >= last)
        return;
    const int b0 = int(first / kBandRows), b1 = int((last - 1) / kBandRows);
    // The bands this frame does not show go first, so that no more than a
    // frame's worth is ever kept.
    std::erase_if(bands_, [&](const Band& b) { return b.index < b0 || b.index > b1; });
    const int w = std::min(target.width(), width_);
    for (int b = b0; b <= b1; ++b) {
        auto it = std::lower_bound(bands_.begin(), bands_.end(), b,
                                   [](const Band& band, int index) { return band.index < index; });
        if (it == bands_.end() || it->index != b) {
            Band band;
            band.index = b;
            render(b, band.pixels);
            it = bands_.insert(it, std::move(band));
        }
        const int64_t top = int64_t(b) * kBandRows;
        const int64_t from = std::max(first, top), to = std::min(last, top + it->pixels.height());
        for (int64_t r = from; r < to; ++r)
            blendRun(target.scanLine(int(r + y)), it->pixels.scanLine(int(r - top)), size_t(w), 255);
    }
}

Bitmap32 EndingRoll::picture(int top, int rows) const
{
    const int from = std::clamp(top, 0, height_);
    const int to = int(std::clamp<int64_t>(int64_t(top) + std::max(rows, 0), from, height_));
    Bitmap32 out(to > from ? width_ : 0, to - from);
    out.setDrawMode(DrawMode::Blend);
    Bitmap32 band;
    for (int b = from / kBandRows; b * int64_t(kBandRows) < to; ++b) {
        render(b, band);
        const int bandTop = b * kBandRows;
        for (int r = std::max(from, bandTop); r < std::min(to, bandTop + band.height()); ++r)
            std::copy_n(band.scanLine(r - bandTop), width_, out.scanLine(r - from));
    }
    return out;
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

void PlaceEndingRoll(Bitmap32& frame, EndingRoll& roll, int64_t t, int64_t T)
{
    if (roll.empty() || frame.empty() || T <= 0)
        return;
    roll.draw(frame, EndingRollY(frame.height(), roll.height(), t, T));
}

}  // namespace zib
