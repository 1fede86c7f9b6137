// Writer of the content formats that Ornalib reads, and of the pictures
// embedded in them.  The tests make their fixtures with it and the content
// generator makes the suite's own balloons, borders, icons and frame; the
// shipped library only reads.
//
// Layouts (integers 32-bit signed little-endian):
//   .zimg body  N1, colour picture (JPEG or BMP file), N2, mask picture (BMP
//               or PNG file; its brightness is the alpha)
//   .ztxt       text rectangle (left, top, right, bottom), N, PNG file
//   .zfrm       68 reserved bytes, 21 header fields, 4 reserved bytes, then
//               a .zimg body
#pragma once

#include "contentlib/zib_frame.h"
#include "platform/bitmap32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zib::contentwriter {

using Bytes = std::vector<uint8_t>;

// --- pictures ---

enum class PngKind { Rgba, Rgb, Grey, GreyAlpha, Palette };
// Grey kinds store the intensity (61 R + 174 G + 21 B) >> 8.  Palette needs at
// most 256 distinct colours (alpha included) and writes tRNS for alpha.
Bytes encodePng(const Bitmap32& pic, PngKind kind = PngKind::Rgba);

// A 16-bit PNG of width x height from its samples, channel by channel in
// file order (Grey: v; GreyAlpha: v, a; Rgb: r, g, b; Rgba: r, g, b, a).
// With gamma a gAMA chunk of 1.0 (linear) is written; without, none.
Bytes encodePng16(int width, int height, PngKind kind, const std::vector<uint16_t>& samples, bool gamma = false);

enum class JpegKind { Colour, Grey, Cmyk };
struct JpegOptions {
    int quality = 92;
    bool subsample = true;   // 4:2:0 chroma; false writes 4:4:4
    bool progressive = false;
};
// Cmyk writes an Adobe-style YCCK file with inverted values (255 = no ink),
// the way nearly every CMYK JPEG is stored.
Bytes encodeJpeg(const Bitmap32& pic, JpegKind kind = JpegKind::Colour, const JpegOptions& o = {});

struct TgaOptions {
    int bits = 32;           // 8 (grey), 16, 24, 32
    int alphaBits = 8;       // attribute bits declared in the descriptor
    bool rle = false;
    bool topDown = false;    // rows stored top first
    bool rightToLeft = false;
};
Bytes encodeTga(const Bitmap32& pic, const TgaOptions& o = {});

// An 8-bit grey-palette BMP file of the intensity, as masks are usually
// stored.  (Colour BMP files come from the platform's encodeBmp24/32.)
Bytes encodeBmpGrey8(const Bitmap32& pic);

// The alpha channel as an opaque grey picture (white = opaque).
Bitmap32 alphaAsGrey(const Bitmap32& pic);
// Spreads the colour of visible pixels into fully transparent ones, so that
// a lossy colour picture shows no dark fringe along the mask's edges.
Bitmap32 bleedColour(const Bitmap32& pic);

// --- content formats ---

// A .zimg body.  An empty picture writes length 0.  With writeMaskLength
// false the body ends right after the colour picture (no N2 at all).
Bytes zimgBody(const Bytes& colour, const Bytes& mask, bool writeMaskLength = true);

enum class ColourCodec { Jpeg, Bmp };
enum class MaskCodec { None, Bmp, Png };
// A picture with alpha as a .zimg body: the colour picture, and the alpha as
// a grey mask.
Bytes encodeZimg(const Bitmap32& pic, ColourCodec colour = ColourCodec::Jpeg,
                 MaskCodec mask = MaskCodec::Png, int jpegQuality = 92);

struct TextRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
Bytes ztxt(const TextRect& r, const Bytes& png);

// The .zfrm header as the library reads it.
using FrameHeader = content::FrameHeader;
constexpr int kFrameHeaderSize = FrameHeader::kSize;
// Byte offset of each field in the file, in declaration order from 68.
constexpr int frameFieldOffset(int index) { return 68 + 4 * index; }
Bytes zfrm(const FrameHeader& h, const Bytes& body);

// Writes the bytes to a file (created or truncated); throws StreamError.
void writeFile(const std::string& path, const Bytes& data);

}  // namespace zib::contentwriter
