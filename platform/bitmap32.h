// Bitmap32: the 32-bit picture that travels between the engine, the content
// library and the windows.
//
// Pixels are 0xAARRGGBB, not premultiplied, rows top-down and contiguous
// (stride = width * 4).  The same memory can be viewed as a
// QImage::Format_ARGB32 without copying, so QPainter can draw into it.
//
// Blending (the one place where the arithmetic lives, see blendPixel):
//   a   = srcAlpha * masterAlpha / 255            (rounded to nearest)
//   c'  = dst.c + (src.c - dst.c) * a / 255      (each colour channel, rounded)
//   A'  = a + dst.A * (255 - a) / 255            (source-over coverage, rounded)
// So a fully opaque source pixel replaces the destination, a fully
// transparent one leaves it unchanged, and drawing onto an opaque frame keeps
// the frame opaque.  Colour channels are mixed without weighting by the
// destination's alpha.
//
// Stretching is nearest-neighbour: destination pixel x of a destination
// rectangle [dl, dr) reads source column sl + ((2*(x-dl) + 1) * sw) / (2*dw),
// the source pixel under the centre of the destination pixel.  The mapping is
// computed on the unclipped rectangles, so clipping never shifts the picture.
// That is what the engine draws into frames.  Pictures shrunk for the screen
// (picture views, previews) go through drawFiltered instead, which averages.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace zib {

using Color32 = uint32_t;

constexpr Color32 color32(int r, int g, int b, int a = 255)
{
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
           uint32_t(b & 0xFF);
}
constexpr int alphaOf(Color32 c) { return int(c >> 24); }
constexpr int redOf(Color32 c) { return int((c >> 16) & 0xFF); }
constexpr int greenOf(Color32 c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(Color32 c) { return int(c & 0xFF); }

// A colour of the class library, 0x00BBGGRR, as an opaque Color32.
constexpr Color32 winColorToColor32(uint32_t bgr, int alpha = 255)
{
    return color32(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), alpha);
}
constexpr uint32_t color32ToWinColor(Color32 c)
{
    return uint32_t(redOf(c)) | (uint32_t(greenOf(c)) << 8) | (uint32_t(blueOf(c)) << 16);
}

// Intensity used for masks: (61 R + 174 G + 21 B) / 256, truncated.
constexpr int intensityOf(Color32 c)
{
    return (61 * redOf(c) + 174 * greenOf(c) + 21 * blueOf(c)) >> 8;
}

// Source-over blend of one pixel with an extra master alpha (see above).
// Inline: it runs once per pixel of every blended picture and text.
inline Color32 blendPixel(Color32 src, Color32 dst, int masterAlpha = 255)
{
    auto div255 = [](int v) { return (v + 127) / 255; };  // rounded, for 0 <= v <= 255*255
    int a = alphaOf(src);
    if (masterAlpha != 255)
        a = div255(a * masterAlpha);
    if (a == 0)
        return dst;
    if (a == 255)
        return src | 0xFF000000u;
    auto mix = [a](int s, int d) {
        const int diff = (s - d) * a;
        return d + (diff >= 0 ? (diff + 127) / 255 : -((-diff + 127) / 255));
    };
    const int outA = a + div255(alphaOf(dst) * (255 - a));
    return color32(mix(redOf(src), redOf(dst)), mix(greenOf(src), greenOf(dst)), mix(blueOf(src), blueOf(dst)),
                   outA);
}

// blendPixel over whole runs, for the loops that blend rows (pictures,
// glyph coverage).  The results are blendPixel's, bit for bit, computed on
// the vector units where the processor has them.
//   blendRun:         dst[i] := blendPixel(src[i], dst[i], master); the two
//                     runs must not overlap
//   blendCoverageRun: dst[i] := blendPixel(colour, dst[i], coverage[i])
//                     (coverage 0 leaves the pixel as it is)
void blendRun(Color32* dst, const Color32* src, size_t n, int master);
void blendCoverageRun(Color32* dst, const uint8_t* coverage, size_t n, Color32 colour);

// The widths of the pixel loops that have vector forms: each is chosen when
// the program starts, by what the processor has.
enum class VectorLoops { Plain, Avx2, Avx512 };

