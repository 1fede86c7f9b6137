#include "av/media_open.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::av {

namespace {

// Containers and raw streams of pictures and sound, and single still
// pictures.  Everything else is refused, above all the formats that read
// other files: hls, dash, concat, image2 (sequences by pattern), vobsub,
// ffmetadata, imf, sdp/rtp/rtsp, and the devices.
constexpr const char* kAccepted =
    "avi,asf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpeg,mpegts,mpegvideo,m4v,h261,h263,h264,hevc,vc1,"
    "cavsvideo,dirac,flv,live_flv,ivf,nut,dv,nsv,nuv,rm,wtv,mxf,xmv,smk,bink,thp,mjpeg,yuv4mpegpipe,"
    "mp3,wav,w64,aac,ac3,eac3,dts,flac,ogg,aiff,au,amr,amrnb,amrwb,caf,ape,wv,tta,tak,mpc,mpc8,oma,"
    "xwma,voc,qcp,loas,mlp,truehd,dsf,"
    "gif,apng,bmp_pipe,png_pipe,jpeg_pipe,jpegls_pipe,j2k_pipe,tiff_pipe,webp_pipe,gif_pipe,pgm_pipe,"
    "ppm_pipe,pam_pipe,pbm_pipe,pgmyuv_pipe,psd_pipe,qdraw_pipe,sgi_pipe,sunrast_pipe,xwd_pipe,"
    "dpx_pipe,exr_pipe,pcx_pipe,qoi_pipe,dds_pipe";

constexpr int kIoBufferSize = 64 * 1024;

struct FdSource {
    int fd = -1;
    int64_t size = 0;
};

int readFd(void* opaque, uint8_t* buf, int size)
{
    auto* src = static_cast<FdSource*>(opaque);
    for (;;) {
        const ssize_t n = ::read(src->fd, buf, size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekFd(void* opaque, int64_t offset, int whence)
{
    auto* src = static_cast<FdSource*>(opaque);
    if (whence & AVSEEK_SIZE)
        return src->size;
    whence &= ~AVSEEK_FORCE;
    const off_t at = ::lseek(src->fd, off_t(offset), whence);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// No demuxer opens anything besides the file it was given.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Our I/O context with its source; frees what it holds.
struct IoDeleter {
    void operator()(AVIOContext* pb) const
    {
        if (!pb)
            return;
        auto* src = static_cast<FdSource*>(pb->opaque);
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        if (src) {
            if (src->fd >= 0)
                ::close(src->fd);
            delete src;
        }
    }
};
using IoPtr = std::unique_ptr<AVIOContext, IoDeleter>;

bool setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

std::string averrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Opens the file itself and wraps it in an I/O context.
IoPtr openSource(const std::string& path, std::string* error)
{
    if (path.empty()) {
        setError(error, "no file name");
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, "not a regular file: " + path);
        return nullptr;
    }
    if (st.st_size <= 0) {
        ::close(fd);
        setError(error, "empty file: " + path);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    auto* src = new FdSource{fd, int64_t(st.st_size)};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* pb = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, src, readFd, nullptr, seekFd) : nullptr;
    if (!pb) {
        av_free(buffer);
        ::close(fd);
        delete src;
        setError(error, "out of memory");
        return nullptr;
    }
    pb->seekable = AVIO_SEEKABLE_NORMAL;
    return IoPtr(pb);
}

}  // namespace

bool sourcePictureAllowed(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxSourceSide && h <= kMaxSourceSide;
}

const char* acceptedMediaFormats() { return kAccepted; }

void MediaInputDeleter::operator()(AVFormatContext* ctx) const
{
    if (!ctx)
        return;
    // The demuxer leaves a caller's I/O context alone when it closes.
    IoPtr pb(ctx->pb);
    avformat_close_input(&ctx);
}

int mediaInputDescriptor(const AVFormatContext* ctx)
{
    if (!ctx || !ctx->pb || ctx->io_open != refuseOpen)
        return -1;
    const auto* src = static_cast<const FdSource*>(ctx->pb->opaque);
    return src ? src->fd : -1;
}

MediaInput openMediaFile(const std::string& path, std::string* error)
{
    av_log_set_level(AV_LOG_FATAL);  // failures reach the caller as results
    IoPtr pb = openSource(path, error);
    if (!pb)
        return nullptr;

    // Which format is it?  Probed from the bytes (the name's extension only
    // breaks ties), then checked against the accepted list.
    const AVInputFormat* format = nullptr;
    int err = av_probe_input_buffer2(pb.get(), &format, path.c_str(), nullptr, 0, 0);
    if (err < 0 || !format) {
        setError(error, "not a media file: " + path);
        return nullptr;
    }
    if (av_match_list(format->name, kAccepted, ',') <= 0) {
        setError(error, std::string("not a media file format that is accepted (") + format->name + "): " + path);
        return nullptr;
    }

    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        setError(error, "out of memory");
        return nullptr;
    }
    ctx->pb = pb.get();
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->io_open = refuseOpen;
    ctx->format_whitelist = av_strdup(kAccepted);
    ctx->protocol_whitelist = av_strdup("none");
    err = avformat_open_input(&ctx, path.c_str(), format, nullptr);
    if (err < 0) {
        // ctx is freed; our I/O context is not.
        setError(error, "cannot read " + path + ": " + averrorText(err));
        return nullptr;
    }
    MediaInput input(ctx);
    pb.release();  // now held through input

    // Stream information, with every decoder that looks limited to the
    // largest picture we take.
    const unsigned n = ctx->nb_streams;
    AVDictionary** opts = n ? static_cast<AVDictionary**>(av_calloc(n, sizeof(AVDictionary*))) : nullptr;
    for (unsigned i = 0; opts && i < n; ++i)
        av_dict_set_int(&opts[i], "max_pixels", kMaxSourcePixels, 0);
    err = avformat_find_stream_info(ctx, opts);
    for (unsigned i = 0; opts && i < n; ++i)
        av_dict_free(&opts[i]);
    av_free(opts);
    if (err < 0) {
        setError(error, "no stream information in " + path + ": " + averrorText(err));
        return nullptr;
    }
    return input;
}

}  // namespace zib::av
