#include "engine/util_common.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zib {

namespace {

constexpr int kFontRecordSize = LogFontA::kSize + 4 + 2;

int32_t clampToInt32(double v)
{
    if (!(v == v))  // NaN
        return 0;
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

}  // namespace

void WriteStreamString(Stream& s, const std::string& utf8)
{
    const std::string ansi = toAnsi(utf8);
    if (ansi.size() > size_t(kMaxStreamString))
        throw StreamError("text too long for a stream string");
    s.writeI32(int32_t(ansi.size()));
    if (!ansi.empty())
        s.write(ansi.data(), ansi.size());
}

std::string ReadStreamString(Stream& s)
{
    const int64_t start = s.position();
    const int32_t n = s.readI32();
    if (n < 0 || n > kMaxStreamString || int64_t(n) > s.remaining()) {
        // Leave the stream where the field began, so the failed read has
        // consumed nothing.
        s.seek(start);
        throw StreamError(n < 0 || n > kMaxStreamString ? "damaged text length"
                                                        : "text runs past the end of the data");
    }
    std::string ansi(size_t(n), '\0');
    s.readExact(ansi.data(), size_t(n));
    return fromAnsiKeepingBytes(ansi);
}

void WriteStreamFont(Stream& s, const Font& font)
{
    uint8_t b[kFontRecordSize];
    font.encodeRecord(b);  // the record read, unchanged, until the font is changed
    const uint32_t colour = resolveWinColor(font.color);
    for (int i = 0; i < 4; ++i)
        b[LogFontA::kSize + i] = uint8_t(colour >> (8 * i));
    uint16_t styleWord = 0;
    if (font.bold())
        styleWord |= 0x1;
    if (font.italic())
        styleWord |= 0x2;
    if (font.underline())
        styleWord |= 0x4;
    b[LogFontA::kSize + 4] = uint8_t(styleWord & 0xFF);
    b[LogFontA::kSize + 5] = uint8_t(styleWord >> 8);
    s.write(b, sizeof b);
}

void ReadStreamFont(Stream& s, Font& font)
{
    uint8_t b[kFontRecordSize];
    s.readExact(b, sizeof b);  // all or nothing: a short record leaves the font as it was
    uint32_t colour = 0;
    for (int i = 0; i < 4; ++i)
        colour |= uint32_t(b[LogFontA::kSize + i]) << (8 * i);
    // The style word (b[64..65]) is not applied: the record's own bytes decide
    // the style, strike-out included.
    font.color = colour;
    font.decodeRecord(b);
}

IntRect FitRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                int32_t height, bool centre, bool cover)
{
    if (width <= 0 || height <= 0)
        return {left, top, left, top};
    const int64_t boxW = int64_t(right) - left;
    const int64_t boxH = int64_t(bottom) - top;
    const double sx = double(boxW) / width;
    const double sy = double(boxH) / height;
    const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    const int64_t newW = clampToInt32(std::trunc(width * scale + 0.5));
    const int64_t newH = clampToInt32(std::trunc(height * scale + 0.5));
    int64_t l = left, t = top;
    if (centre) {
        l += (boxW - newW) / 2;  // C++ division truncates toward zero
        t += (boxH - newH) / 2;
    }
    return {clampToInt32(l), clampToInt32(t), clampToInt32(l + newW), clampToInt32(t + newH)};
}

std::string FormatHMS(int32_t milliseconds)
{
    const int32_t s = milliseconds / 1000;
    const int32_t hours = s / 3600;
    const int32_t minutes = (s - 3600 * hours) / 60;
    const int32_t seconds = s - 3600 * hours - 60 * minutes;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(hours), int(minutes), int(seconds));
    return buf;
}

std::string NextToken(std::string& text, const std::string& delimiter)
{
    std::string token;
    const size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    if (at == std::string::npos) {
        token = std::move(text);
        text.clear();
    } else {
        token = text.substr(0, at);
        text.erase(0, at + delimiter.size());
    }
    if (token.size() == 4) {
        std::string lower = token;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        if (lower == "null")
            token.clear();
    }
    return token;
}

void PaintGauge(Bitmap32& canvas, const QRect& rect, int64_t position, int64_t total)
{
    if (total <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    constexpr Color32 kBack = color32(0x5D, 0x63, 0x71);
    constexpr Color32 kFrame = color32(0x46, 0x4A, 0x55);
    constexpr Color32 kBar = color32(0xFF, 0x9D, 0x14);
    constexpr Color32 kBarLine = color32(0xA3, 0x3A, 0x00);

    const int gw = rect.width();
    const int gh = rect.height();
    // Bar width in floating point, clamped to the gauge before it becomes an
    // integer: a position beyond the total is clipped at the right edge, a
    // negative one gives no bar.
    double w = double(gw) / double(total) * double(position);
    if (!(w >= 0))
        w = 0;
    if (w > gw)
        w = gw;
    const int barW = int(w);
    const int midY = gh / 2;

    // The gauge picture is computed pixel by pixel straight into the part of
    // the canvas it covers (the same result as painting an off-screen picture
    // and copying it, without a picture of the unclipped size).
    const QRect target = rect.intersected(canvas.boundsRect());
    for (int y = target.top(); y <= target.bottom(); ++y) {
        Color32* row = canvas.scanLine(y);
        const int ry = y - rect.top();
        for (int x = target.left(); x <= target.right(); ++x) {
            const int rx = x - rect.left();
            Color32 c;
            if (rx < barW)
                c = ry == midY ? kBarLine : kBar;
            else if (rx == 0 || ry == 0)
                c = kFrame;
            else
                c = kBack;
            row[x] = c;
        }
    }
}

bool RectCoordinatesSane(const IntRect& r)
{
    for (int64_t v : {int64_t(r.left), int64_t(r.top), int64_t(r.right), int64_t(r.bottom)})
        if (v > kMaxCoordinate || v < -kMaxCoordinate)
            return false;
    return true;
}

IntRect ReadStreamRect(Stream& s)
{
    s.require(16, "rectangle");
    IntRect r;
    r.left = s.readI32();
    r.top = s.readI32();
    r.right = s.readI32();
    r.bottom = s.readI32();
    return r;
}

void WriteStreamRect(Stream& s, const IntRect& r)
{
    s.writeI32(r.left);
    s.writeI32(r.top);
    s.writeI32(r.right);
    s.writeI32(r.bottom);
}

}  // namespace zib
