/*
 * Encodes a QImage into JPEG bytes in memory with libjpeg, then writes them out to a file
 * descriptor. Library errors longjmp back into encodeJpeg, which then frees everything and returns
 * empty bytes. writeSnapshot treats empty bytes as failure and closes the descriptor on every
 * path, so callers hand over ownership of fd.
 */
#include "capture/snapshot_jpeg.h"

#include "capture/session/error_text.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <jpeglib.h>

namespace zib::capture {

namespace {

// pub must be the first member, so the error manager pointer libjpeg passes back can be cast to
// ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp in
// encodeJpeg.
void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped.
void silence(j_common_ptr, int) {}

}  // namespace

std::vector<unsigned char> encodeJpeg(const QImage& picture, int quality)
{
    if (picture.isNull())
        return {};
    // Three bytes per pixel, matching input_components 3 and JCS_RGB, so each scanline can be
    // handed to libjpeg as it is.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = silence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A nonzero return means onError jumped here. The memory destination's buffer may already have
    // been allocated, so it is freed; while still null, free does nothing.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Short writes continue from where they stopped and interrupted writes retry. A failing close is
// reported too, since the bytes may not have reached the file.
bool writeSnapshot(const QImage& picture, int fd, std::string* error)
{
    const std::vector<unsigned char> bytes = encodeJpeg(picture);
    if (bytes.empty()) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = "사진을 JPEG 파일로 만들지 못했습니다.";
        logError("snapshot: the picture cannot be encoded");
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            const std::string why = systemFailure(errno, "snapshot: cannot write");
            if (error)
                *error = why;
            ::close(fd);
            return false;
        }
        done += size_t(w);
    }
    if (::close(fd) != 0) {
        const std::string why = systemFailure(errno, "snapshot: cannot write");
        if (error)
            *error = why;
        return false;
    }
    return true;
}

}  // namespace zib::capture
