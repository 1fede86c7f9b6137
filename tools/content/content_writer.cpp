/*
 * Encodes Bitmap32 pictures into in-memory byte buffers as PNG (8-bit through libpng's simplified
 * API, 16-bit through its classic writer), JPEG (libjpeg), TGA and 8-bit grey BMP, and wraps
 * finished buffers in small little-endian containers built with put32, put16 and append.
 * encodeZimg chains the others: it bleeds colour into transparent pixels when JPEG is chosen,
 * forces the colour plane opaque, encodes alpha separately as a grey mask and hands both to
 * zimgBody. Bad input raises std::invalid_argument, library failure std::runtime_error, and
 * writeFile stores a finished buffer on disk.
 */
#include "tools/content/content_writer.h"

#include "platform/bmp.h"
#include "platform/stream.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <jpeglib.h>

namespace zib::contentwriter {

namespace {

// Writes v as four bytes, least significant first; the cast to uint32_t keeps shifts of negative
// values defined, so -2 becomes FE FF FF FF.
void put32(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
// Writes only the low 16 bits of v, low byte first; higher bits are dropped, so 0x12345 becomes 45
// 23.
void put16(Bytes& b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void append(Bytes& b, const Bytes& more)
{
    // Grown first, then copied: g++ 12 at -O3 warns falsely of an over-read
    // when insert() follows push_back() on a new vector.
    const size_t at = b.size();
    b.resize(at + more.size());
    std::copy(more.begin(), more.end(), b.begin() + std::ptrdiff_t(at));
}

// --- JPEG (libjpeg reports errors by longjmp: the encoder proper keeps no
// object with a destructor in its frame) ---

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// compressJpeg; the cast holds because pub is the first member of JpegError, so c->err points at
// the whole JpegError.
[[noreturn]] void jpegOnError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

// Plain data only, so nothing in the setjmp frame needs a destructor; pixels holds height rows of
// width * components bytes, top row first, owned by the caller.
struct JpegInput {
    int width, height, components;
    J_COLOR_SPACE in, out;
    int quality;
    bool subsample, progressive;
    const unsigned char* pixels;
};

// Returns false on any libjpeg error and true otherwise; jpeg_mem_dest allocates *out, and
// encodeJpeg frees it in both cases.
bool compressJpeg(const JpegInput* in, unsigned char** out, unsigned long* outSize)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegOnError;
    // setjmp returns 0 when armed and nonzero when jpegOnError jumps back, so any later libjpeg
    // error lands here, destroys the compressor and reports failure.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(in->width);
    cinfo.image_height = JDIMENSION(in->height);
    cinfo.input_components = in->components;
    cinfo.in_color_space = in->in;
    // jpeg_set_defaults chooses its settings from in_color_space, so it must follow that
    // assignment; the colour space and quality calls after it then override those defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, in->out);
    jpeg_set_quality(&cinfo, in->quality, TRUE);
    // Setting every component's sampling factors to 1 turns chroma subsampling off (4:4:4);
    // otherwise the factors set by jpeg_set_colorspace stay.
    if (!in->subsample)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    if (in->progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(in->width) * size_t(in->components);
    // One scanline per call; next_scanline counts rows written, so row y starts y * stride bytes
    // into pixels. The const_cast only fits libjpeg's non-const row type.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(in->pixels + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

namespace {

// Write callback for png_set_write_fn: appends each block libpng produces to the Bytes registered
// as the io pointer.
void appendPngBytes(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// libpng's classic writer; setjmp lives here, with no object of ours that a
// jump could skip.  rows: big-endian 16-bit samples, top row first.
bool writePng16(Bytes* out, int w, int h, int colourType, int channels, const uint8_t* rows, bool gamma)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // A failed info allocation and any later libpng longjmp take the same cleanup path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 16, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (gamma)
        png_set_gAMA_fixed(png, info, PNG_FP_1);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rows + size_t(y) * size_t(w) * size_t(channels) * 2);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Takes samples interleaved per pixel, row-major from the top, and sends them to writePng16 in the
// big-endian byte order PNG uses for 16-bit samples.
Bytes encodePng16(int width, int height, PngKind kind, const std::vector<uint16_t>& samples, bool gamma)
{
    int type = 0, channels = 0;
    switch (kind) {
    case PngKind::Grey: type = PNG_COLOR_TYPE_GRAY; channels = 1; break;
    case PngKind::GreyAlpha: type = PNG_COLOR_TYPE_GRAY_ALPHA; channels = 2; break;
    case PngKind::Rgb: type = PNG_COLOR_TYPE_RGB; channels = 3; break;
    case PngKind::Rgba: type = PNG_COLOR_TYPE_RGB_ALPHA; channels = 4; break;
    case PngKind::Palette: throw std::invalid_argument("encodePng16: no 16-bit palettes");
    }
    // Also rejects zero or negative sizes; a 4 x 3 GreyAlpha picture must supply exactly 4 * 3 * 2
    // = 24 samples.
    if (width <= 0 || height <= 0 || samples.size() != size_t(width) * size_t(height) * size_t(channels))
        throw std::invalid_argument("encodePng16: samples do not match the size");
    std::vector<uint8_t> rows;
    rows.reserve(samples.size() * 2);
    for (uint16_t v : samples) {
        // High byte first, so 0x1234 is stored as 12 34.
        rows.push_back(uint8_t(v >> 8));
        rows.push_back(uint8_t(v & 0xFF));
    }
    Bytes out;
    if (!writePng16(&out, width, height, type, channels, rows.data(), gamma))
        throw std::runtime_error("encodePng16: libpng failed");
    return out;
}

// Repacks the pixels into a tightly packed buffer for the chosen kind, then lets
// png_image_write_to_memory produce the file.
Bytes encodePng(const Bitmap32& pic, PngKind kind)
{
    if (pic.empty())
        throw std::invalid_argument("encodePng: empty picture");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pic.width());
    image.height = png_uint_32(pic.height());
    const size_t n = size_t(pic.width()) * size_t(pic.height());
    Bytes buffer;
    std::vector<uint8_t> colormap;
    int stride = 0;
    const Color32* p = pic.bits();
    switch (kind) {
    case PngKind::Rgba:
        image.format = PNG_FORMAT_BGRA;
        // The Color32 array is copied byte for byte and declared as BGRA.
        buffer.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p + n));
        stride = pic.width() * 4;
        break;
    case PngKind::Rgb:
        image.format = PNG_FORMAT_RGB;
        for (size_t i = 0; i < n; ++i) {
            buffer.push_back(uint8_t(redOf(p[i])));
            buffer.push_back(uint8_t(greenOf(p[i])));
            buffer.push_back(uint8_t(blueOf(p[i])));
        }
        stride = pic.width() * 3;
        break;
    case PngKind::Grey:
        image.format = PNG_FORMAT_GRAY;
        for (size_t i = 0; i < n; ++i)
            buffer.push_back(uint8_t(intensityOf(p[i])));
        stride = pic.width();
        break;
    case PngKind::GreyAlpha:
        image.format = PNG_FORMAT_GA;
        for (size_t i = 0; i < n; ++i) {
            buffer.push_back(uint8_t(intensityOf(p[i])));
            buffer.push_back(uint8_t(alphaOf(p[i])));
        }
        stride = pic.width() * 2;
        break;
    // Palette indices follow first appearance, so the first distinct colour gets 0; colours match
    // only as whole Color32 values, alpha included, and the 257th distinct one throws.
    case PngKind::Palette: {
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        std::map<Color32, int> index;
        for (size_t i = 0; i < n; ++i) {
            auto it = index.find(p[i]);
            if (it == index.end()) {
                if (index.size() == 256)
                    throw std::invalid_argument("encodePng: more than 256 colours");
                it = index.emplace(p[i], int(index.size())).first;
                colormap.push_back(uint8_t(redOf(p[i])));
                colormap.push_back(uint8_t(greenOf(p[i])));
                colormap.push_back(uint8_t(blueOf(p[i])));
                colormap.push_back(uint8_t(alphaOf(p[i])));
            }
            buffer.push_back(uint8_t(it->second));
        }
        image.colormap_entries = png_uint_32(index.size());
        stride = pic.width();
        break;
    }
    }
    // The first call, with a null buffer, only reports the needed size; the second writes into a
    // buffer of that size, and the resize trims it to the bytes actually written.
    png_alloc_size_t size = 0;
    const void* cmap = colormap.empty() ? nullptr : colormap.data();
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer.data(), stride, cmap))
        throw std::runtime_error(std::string("encodePng: ") + image.message);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer.data(), stride, cmap))
        throw std::runtime_error(std::string("encodePng: ") + image.message);
    out.resize(size);
    return out;
}