// The loops the blending runs use (what the processor has, within the limit).
VectorLoops blendRunsLoops();
// The widest loops the blending runs may use (at first: all), so that tests
// can compare every path on one machine.  Not for use while another thread
// blends.
void setBlendRunsLoopsLimit(VectorLoops limit);

enum class DrawMode { Opaque, Blend };

class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height, Color32 fill = 0);
    Bitmap32(const Bitmap32&) = default;
    Bitmap32& operator=(const Bitmap32&) = default;
    // A moved-from bitmap is empty (0 x 0).
    Bitmap32(Bitmap32&& o) noexcept
        : width_(o.width_), height_(o.height_), pixels_(std::move(o.pixels_)), drawMode_(o.drawMode_),
          masterAlpha_(o.masterAlpha_)
    {
        o.width_ = o.height_ = 0;
        o.pixels_.clear();
    }
    Bitmap32& operator=(Bitmap32&& o) noexcept
    {
        if (this != &o) {
            width_ = o.width_;
            height_ = o.height_;
            pixels_ = std::move(o.pixels_);
            drawMode_ = o.drawMode_;
            masterAlpha_ = o.masterAlpha_;
            o.width_ = o.height_ = 0;
            o.pixels_.clear();
        }
        return *this;
    }

    // Largest side and pixel count a Bitmap32 accepts; anything larger is a
    // damaged size, not a picture.
    static constexpr int kMaxSide = 32768;
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    static bool sizeAllowed(int64_t width, int64_t height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    QRect boundsRect() const { return QRect(0, 0, width_, height_); }

    // New size; every pixel becomes 0.  A size outside sizeAllowed throws
    // std::length_error.  0 x 0 (or any zero side) empties the bitmap.
    void setSize(int width, int height);
    void clear(Color32 c = 0);
    void fillRect(const QRect& r, Color32 c);  // opaque write, clipped

    Color32* bits() { return pixels_.data(); }
    const Color32* bits() const { return pixels_.data(); }
    Color32* scanLine(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const Color32* scanLine(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }

    Color32 pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    void setPixel(int x, int y, Color32 c) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = c; }
    // Checked forms: outside the bitmap pixelS gives 0 and setPixelS does nothing.
    Color32 pixelS(int x, int y) const;
    void setPixelS(int x, int y, Color32 c);

    DrawMode drawMode() const { return drawMode_; }
    void setDrawMode(DrawMode m) { drawMode_ = m; }
    int masterAlpha() const { return masterAlpha_; }
    void setMasterAlpha(int a) { masterAlpha_ = a < 0 ? 0 : (a > 255 ? 255 : a); }

    // Zero-copy views.  Valid until the next setSize.
    QImage view();
    QImage constView() const;
    QImage toImage() const;  // a deep copy
    // Any QImage, converted to ARGB32 (not premultiplied).
    static Bitmap32 fromImage(const QImage& img);

    // Draws src (its part srcRect) into dstRect of this bitmap, stretched
    // nearest-neighbour when the sizes differ, with src's draw mode and
    // master alpha.  Both rectangles are clipped.
    void draw(const QRect& dstRect, const QRect& srcRect, const Bitmap32& src);
    // The whole of src with its top-left corner at (x, y).
    void draw(int x, int y, const Bitmap32& src);
    // The whole of src stretched into dstRect.
    void drawStretched(const QRect& dstRect, const Bitmap32& src);
    // The whole of src stretched into dstRect as a view shows it: along an
    // axis where dstRect is smaller than src, src is first shrunk with area
    // filtering (each pixel the average of the source pixels it covers), so
    // that thin lines and small letters stay readable; the rest is
    // drawStretched, so at the same size the result is pixel-exact.
    void drawFiltered(const QRect& dstRect, const Bitmap32& src);

    // Copies a part of this bitmap into a new one (clipped to the bitmap).
    Bitmap32 copy(const QRect& r) const;

    void setAlpha(int alpha);  // every pixel's alpha

    bool operator==(const Bitmap32& o) const
    {
        return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
    DrawMode drawMode_ = DrawMode::Opaque;
    int masterAlpha_ = 255;
};

}  // namespace zib
