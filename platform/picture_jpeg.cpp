// JPEG through libjpeg.  libjpeg reports errors by longjmp, so the decoder
// proper is a plain C-style function whose frame holds no object with a
// destructor; it hands its pixels out in a malloc'ed buffer that the C++ side
// copies into a Bitmap32.
#include "platform/picture_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace zib {

namespace {

// Progressive files can hold thousands of tiny scans that each cost a full
// pass; real pictures need a dozen or so.
constexpr int kMaxScans = 500;
// libjpeg's working memory (coefficient buffers of progressive files).
constexpr long kMaxDecoderMemory = 256L << 20;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct Progress {
    jpeg_progress_mgr pub;
};

[[noreturn]] void onError(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1);
}

// Warnings (data cut short, corrupt entropy data, ...) mean the picture is
// damaged; they end the decoding like errors.  Trace messages are ignored.
void onMessage(j_common_ptr c, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1);
}

void onProgress(j_common_ptr c)
{
    if (c->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans)
        std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1);
}

struct RawJpeg {
    bool tooLarge = false;  // the header's size lies outside the limits
    int width = 0;
    int height = 0;
    bool cmyk = false;
    bool adobe = false;
    unsigned char* pixels = nullptr;  // 4 bytes per pixel: BGRA, or CMYK
};

// Returns false on any failure (raw->pixels is then null).
bool decodeRaw(const uint8_t* data, size_t size, const PictureLimits& limits, RawJpeg* raw)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Progress progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(raw->pixels);
        raw->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = onProgress;
    cinfo.progress = &progress.pub;
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    const int64_t w = cinfo.image_width, h = cinfo.image_height;
    if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide || w * h > limits.maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        raw->tooLarge = w > 0 && h > 0;
        return false;
    }
    raw->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    raw->adobe = cinfo.saw_Adobe_marker;
    cinfo.out_color_space = raw->cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    raw->width = int(w);
    raw->height = int(h);
    raw->pixels = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!raw->pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = raw->pixels + size_t(cinfo.output_scanline) * size_t(w) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

Bitmap32 decodeJpegPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (detectPictureFormat(data, size) != PictureFormat::Jpeg)
        throw PictureError("not a JPEG picture");
    RawJpeg raw;
    if (!decodeRaw(data, size, limits, &raw)) {
        if (raw.tooLarge)
            throw PictureSizeError();
        throw PictureError("JPEG picture damaged");
    }
    std::unique_ptr<unsigned char, FreeDeleter> keep(raw.pixels);

    Bitmap32 out(raw.width, raw.height);
    const unsigned char* p = raw.pixels;
    Color32* d = out.bits();
    const size_t n = size_t(raw.width) * size_t(raw.height);
    if (!raw.cmyk) {
        for (size_t i = 0; i < n; ++i, p += 4)
            d[i] = color32(p[2], p[1], p[0]);
    } else {
        // No colour management: the plain subtractive formula.  Files with an
        // Adobe marker (nearly all CMYK JPEGs) store inverted values, where
        // 255 means no ink.
        for (size_t i = 0; i < n; ++i, p += 4) {
            int c = p[0], m = p[1], y = p[2], k = p[3];
            if (!raw.adobe) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            d[i] = color32((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
        }
    }
    return out;
}

}  // namespace zib