// Defaults to three RGB components stored as YCbCr; Grey and Cmyk change the component count and
// both colour spaces before the pixels are packed.
Bytes encodeJpeg(const Bitmap32& pic, JpegKind kind, const JpegOptions& o)
{
    if (pic.empty())
        throw std::invalid_argument("encodeJpeg: empty picture");
    const size_t n = size_t(pic.width()) * size_t(pic.height());
    Bytes pixels;
    JpegInput in{pic.width(), pic.height(), 3, JCS_RGB, JCS_YCbCr, o.quality, o.subsample,
                 o.progressive, nullptr};
    const Color32* p = pic.bits();
    switch (kind) {
    case JpegKind::Colour:
        for (size_t i = 0; i < n; ++i) {
            pixels.push_back(uint8_t(redOf(p[i])));
            pixels.push_back(uint8_t(greenOf(p[i])));
            pixels.push_back(uint8_t(blueOf(p[i])));
        }
        break;
    case JpegKind::Grey:
        in.components = 1;
        in.in = in.out = JCS_GRAYSCALE;
        for (size_t i = 0; i < n; ++i)
            pixels.push_back(uint8_t(intensityOf(p[i])));
        break;
    case JpegKind::Cmyk:
        in.components = 4;
        in.in = JCS_CMYK;
        in.out = JCS_YCCK;
        for (size_t i = 0; i < n; ++i) {
            // Black from the brightest channel; inverted values (255 = no ink).
            const int r = redOf(p[i]), g = greenOf(p[i]), b = blueOf(p[i]);
            const int k = std::max({r, g, b});  // inverted K
            auto inv = [k](int c) { return k == 0 ? 255 : (c * 255 + k / 2) / k; };
            pixels.push_back(uint8_t(inv(r)));
            pixels.push_back(uint8_t(inv(g)));
            pixels.push_back(uint8_t(inv(b)));
            pixels.push_back(uint8_t(k));
        }
        break;
    }
    in.pixels = pixels.data();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // buf is copied out before it is freed, and freed whether or not compression succeeded.
    const bool ok = compressJpeg(&in, &buf, &size);
    Bytes out;
    if (ok && buf)
        out.assign(buf, buf + size);
    std::free(buf);
    if (!ok)
        throw std::runtime_error("encodeJpeg failed");
    return out;
}

