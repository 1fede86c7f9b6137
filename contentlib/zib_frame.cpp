#include "contentlib/zib_frame.h"

#include "platform/stream.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace zib::content {

namespace {

struct Rect64 {
    int64_t left, top, right, bottom;  // right and bottom exclusive
};

int64_t floorDiv(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// Opaque copy of the source rectangle into the destination rectangle,
// nearest-neighbour stretched when their sizes differ (destination pixel x
// reads source column sl + ((2 (x - dl) + 1) sw) / (2 dw), the pixel under its
// centre, computed on the unclipped rectangles).  Destination pixels outside
// the output and pixels whose source lies outside the source picture are
// skipped; empty or inverted rectangles draw nothing.
void drawPiece(Bitmap32& dst, const Rect64& d, const Bitmap32& src, const Rect64& s)
{
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    const int64_t x0 = std::max<int64_t>(d.left, 0), x1 = std::min<int64_t>(d.right, dst.width());
    const int64_t y0 = std::max<int64_t>(d.top, 0), y1 = std::min<int64_t>(d.bottom, dst.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    // The products need up to about 100 bits for extreme header values.
    auto map = [](int64_t start, int64_t offset, int64_t srcLen, int64_t dstLen) {
        const __int128 v = (__int128(2) * offset + 1) * srcLen / (__int128(2) * dstLen);
        return __int128(start) + v;
    };
    std::vector<int> cols(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x) {
        const __int128 sx = map(s.left, x - d.left, sw, dw);
        cols[size_t(x - x0)] = (sx < 0 || sx >= src.width()) ? -1 : int(sx);
    }
    for (int64_t y = y0; y < y1; ++y) {
        const __int128 sy = map(s.top, y - d.top, sh, dh);
        if (sy < 0 || sy >= src.height())
            continue;
        const Color32* srow = src.scanLine(int(sy));
        Color32* drow = dst.scanLine(int(y));
        for (int64_t x = x0; x < x1; ++x) {
            const int sx = cols[size_t(x - x0)];
            if (sx >= 0)
                drow[x] = srow[sx];
        }
    }
}

// Tiles one edge: tile i covers [start + i*period, start + (i+1)*period)
// along the edge; the loop stops after the first tile that reaches `end`
// (so at least one tile is drawn) and the counter never passes 2^31 - 1.
// Tiles wholly outside [0, limit) are skipped without changing the result.
template <typename Draw>
void tileEdge(int64_t start, int64_t period, int64_t end, int64_t limit, Draw draw)
{
    if (period <= 0)
        return;
    int64_t last = start + period >= end ? 0 : ceilDiv(end - start, period) - 1;
    last = std::min<int64_t>(last, INT32_MAX);
    const int64_t firstVisible = std::max<int64_t>(0, floorDiv(-start, period));
    const int64_t lastVisible = limit - start <= 0 ? -1 : ceilDiv(limit - start, period) - 1;
    for (int64_t i = firstVisible; i <= std::min(last, lastVisible); ++i)
        draw(start + i * period, start + (i + 1) * period);
}

}  // namespace

bool ZibFrame::loadFromFile(const std::string& path)
{
    if (kindOf(path) != FileKind::Zfrm)
        return false;
    MemoryStream s(readContentFile(path));
    return loadFromStream(s);
}

bool ZibFrame::loadFromStream(Stream& s)
{
    source_ = Bitmap32();
    s.require(FrameHeader::kSize, "frame header");
    s.skip(68);
    FrameHeader h;
    int32_t* fields[] = {&h.topLeftWidth,     &h.topLeftHeight,    &h.topWidth,       &h.topHeight,
                         &h.topRightWidth,    &h.topRightHeight,   &h.leftWidth,      &h.leftHeight,
                         &h.rightWidth,       &h.rightHeight,      &h.bottomLeftWidth, &h.bottomLeftHeight,
                         &h.bottomWidth,      &h.bottomHeight,     &h.bottomRightWidth, &h.bottomRightHeight,
                         &h.innerLeft,        &h.innerTop,         &h.innerWidthLess, &h.innerHeightLess,
                         &h.edgeMode};
    for (int32_t* f : fields)
        *f = s.readI32();
    s.skip(4);

    ZibImage body;
    body.readImageStream(s);
    if (!body.hasPicture())
        return false;
    header_ = h;
    source_ = body.picture();
    return true;
}

Bitmap32 ZibFrame::compose() const
{
    checkPictureSize(targetWidth_, targetHeight_);
    const int64_t W = targetWidth_, H = targetHeight_;
    const int64_t SW = source_.width(), SH = source_.height();
    const FrameHeader& h = header_;
    Bitmap32 out(targetWidth_, targetHeight_);  // transparent black

    const Rect64 topPiece{h.topLeftWidth, 0, int64_t(h.topLeftWidth) + h.topWidth, h.topHeight};
    const Rect64 bottomPiece{h.bottomLeftWidth, SH - h.bottomHeight,
                             int64_t(h.bottomLeftWidth) + h.bottomWidth, SH};
    const Rect64 leftPiece{0, h.topLeftHeight, h.leftWidth, int64_t(h.topLeftHeight) + h.leftHeight};
    const Rect64 rightPiece{SW - h.rightWidth, h.topRightHeight, SW,
                            int64_t(h.topRightHeight) + h.rightHeight};

    if (h.edgeMode != 0) {
        drawPiece(out, {h.topLeftWidth, 0, W - h.topRightWidth, h.topHeight}, source_, topPiece);
        drawPiece(out, {h.bottomLeftWidth, H - h.bottomHeight, W - h.bottomRightWidth, H}, source_,
                  bottomPiece);
        drawPiece(out, {0, h.topLeftHeight, h.leftWidth, H - h.bottomLeftHeight}, source_, leftPiece);
        drawPiece(out, {W - h.rightWidth, h.topRightHeight, W, H - h.bottomRightHeight}, source_,
                  rightPiece);
    } else {
        tileEdge(h.topLeftWidth, h.topWidth, W - h.topRightWidth, W, [&](int64_t a, int64_t b) {
            drawPiece(out, {a, 0, b, h.topHeight}, source_, topPiece);
        });
        tileEdge(h.bottomLeftWidth, h.bottomWidth, W - h.bottomRightWidth, W,
                 [&](int64_t a, int64_t b) {
                     drawPiece(out, {a, H - h.bottomHeight, b, H}, source_, bottomPiece);
                 });
        tileEdge(h.topLeftHeight, h.leftHeight, H - h.bottomLeftHeight, H, [&](int64_t a, int64_t b) {
            drawPiece(out, {0, a, h.leftWidth, b}, source_, leftPiece);
        });
        tileEdge(h.topRightHeight, h.rightHeight, H - h.bottomRightHeight, H,
                 [&](int64_t a, int64_t b) {
                     drawPiece(out, {W - h.rightWidth, a, W, b}, source_, rightPiece);
                 });
    }

    // Corners at their own size; the top-right one after the top-left one.
    drawPiece(out, {0, 0, h.topLeftWidth, h.topLeftHeight}, source_,
              {0, 0, h.topLeftWidth, h.topLeftHeight});
    drawPiece(out, {W - h.topRightWidth, 0, W, h.topRightHeight}, source_,
              {SW - h.topRightWidth, 0, SW, h.topRightHeight});
    drawPiece(out, {0, H - h.bottomLeftHeight, h.bottomLeftWidth, H}, source_,
              {0, SH - h.bottomLeftHeight, h.bottomLeftWidth, SH});
    drawPiece(out, {W - h.bottomRightWidth, H - h.bottomRightHeight, W, H}, source_,
              {SW - h.bottomRightWidth, SH - h.bottomRightHeight, SW, SH});

    // Inner area: opaque, keeping whatever colour lies there (black unless a
    // piece reaches into it).
    const int64_t il = std::max<int64_t>(h.innerLeft, 0);
    const int64_t it = std::max<int64_t>(h.innerTop, 0);
    const int64_t ir = std::min<int64_t>(int64_t(h.innerLeft) + W - h.innerWidthLess, W);
    const int64_t ib = std::min<int64_t>(int64_t(h.innerTop) + H - h.innerHeightLess, H);
    for (int64_t y = it; y < ib; ++y) {
        Color32* row = out.scanLine(int(y));
        for (int64_t x = il; x < ir; ++x)
            row[x] |= 0xFF000000u;
    }
    return out;
}

bool ZibFrame::renderTo(Bitmap32& target) const
{
    if (source_.empty())
        return false;
    installPicture(compose(), target);
    return true;
}

}  // namespace zib::content
