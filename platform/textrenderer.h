// TextRenderer: our stand-in for GDI's DrawText on a Bitmap32.
//
// - Lines are split on CR, LF or CR LF; a final line break adds no line.
// - No word wrap, no prefix characters ("&" is a letter), clipped to the
//   rectangle unless noClip is set.
// - Each line is aligned left, centred or right within the rectangle; as in
//   GDI, dtVCenter and dtBottom take effect only with dtSingleLine (other
//   text starts at the rectangle's top).
// - The font is a LOGFONTA: a positive lfHeight is the cell height in pixels,
//   a negative one the character (em) height; lfWidth, when not 0, is the
//   average character width, so it stretches the letters horizontally.
//   lfWeight >= 600 draws bold; italic, underline and strike-out as set.
// - Faces are mapped to installed fonts: "굴림", "돋움", "바탕", "궁서" and
//   other Korean faces to the Nanum fonts; unknown faces to a sans face that
//   has Korean glyphs.  Letters a face lacks come from NanumGothic, then
//   NanumBarunGothic (which holds the postal mark ㉾).
// - Glyph coverage is rendered with QPainter; the colour is composed by us,
//   so callers get a plain coverage mask when they need one.
#pragma once

#include "platform/bitmap32.h"
#include "platform/font.h"

#include <QFont>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zib {

enum TextFlags : uint32_t {
    dtLeft = 0x0,
    dtCenter = 0x1,
    dtRight = 0x2,
    dtTop = 0x0,
    dtVCenter = 0x4,
    dtBottom = 0x8,
    dtSingleLine = 0x20,  // line breaks are drawn as nothing; one line
    dtNoClip = 0x100,
};

class TextRenderer {
public:
    // The QFont that stands for a LOGFONTA (pixel sizes, mapped family).
    static QFont qfont(const LogFontA& lf);

    // Lines of a text as the renderer splits them (UTF-8).
    static std::vector<std::string> splitLines(const std::string& utf8);

    // Size of the text block: width of the widest line, height = lines x
    // line height (GDI's DT_CALCRECT).
    static QSize measure(const std::string& utf8, const LogFontA& lf);
    static int lineHeight(const LogFontA& lf);

    // Coverage of the text in rect over region (both in the same pixels):
    // an 8-bit value per pixel of region, row by row, 0 where no ink, 255
    // where fully covered.  Only the region is rasterised, however large
    // rect is.
    static std::vector<uint8_t> coverage(const QRect& region, const std::string& utf8, const LogFontA& lf,
                                         const QRect& rect, uint32_t flags);

    // Draws the text in colour (0xAARRGGBB; alpha 255 for plain text) onto
    // target, each pixel blended by coverage with blendPixel (bitmap32.h).
    static void draw(Bitmap32& target, const std::string& utf8, const LogFontA& lf,
                     Color32 colour, const QRect& rect, uint32_t flags);

    // The same for a text that splitLines split into lines, drawn as draw()
    // draws the whole text: each line in its place in rect.  Only the lines
    // that can reach the target (clipped to rect) are laid out and drawn,
    // so a band of a long text costs the lines it shows.
    static void draw(Bitmap32& target, const std::vector<std::string>& lines, const LogFontA& lf,
                     Color32 colour, const QRect& rect, uint32_t flags);

    // Every buffer that rasterising a text allocates (the glyph picture and
    // the coverage) is announced on its thread with its size in bytes
    // before it is made; the watcher may throw std::bad_alloc in place of
    // the allocation.  A failed allocation always ends in std::bad_alloc,
    // never in a picture that was not made.  Tests count and fail the
    // allocations through it; it hears the calling thread only.  An empty
    // function removes it.
    using AllocationWatcher = std::function<void(size_t bytes)>;
    static void setAllocationWatcher(AllocationWatcher watcher);
};

}  // namespace zib