// Writes an 18-byte header and then pixels in the order the orientation flags ask for. Image type
// is 2 for true colour or 3 for grey, plus 8 for RLE; bits 8 selects grey, and any bits value
// other than 8, 16 or 24 takes the four-byte BGRA branch.
Bytes encodeTga(const Bitmap32& pic, const TgaOptions& o)
{
    const int w = pic.width(), h = pic.height();
    const bool grey = o.bits == 8;
    const int type = (grey ? 3 : 2) + (o.rle ? 8 : 0);
    Bytes out;
    out.push_back(0);  // id length
    out.push_back(0);  // no colour map
    out.push_back(uint8_t(type));
    // Five zero bytes fill the colour-map specification, then the x and y origin are both 0.
    for (int i = 0; i < 5; ++i)
        out.push_back(0);
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    out.push_back(uint8_t(o.bits));
    // Descriptor byte: low four bits give the alpha bit count, 0x20 marks top-down rows and 0x10
    // right-to-left columns.
    out.push_back(uint8_t((o.alphaBits & 0x0F) | (o.topDown ? 0x20 : 0) | (o.rightToLeft ? 0x10 : 0)));

    auto pixelBytes = [&](Color32 c) {
        Bytes b;
        switch (o.bits) {
        case 8: b.push_back(uint8_t(intensityOf(c))); break;
        case 16: {
            // Packs A1R5G5B5, keeping the top five bits of each colour; opaque white gives 0xFFFF
            // and pure red with alpha under 128 gives 0x7C00.
            const int v = (alphaOf(c) >= 128 ? 0x8000 : 0) | (redOf(c) >> 3) << 10 |
                          (greenOf(c) >> 3) << 5 | (blueOf(c) >> 3);
            put16(b, v);
            break;
        }
        case 24: b = {uint8_t(blueOf(c)), uint8_t(greenOf(c)), uint8_t(redOf(c))}; break;
        default:
            b = {uint8_t(blueOf(c)), uint8_t(greenOf(c)), uint8_t(redOf(c)), uint8_t(alphaOf(c))};
        }
        return b;
    };
    // Pixels are gathered once in file order, so both encoding paths below ignore orientation.
    std::vector<Color32> order;
    for (int r = 0; r < h; ++r) {
        const int y = o.topDown ? r : h - 1 - r;
        for (int c = 0; c < w; ++c)
            order.push_back(pic.pixel(o.rightToLeft ? w - 1 - c : c, y));
    }
    if (!o.rle) {
        for (Color32 c : order)
            append(out, pixelBytes(c));
        return out;
    }
    // Runs of equal pixels as repeat packets, the rest as raw packets.
    size_t i = 0;
    // Packet header: high bit set for a repeat packet, low seven bits hold count - 1, which caps
    // both packet kinds at 128 pixels.
    while (i < order.size()) {
        size_t run = 1;
        while (i + run < order.size() && run < 128 && order[i + run] == order[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            append(out, pixelBytes(order[i]));
            i += run;
            continue;
        }
        size_t raw = 1;
        // A raw packet stops before any pair of equal pixels so that pair can start a repeat
        // packet; A B C C becomes header 0x01 with A and B, then 0x81 with C.
        while (i + raw < order.size() && raw < 128 &&
               !(i + raw + 1 < order.size() && order[i + raw] == order[i + raw + 1]))
            ++raw;
        out.push_back(uint8_t(raw - 1));
        for (size_t k = 0; k < raw; ++k)
            append(out, pixelBytes(order[i + k]));
        i += raw;
    }
    return out;
}

// Writes a 14-byte file header, a 40-byte info header and a 256-entry grey palette, then rows
// bottom-up, each padded to a multiple of 4 bytes, so width 5 gives 8-byte rows.
Bytes encodeBmpGrey8(const Bitmap32& pic)
{
    const int w = pic.width(), h = pic.height();
    const int rowSize = (w + 3) & ~3;
    const int pixelOffset = 14 + 40 + 256 * 4;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put32(b, pixelOffset + rowSize * h);
    put32(b, 0);
    put32(b, pixelOffset);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, 8);
    put32(b, 0);  // BI_RGB
    put32(b, rowSize * h);
    // 2835 pixels per metre is about 72 dpi.
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 256);
    put32(b, 0);
    for (int i = 0; i < 256; ++i) {
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(i));
        b.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            b.push_back(uint8_t(intensityOf(pic.pixel(x, y))));
        for (int x = w; x < rowSize; ++x)
            b.push_back(0);
    }
    return b;
}

