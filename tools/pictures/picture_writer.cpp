/*
 * Encodes pictures as GIF and as JPEG 2000 byte vectors. encodeGif gathers the distinct colours
 * into an ordered map and writes the header, the global colour table and an optional graphic
 * control extension. It then lists each pixel's palette index, row by row or in interlace-pass
 * order, and passes the list to lzwEncode, which writes variable-width codes through CodeWriter
 * into length-prefixed sub-blocks. encodeJpeg2000 copies the pixels into an OpenJPEG image, sets
 * up a single-layer encoder, and streams the result into an in-memory Sink. The Sink's write, skip
 * and seek callbacks let OpenJPEG move back over bytes it has already written.
 */
#include "tools/pictures/picture_writer.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace zib::picturewriter {

namespace {

// Low byte first, as GIF stores its 16-bit fields; only the low 16 bits of v survive.
void put16(Bytes& b, int v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// Codes packed least significant bit first into sub-blocks of up to 255 bytes.
class CodeWriter {
public:
    void put(int code, int width)
    {
        // Fewer than 8 bits stay pending between calls, so a code of up to 12 bits ends below bit
        // 20 and fits the 32-bit buffer. For example, put(4, 3) then put(5, 3) leaves buffer 4 | 5
        // << 3 = 44 with 6 bits pending and no byte written yet.
        buffer_ |= uint32_t(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.push_back(uint8_t(buffer_ & 0xFF));
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    void finish(Bytes& out)
    {
        // A partial last byte is written with its unused high bits zero.
        if (bits_ > 0)
            bytes_.push_back(uint8_t(buffer_ & 0xFF));
        // Each sub-block is preceded by its length. For example, 600 bytes go out as blocks of
        // 255, 255 and 90, followed by the zero-length terminator. Call finish only once, because
        // bytes_ is not cleared.
        for (size_t i = 0; i < bytes_.size(); i += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), bytes_.begin() + long(i), bytes_.begin() + long(i + n));
        }
        out.push_back(0);
    }

private:
    Bytes bytes_;
    uint32_t buffer_ = 0;
    int bits_ = 0;
};

void lzwEncode(const std::vector<uint8_t>& indexes, int minCodeSize, Bytes& out)
{
    // The table maps (prefix code << 8 | next index) to a code. With minCodeSize 2, clear is 4,
    // end is 5, the first new code is 6, and codes start 3 bits wide.
    const int clear = 1 << minCodeSize, end = clear + 1;
    CodeWriter w;
    std::unordered_map<uint32_t, int> table;
    int size = minCodeSize + 1, next = end + 1;
    auto reset = [&] {
        table.clear();
        size = minCodeSize + 1;
        next = end + 1;
    };
    w.put(clear, size);
    // An empty index list produces just the clear code and the end code.
    if (!indexes.empty()) {
        int prefix = indexes[0];
        for (size_t i = 1; i < indexes.size(); ++i) {
            const uint32_t key = uint32_t(prefix) << 8 | indexes[i];
            const auto it = table.find(key);
            if (it != table.end()) {
                prefix = it->second;
                continue;
            }
            w.put(prefix, size);
            table[key] = next++;
            // The reader adds each entry one code later than we do, so it
            // widens its codes one entry later too.
            if (next > (1 << size) && size < 12)
                ++size;
            // Once codes reach 4095 the 12-bit table is full. A clear code is written at the
            // current width, and the table starts over.
            if (next == 4096) {
                w.put(clear, size);
                reset();
            }
            prefix = indexes[i];
        }
        w.put(prefix, size);
        // The reader adds one more entry after this last prefix. If that brings its count to 1 <<
        // size, the reader expects the end code to be one bit wider, and this step matches that.
        if (next == (1 << size) && size < 12)
            ++size;
    }
    w.put(end, size);
    w.finish(out);
}

// Writing into memory for OpenJPEG, which seeks back to fill in box lengths.
struct Sink {
    // pos can sit below data.size() after a seek back. Writes there overwrite bytes in place
    // rather than appending.
    Bytes data;
    size_t pos = 0;
};

OPJ_SIZE_T writeSink(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    if (s->pos + n > s->data.size())
        s->data.resize(s->pos + n);
    std::memcpy(s->data.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T skipSink(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    // A skip to before the start is refused with -1. A skip forward past the end zero-fills the
    // gap through resize.
    if (n < 0 && size_t(-n) > s->pos)
        return -1;
    s->pos = size_t(OPJ_OFF_T(s->pos) + n);
    if (s->pos > s->data.size())
        s->data.resize(s->pos);
    return n;
}

OPJ_BOOL seekSink(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    // Negative positions fail. Positions beyond the end grow data, just as skips do.
    if (n < 0)
        return OPJ_FALSE;
    s->pos = size_t(n);
    if (s->pos > s->data.size())
        s->data.resize(s->pos);
    return OPJ_TRUE;
}

// Discards OpenJPEG's messages. Failures still surface through the return values, which are turned
// into exceptions.
void quiet(const char*, void*) {}

}  // namespace

Bytes encodeGif(const Bitmap32& pic, const GifOptions& o)
{
    if (pic.empty())
        throw std::invalid_argument("empty picture");
    // The map's order sets the palette order: entries sort by colour value, so the output does not
    // depend on scan order. Alpha is forced to 0xFF, so pixels that differ only in a nonzero alpha
    // share one entry. With transparency off, alpha-0 pixels are added the same way.
    std::map<Color32, int> colours;
    bool anyClear = false;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const Color32 c = pic.pixel(x, y);
            if (alphaOf(c) == 0 && o.transparency)
                anyClear = true;
            else
                colours.emplace(c | 0xFF000000u, 0);
        }
    // bits is the smallest power with 1 << bits >= needed, and at least 1. For example, 16 colours
    // plus a clear pixel give needed 17 and bits 5, a 32-entry table.
    const int needed = int(colours.size()) + (anyClear ? 1 : 0);
    if (needed > 256)
        throw std::invalid_argument("too many colours for a GIF picture");
    int bits = 1;
    while ((1 << bits) < needed)
        ++bits;
    int index = 0;
    for (auto& [c, i] : colours)
        i = index++;
    // The transparent entry follows the last colour. With 16 colours it is index 16.
    const int transparentIndex = anyClear ? index : -1;

    // By default the screen just covers the offset image. For example, left 2 with width 16 gives
    // a screen width of 18.
    const int screenW = o.screenWidth ? o.screenWidth : o.left + pic.width();
    const int screenH = o.screenHeight ? o.screenHeight : o.top + pic.height();
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, screenW);
    put16(out, screenH);
    // Bit 7 flags the global table, bits 4–6 hold the colour resolution and bits 0–2 the table
    // size, both as bits − 1. For example, bits 5 gives 0xC4.
    out.push_back(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));  // global table
    out.push_back(0);
    out.push_back(0);
    // Table slots with no colour, including the transparent slot, are written black because c
    // stays 0.
    for (int i = 0; i < (1 << bits); ++i) {
        Color32 c = 0;
        for (const auto& [colour, k] : colours)
            if (k == i)
                c = colour;
        out.push_back(uint8_t(redOf(c)));
        out.push_back(uint8_t(greenOf(c)));
        out.push_back(uint8_t(blueOf(c)));
    }
    if (transparentIndex >= 0) {
        // Bytes: extension introducer, control label, block size 4, a flags byte of 1 (a
        // transparent index is given), a zero delay, the index, and a block terminator.
        const uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparentIndex), 0};
        out.insert(out.end(), gce, gce + sizeof gce);
    }
    out.push_back(0x2C);
    put16(out, o.left);
    put16(out, o.top);
    put16(out, pic.width());
    put16(out, pic.height());
    // 0x40 sets the interlace flag. No local colour table is written.
    out.push_back(o.interlaced ? 0x40 : 0);

    std::vector<int> rows;
    if (o.interlaced) {
        // The four passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every
        // 2nd from 1. For 12 rows the order is 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11.
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < pic.height(); y += step[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < pic.height(); ++y)
            rows.push_back(y);
    }
    std::vector<uint8_t> indexes;
    indexes.reserve(size_t(pic.width()) * size_t(pic.height()));
    for (int y : rows)
        for (int x = 0; x < pic.width(); ++x) {
            const Color32 c = pic.pixel(x, y);
            indexes.push_back(uint8_t(alphaOf(c) == 0 && o.transparency ? transparentIndex
                                                                         : colours.at(c | 0xFF000000u)));
        }
    // GIF's minimum code size is at least 2, even when a two-colour table gives bits 1.
    const int minCodeSize = std::max(2, bits);
    out.push_back(uint8_t(minCodeSize));
    lzwEncode(indexes, minCodeSize, out);
    // The GIF trailer byte.
    out.push_back(0x3B);
    return out;
}

