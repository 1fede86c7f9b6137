// JPEG 2000 through OpenJPEG, read from memory.
//
// The codestream's size marker is checked by us before OpenJPEG sees the
// data (the picture's size, its components and its tile count, since
// OpenJPEG sets up every tile while it reads the header), and again on the
// header OpenJPEG read, before it decodes anything.  The decoder runs in
// strict mode, so a codestream that is cut short fails instead of giving a
// half-decoded picture.
#include "platform/picture_codecs.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zib {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

OPJ_SIZE_T readSource(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (s->pos >= s->size)
        return OPJ_SIZE_T(-1);  // the end
    const size_t k = std::min<size_t>(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}

OPJ_OFF_T skipSource(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (n < 0) {
        const size_t back = std::min<size_t>(size_t(-n), s->pos);
        s->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t k = std::min<size_t>(size_t(n), s->size - s->pos);
    s->pos += k;
    return OPJ_OFF_T(k);
}

OPJ_BOOL seekSource(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (n < 0 || uint64_t(n) > s->size)
        return OPJ_FALSE;
    s->pos = size_t(n);
    return OPJ_TRUE;
}

void keepMessage(const char* msg, void* user)
{
    auto* last = static_cast<std::string*>(user);
    if (last->empty() && msg)
        *last = msg;
}
void ignoreMessage(const char*, void*) {}

struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

bool isJp2File(const uint8_t* d, size_t n)
{
    static const uint8_t sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return n >= 12 && std::memcmp(d, sig, 12) == 0;
}

// A sample of any precision as 0..255.
struct Scale {
    int prec;
    bool sgnd;
    int operator()(int32_t v) const
    {
        int64_t x = v;
        if (sgnd)
            x += int64_t(1) << (prec - 1);
        const int64_t top = (int64_t(1) << prec) - 1;
        x = std::clamp<int64_t>(x, 0, top);
        return prec >= 8 ? int(x >> (prec - 8)) : int(x * 255 / top);
    }
};

int clampByte(double v) { return v < 0 ? 0 : (v > 255 ? 255 : int(v + 0.5)); }

// Real files use one tile or tiles of a few hundred pixels on a side.
constexpr int64_t kMaxTiles = 4096;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The codestream: the whole input, or the contents of a JP2 file's 'jp2c' box.
std::pair<const uint8_t*, size_t> codestreamOf(const uint8_t* data, size_t size)
{
    if (!isJp2File(data, size))
        return {data, size};
    size_t pos = 0;
    while (size - pos >= 8) {
        uint64_t length = be32(data + pos);
        const uint32_t type = be32(data + pos + 4);
        size_t header = 8;
        if (length == 1) {
            if (size - pos < 16)
                break;
            length = uint64_t(be32(data + pos + 8)) << 32 | be32(data + pos + 12);
            header = 16;
        } else if (length == 0) {
            length = size - pos;  // the last box runs to the end
        }
        if (length < header || length > size - pos)
            break;
        if (type == 0x6A703263)  // 'jp2c'
            return {data + pos + header, size_t(length) - header};
        pos += size_t(length);
    }
    throw PictureError("JPEG 2000 file without a codestream");
}

// The SIZ marker segment, which must follow the start of the codestream.
// What the SIZ marker says of the picture's grid, for the checks that follow.
struct Grid {
    uint32_t xsiz, ysiz, xo, yo;
    int64_t tiles;
    std::vector<std::pair<int, int>> subsampling;  // dx, dy of each component
};

Grid checkSizeMarker(const uint8_t* cs, size_t n, const PictureLimits& limits)
{
    if (n < 4 + 2 + 38 + 3 || be16(cs) != 0xFF4F || be16(cs + 2) != 0xFF51)
        throw PictureError("JPEG 2000 size marker missing");
    const uint8_t* p = cs + 4;
    const size_t length = be16(p);
    const uint32_t xsiz = be32(p + 4), ysiz = be32(p + 8), xo = be32(p + 12), yo = be32(p + 16);
    const uint32_t xt = be32(p + 20), yt = be32(p + 24), xto = be32(p + 28), yto = be32(p + 32);
    const int comps = be16(p + 36);
    if (xsiz <= xo || ysiz <= yo)
        throw PictureError("JPEG 2000 picture size damaged");
    checkPictureSize(int64_t(xsiz) - xo, int64_t(ysiz) - yo, limits);
    if (comps < 1 || comps > 4)
        throw PictureError("JPEG 2000 component count not supported");
    if (length != size_t(38 + 3 * comps) || n < 4 + 2 + length)
        throw PictureError("JPEG 2000 size marker damaged");
    if (xt == 0 || yt == 0 || xto > xo || yto > yo || uint64_t(xto) + xt <= xo || uint64_t(yto) + yt <= yo)
        throw PictureError("JPEG 2000 tiles damaged");
    const int64_t tilesAcross = (int64_t(xsiz) - xto + xt - 1) / xt;
    const int64_t tilesDown = (int64_t(ysiz) - yto + yt - 1) / yt;
    if (tilesAcross * tilesDown > kMaxTiles)
        throw PictureError("JPEG 2000 tile count not supported");
    Grid grid{xsiz, ysiz, xo, yo, tilesAcross * tilesDown, {}};
    for (int i = 0; i < comps; ++i) {
        const uint8_t* c = p + 38 + 3 * i;
        if ((c[0] & 0x7F) + 1 > 31 || c[1] == 0 || c[2] == 0)
            throw PictureError("JPEG 2000 component layout not supported");
        grid.subsampling.emplace_back(c[1], c[2]);
    }
    return grid;
}

// How a component is cut into resolutions, precincts and code blocks: the
// part of a COD or COC marker that follows Scod or Scoc.
struct CodingStyle {
    int levels = 0;
    int blockWidthExp = 6, blockHeightExp = 6;
    uint8_t precincts[33];  // PPy << 4 | PPx of each resolution
};

bool readCodingStyle(const uint8_t* p, size_t n, bool ownPrecincts, CodingStyle& style)
{
    if (n < 5 || p[0] > 32)
        return false;
    style.levels = p[0];
    style.blockWidthExp = (p[1] & 0x0F) + 2;
    style.blockHeightExp = (p[2] & 0x0F) + 2;
    for (int r = 0; r <= style.levels; ++r) {
        if (!ownPrecincts)
            style.precincts[r] = 0xFF;  // one precinct of 2^15 per resolution
        else if (size_t(5 + r) < n)
            style.precincts[r] = p[5 + r];
        else
            return false;
    }
    return true;
}

int64_t ceilShift(int64_t v, int bits) { return bits >= 62 ? 1 : (v + (int64_t(1) << bits) - 1) >> bits; }

// The decoder sets up a record for every precinct and every code block before
// it reads any data; roughly how many a component gets with this style.
int64_t decoderRecords(int64_t width, int64_t height, int64_t tiles, const CodingStyle& s)
{
    int64_t records = 0;
    for (int r = 0; r <= s.levels; ++r) {
        const int64_t w = std::max<int64_t>(1, ceilShift(width, s.levels - r));
        const int64_t h = std::max<int64_t>(1, ceilShift(height, s.levels - r));
        const int px = s.precincts[r] & 0x0F, py = s.precincts[r] >> 4;
        const int bx = std::max(0, std::min(s.blockWidthExp, px - (r > 0 ? 1 : 0)));
        const int by = std::max(0, std::min(s.blockHeightExp, py - (r > 0 ? 1 : 0)));
        records += ceilShift(w, px) * ceilShift(h, py) + ceilShift(w, bx) * ceilShift(h, by) + 2 * tiles;
    }
    return records;
}

// Code blocks and precincts of a few pixels each make the decoder spend
// hundreds of bytes on every sample's worth of records before it reads a
// byte of data: a small file could ask for gigabytes.  Real pictures use
// code blocks of 32 x 32 or 64 x 64 and precincts of a hundred pixels or
// more, far inside this bound.
void checkCodingStyles(const uint8_t* cs, size_t n, const Grid& grid)
{
    const size_t comps = grid.subsampling.size();
    std::vector<int64_t> records(comps, 0);
    int64_t samples = 0;
    std::vector<std::pair<int64_t, int64_t>> sizes;
    for (const auto& [dx, dy] : grid.subsampling) {
        const int64_t w = (int64_t(grid.xsiz) + dx - 1) / dx - (int64_t(grid.xo) + dx - 1) / dx;
        const int64_t h = (int64_t(grid.ysiz) + dy - 1) / dy - (int64_t(grid.yo) + dy - 1) / dy;
        sizes.emplace_back(std::max<int64_t>(w, 1), std::max<int64_t>(h, 1));
        samples += sizes.back().first * sizes.back().second;
    }
    auto take = [&](size_t first, size_t last, const CodingStyle& style) {
        for (size_t c = first; c < last && c < comps; ++c)
            records[c] = std::max(records[c], decoderRecords(sizes[c].first, sizes[c].second, grid.tiles, style));
    };
    // The main header and every tile-part header may set a style.
    size_t pos = 2;
    bool inTilePart = false;
    size_t tilePartEnd = n;
    while (n - pos >= 4) {
        const uint16_t marker = be16(cs + pos);
        if (marker == 0xFF93) {  // SOD: the tile part's data, up to its end
            if (tilePartEnd <= pos)
                break;
            pos = tilePartEnd;
            inTilePart = false;
            continue;
        }
        if (marker == 0xFFD9)  // EOC
            break;
        const size_t length = be16(cs + pos + 2);
        if (length < 2 || length > n - pos - 2)
            break;  // the decoder tells what is damaged
        const uint8_t* body = cs + pos + 4;
        const size_t bodySize = length - 2;
        if (marker == 0xFF90 && !inTilePart && bodySize >= 8) {  // SOT
            const uint32_t psot = be32(body + 2);
            tilePartEnd = psot == 0 || psot > n - pos ? n : pos + psot;
            inTilePart = true;
        } else if (marker == 0xFF52 && bodySize >= 1) {  // COD
            CodingStyle style;
            if (readCodingStyle(body + 5, bodySize > 5 ? bodySize - 5 : 0, body[0] & 1, style))
                take(0, comps, style);
        } else if (marker == 0xFF53) {  // COC
            const size_t indexBytes = comps < 257 ? 1 : 2;
            if (bodySize >= indexBytes + 1) {
                const size_t c = indexBytes == 1 ? body[0] : be16(body);
                CodingStyle style;
                if (readCodingStyle(body + indexBytes + 1, bodySize - indexBytes - 1, body[indexBytes] & 1, style))
                    take(c, c + 1, style);
            }
        }
        pos += 2 + length;
    }
    int64_t total = 0;
    for (int64_t r : records)
        total += r;
    if (total > std::max<int64_t>(int64_t(1) << 18, samples / 256))
        throw PictureError("JPEG 2000 precincts or code blocks too small");
}

}  // namespace

Bitmap32 decodeJpeg2000Picture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (detectPictureFormat(data, size) != PictureFormat::Jpeg2000)
        throw PictureError("not a JPEG 2000 picture");

    const auto [cs, csSize] = codestreamOf(data, size);
    checkCodingStyles(cs, csSize, checkSizeMarker(cs, csSize, limits));

    Source src{data, size, 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(isJp2File(data, size) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!stream || !codec)
        throw PictureError("JPEG 2000 decoder unavailable");
    opj_stream_set_read_function(stream.get(), readSource);
    opj_stream_set_skip_function(stream.get(), skipSource);
    opj_stream_set_seek_function(stream.get(), seekSource);
    opj_stream_set_user_data(stream.get(), &src, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);

    std::string error;
    opj_set_error_handler(codec.get(), keepMessage, &error);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        throw PictureError("JPEG 2000 decoder unavailable");

    auto fail = [&](const char* what) {
        throw PictureError(std::string("JPEG 2000: ") + (error.empty() ? what : error));
    };
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        fail("header damaged");
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    if (!image || image->x1 <= image->x0 || image->y1 <= image->y0)
        fail("picture size damaged");
    const int64_t width = int64_t(image->x1) - image->x0;
    const int64_t height = int64_t(image->y1) - image->y0;
    checkPictureSize(width, height, limits);
    const uint32_t n = image->numcomps;
    if (n < 1 || n > 4)
        fail("component count not supported");
    for (uint32_t i = 0; i < n; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (c.prec < 1 || c.prec > 31 || c.dx < 1 || c.dy < 1 || c.dx > 255 || c.dy > 255)
            fail("component layout not supported");
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        fail("data damaged");

    for (uint32_t i = 0; i < n; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.w > uint32_t(width) || c.h > uint32_t(height))
            fail("component data missing");
    }

    const int w = int(width), h = int(height);
    // Column and row of each component's sample under a picture pixel: the
    // components may be subsampled, so they are stretched over the picture.
    auto sample = [&](uint32_t ci, int x, int y) {
        const opj_image_comp_t& c = image->comps[ci];
        const int64_t cx = int64_t(x) * c.w / w;
        const int64_t cy = int64_t(y) * c.h / h;
        return Scale{int(c.prec), c.sgnd != 0}(c.data[cy * c.w + cx]);
    };
    const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && n >= 3;
    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n == 4;

    Bitmap32 out(w, h);
    for (int y = 0; y < h; ++y) {
        Color32* row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            if (n <= 2) {
                r = g = b = sample(0, x, y);
                if (n == 2)
                    a = sample(1, x, y);
            } else if (ycc) {
                const double Y = sample(0, x, y), cb = sample(1, x, y) - 128.0, cr = sample(2, x, y) - 128.0;
                r = clampByte(Y + 1.402 * cr);
                g = clampByte(Y - 0.344136 * cb - 0.714136 * cr);
                b = clampByte(Y + 1.772 * cb);
                if (n == 4)
                    a = sample(3, x, y);
            } else if (cmyk) {
                const int k = 255 - sample(3, x, y);
                r = (255 - sample(0, x, y)) * k / 255;
                g = (255 - sample(1, x, y)) * k / 255;
                b = (255 - sample(2, x, y)) * k / 255;
            } else {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (n == 4)
                    a = sample(3, x, y);
            }
            row[x] = color32(r, g, b, a);
        }
    }
    return out;
}

}  // namespace zib