// Replaces every pixel with a grey whose level is that pixel's alpha, giving a mask that the grey
// encoders store as intensity.
Bitmap32 alphaAsGrey(const Bitmap32& pic)
{
    Bitmap32 out = pic;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int a = alphaOf(pic.pixel(x, y));
            out.setPixel(x, y, color32(a, a, a));
        }
    return out;
}

// Gives fully transparent pixels (alpha 0) colours taken from their neighbours so JPEG blocks
// along edges do not mix in unrelated colour; filled pixels keep alpha 0.
Bitmap32 bleedColour(const Bitmap32& pic)
{
    Bitmap32 out = pic;
    const int w = out.width(), h = out.height();
    std::vector<uint8_t> known(size_t(w) * size_t(h));
    int64_t sr = 0, sg = 0, sb = 0, cnt = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color32 c = out.pixel(x, y);
            if (alphaOf(c) > 0) {
                known[size_t(y) * size_t(w) + size_t(x)] = 1;
                sr += redOf(c), sg += greenOf(c), sb += blueOf(c), ++cnt;
            }
        }
    // A few rings outward (enough for an 8 x 8 JPEG block), then the
    // average colour for whatever is left.
    for (int pass = 0; pass < 12; ++pass) {
        // Writes go to next and known is swapped only after the pass, so each pass grows the
        // filled area by exactly one ring, each pixel taking the plain average of its already
        // known 3 x 3 neighbours.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[size_t(y) * size_t(w) + size_t(x)])
                    continue;
                int r = 0, g = 0, b = 0, k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h ||
                            !known[size_t(ny) * size_t(w) + size_t(nx)])
                            continue;
                        const Color32 c = out.pixel(nx, ny);
                        r += redOf(c), g += greenOf(c), b += blueOf(c), ++k;
                    }
                if (k) {
                    out.setPixel(x, y, color32(r / k, g / k, b / k, 0));
                    next[size_t(y) * size_t(w) + size_t(x)] = 1;
                }
            }
        known.swap(next);
    }
    // The fallback averages only the originally visible pixels; with none at all it is 0.
    const Color32 avg = cnt ? color32(int(sr / cnt), int(sg / cnt), int(sb / cnt), 0) : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!known[size_t(y) * size_t(w) + size_t(x)])
                out.setPixel(x, y, avg);
    return out;
}

