// Small RAII wrappers and helpers shared by the FFmpeg reader, encoder and
// grabs.  Internal to zibav.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "av/media_open.h"
#include "av/zibav.h"

#include <memory>
#include <string>

namespace zib::av::ff {

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct DictDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// FFmpeg's text for an error code.
std::string errorText(int err);
// The system's error number inside an FFmpeg error code (AVERROR(errno));
// 0 for FFmpeg's own codes and for 0 or more.
int systemErrorOf(int err);

// Quietens FFmpeg's own log once: failures reach the caller as results.
void initOnce();

// The output file: the URL handed to FFmpeg is "file:" + path with the
// protocol whitelist "file", so a path can never be taken for a URL.
// (Files to read go through openMediaFile, media_open.h.)
std::string fileUrl(const std::string& path);
// Options that allow the file protocol only.
AVDictionary* localOnlyOptions();

std::unique_ptr<Reader> openReader(const std::string& path, std::string* error);
std::unique_ptr<Encoder> createEncoder(int format, const std::string& path, int width, int height, int kbps,
                                       int fps, std::string* error);

}  // namespace zib::av::ff
