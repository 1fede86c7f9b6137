#include "engine/text_box.h"

#include "platform/codepage.h"
#include "platform/textrenderer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zib {

std::vector<std::string> splitTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    bool pending = false;  // a line has begun (possibly empty)
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur.push_back(ch);
            pending = true;
        }
    }
    if (pending)
        lines.push_back(cur);
    return lines;
}

std::string joinTextLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

int textLongestLine(const std::vector<std::string>& lines, bool bold, bool italic)
{
    int longest = 1;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const int n = ansiLength(*it);
        if (n > longest)
            longest = n + (bold ? 1 : 0) + (italic ? 1 : 0);
    }
    return longest;
}

TextCell textCellFor(const std::vector<std::string>& lines, bool bold, bool italic, int boxWidth,
                     int boxHeight)
{
    TextCell c;
    c.longest = textLongestLine(lines, bold, italic);
    const int rows = lines.empty() ? 1 : int(lines.size());
    // Integer division truncates toward zero, as the sizing asks.
    c.width = boxWidth / (c.longest + 4);
    c.height = boxHeight / rows;
    return c;
}

LogFontA textBoxFont(const LogFontA& base, const TextCell& cell, bool bold, bool italic,
                     const std::string& face)
{
    LogFontA lf = base;
    lf.height = cell.height;
    lf.width = cell.width;
    lf.weight = bold ? 700 : 400;
    lf.italic = italic ? 1 : 0;
    lf.setFaceUtf8(face);
    return lf;
}

bool drawTextBox(Bitmap32& target, const QRect& box, const std::vector<std::string>& lines,
                 const TextBoxStyle& style, const LogFontA& base)
{
    if (box.width() < kMinTextBoxSide || box.height() < kMinTextBoxSide)
        return false;
    const TextCell cell = textCellFor(lines, style.bold, style.italic, box.width(), box.height());
    const LogFontA lf = textBoxFont(base, cell, style.bold, style.italic, style.face);
    if (lines.empty() || target.empty())
        return true;
    // The lines are handed over with CR LF between them, so the renderer
    // breaks exactly where the lines break and nowhere else.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    const Color32 colour = winColorToColor32(resolveWinColor(style.colour));
    const QRect onTarget = box.intersected(target.boundsRect());
    if (onTarget.isEmpty())
        return true;
    // The glyphs' coverage depends only on the text, the font and the box's
    // size (the box lies on whole pixels), so the same subtitle on frame
    // after frame, also while it slides, is rasterised once per thread and
    // then only blended.  A box no larger than the target is rasterised
    // whole; of a larger one only the part that lies on the target, so that
    // a text never costs more than the picture it is drawn on.
    // Room for the subtitles and balloons of a busy frame: every text drawn
    // on a frame must stay until the next, or each frame rasterises them all
    // again; the entry used longest ago makes way.
    struct Cached {
        std::string text;
        std::array<uint8_t, LogFontA::kSize> font{};
        int width = -1, height = -1;
        QRect part;  // what was rasterised, in the box's own pixels
        std::vector<uint8_t> coverage;
        uint64_t used = 0;
    };
    thread_local std::array<Cached, 16> cache;
    thread_local uint64_t clock = 0;
    std::array<uint8_t, LogFontA::kSize> font{};
    lf.encode(font.data());
    const int w = box.width(), h = box.height();
    const QRect needed = onTarget.translated(-box.topLeft());
    Cached* hit = nullptr;
    for (Cached& c : cache)
        if (c.width == w && c.height == h && c.part.contains(needed) && c.font == font && c.text == text)
            hit = &c;
    if (!hit) {
        // The entry is replaced only once the new one is whole: a drawing
        // that fails leaves every entry as it was.
        Cached fresh;
        fresh.font = font;
        fresh.width = w;
        fresh.height = h;
        const bool whole = int64_t(w) * h <= int64_t(target.width()) * target.height();
        fresh.part = whole ? QRect(0, 0, w, h) : needed;
        fresh.coverage = TextRenderer::coverage(fresh.part, text, lf, QRect(0, 0, w, h), dtLeft | dtTop);
        fresh.text = std::move(text);
        hit = &cache[0];
        for (Cached& c : cache)
            if (c.used < hit->used)
                hit = &c;
        *hit = std::move(fresh);
    }
    hit->used = ++clock;
    const QRect& part = hit->part;
    for (int y = onTarget.top(); y <= onTarget.bottom(); ++y)
        blendCoverageRun(target.scanLine(y) + onTarget.left(),
                         hit->coverage.data() + size_t(y - box.top() - part.top()) * size_t(part.width()) +
                             size_t(onTarget.left() - box.left() - part.left()),
                         size_t(onTarget.width()), colour);
    return true;
}

}  // namespace zib