// Lays out the colour length as a little-endian int32, the colour bytes, then, if asked, the mask
// length and mask bytes.
Bytes zimgBody(const Bytes& colour, const Bytes& mask, bool writeMaskLength)
{
    Bytes b;
    put32(b, int32_t(colour.size()));
    append(b, colour);
    if (writeMaskLength) {
        put32(b, int32_t(mask.size()));
        append(b, mask);
    }
    return b;
}

Bytes encodeZimg(const Bitmap32& pic, ColourCodec colour, MaskCodec mask, int jpegQuality)
{
    // Bleeding is done only for JPEG, whose blocks blend neighbouring pixels; the colour plane is
    // then made opaque because alpha travels in the mask.
    Bitmap32 opaque = colour == ColourCodec::Jpeg ? bleedColour(pic) : pic;
    opaque.setAlpha(255);
    JpegOptions jo;
    jo.quality = jpegQuality;
    const Bytes c = colour == ColourCodec::Jpeg ? encodeJpeg(opaque, JpegKind::Colour, jo)
                                                : zib::encodeBmp24(opaque);
    Bytes m;
    // Any other MaskCodec leaves m empty.
    if (mask == MaskCodec::Bmp)
        m = encodeBmpGrey8(alphaAsGrey(pic));
    else if (mask == MaskCodec::Png)
        m = encodePng(alphaAsGrey(pic), PngKind::Grey);
    return zimgBody(c, m);
}

// Four rectangle edges, then the PNG's length and bytes, all as little-endian int32.
Bytes ztxt(const TextRect& r, const Bytes& png)
{
    Bytes b;
    put32(b, r.left);
    put32(b, r.top);
    put32(b, r.right);
    put32(b, r.bottom);
    put32(b, int32_t(png.size()));
    append(b, png);
    return b;
}

// Starts with 68 zero bytes, then 21 int32 fields and a zero int32, so the body begins at byte 68
// + 84 + 4 = 156.
Bytes zfrm(const FrameHeader& h, const Bytes& body)
{
    Bytes b(68, 0);
    const int32_t fields[] = {h.topLeftWidth,     h.topLeftHeight,    h.topWidth,        h.topHeight,
                              h.topRightWidth,    h.topRightHeight,   h.leftWidth,       h.leftHeight,
                              h.rightWidth,       h.rightHeight,      h.bottomLeftWidth, h.bottomLeftHeight,
                              h.bottomWidth,      h.bottomHeight,     h.bottomRightWidth, h.bottomRightHeight,
                              h.innerLeft,        h.innerTop,         h.innerWidthLess,  h.innerHeightLess,
                              h.edgeMode};
    for (int32_t v : fields)
        put32(b, v);
    put32(b, 0);
    append(b, body);
    return b;
}

// Empty data skips the write call; close follows in both cases.
void writeFile(const std::string& path, const Bytes& data)
{
    FileStream f(path, FileStream::Mode::Write);
    if (!data.empty())
        f.write(data.data(), data.size());
    f.close();
}

}  // namespace zib::contentwriter