Bytes encodeJpeg2000(const Bitmap32& pic, Jpeg2000Kind kind, Jpeg2000Container container)
{
    if (pic.empty())
        throw std::invalid_argument("empty picture");
    const int n = kind == Jpeg2000Kind::Grey ? 1 : (kind == Jpeg2000Kind::Rgb ? 3 : 4);
    // The array is sized for the largest kind. The memset zeroes the fields that the loop does not
    // set.
    opj_image_cmptparm_t params[4];
    std::memset(params, 0, sizeof params);
    for (int i = 0; i < n; ++i) {
        params[i].dx = params[i].dy = 1;
        params[i].w = uint32_t(pic.width());
        params[i].h = uint32_t(pic.height());
        params[i].prec = 8;
        params[i].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> image(
        opj_image_create(uint32_t(n), params, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB), opj_image_destroy);
    if (!image)
        throw std::runtime_error("OpenJPEG cannot make the image");
    image->x0 = image->y0 = 0;
    image->x1 = uint32_t(pic.width());
    image->y1 = uint32_t(pic.height());
    // Marks the fourth component as the alpha channel.
    if (n == 4)
        image->comps[3].alpha = 1;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const Color32 c = pic.pixel(x, y);
            // Each component plane is row-major, one value per pixel.
            const size_t i = size_t(y) * size_t(pic.width()) + size_t(x);
            if (n == 1) {
                image->comps[0].data[i] = intensityOf(c);
                continue;
            }
            image->comps[0].data[i] = redOf(c);
            image->comps[1].data[i] = greenOf(c);
            image->comps[2].data[i] = blueOf(c);
            if (n == 4)
                image->comps[3].data[i] = alphaOf(c);
        }

    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(
        opj_create_compress(container == Jpeg2000Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K),
        opj_destroy_codec);
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0;  // lossless
    cp.cp_disto_alloc = 1;
    // Each resolution level halves the picture; the smallest must stay a pixel.
    int levels = 1;
    // For a 16 x 12 picture the loop compares 2, 4 and 8 against 12, stops at 16, and settles on 4
    // levels. A 1 x 1 picture keeps 1 level, and 6 is the ceiling.
    while (levels < 6 && (1 << levels) <= std::min(pic.width(), pic.height()))
        ++levels;
    cp.numresolution = levels;
    if (!opj_setup_encoder(codec.get(), &cp, image.get()))
        throw std::runtime_error("OpenJPEG encoder set-up failed");

    Sink sink;
    // OPJ_FALSE makes this an output stream, buffered in 64 KiB.
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(opj_stream_create(64 * 1024, OPJ_FALSE),
                                                                   opj_stream_destroy);
    opj_stream_set_write_function(stream.get(), writeSink);
    opj_stream_set_skip_function(stream.get(), skipSink);
    opj_stream_set_seek_function(stream.get(), seekSink);
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    // The three calls must run in this order. Short-circuiting stops at the first failure.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("OpenJPEG encoding failed");
    stream.reset();  // flushes
    return sink.data;
}

}  // namespace zib::picturewriter
