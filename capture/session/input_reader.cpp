/*
 * Opens one libavdevice input with its decoder, reads it on a thread of its own, and hands each
 * decoded frame with its timestamp to a callback. Call open() before start(). stop() ends the
 * thread and frees the decoder and the input, and the destructor calls it. One atomic flag, stop_,
 * links the parts: the read loop checks it between packets, and the interrupt callback reads it so
 * that a blocked FFmpeg call gives up once stop() sets it.
 */
#include "capture/session/input_reader.h"

#include "capture/session/avi_recorder.h"
#include "capture/session/error_text.h"

#include <chrono>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace zib::capture {

namespace {

// Device registration and the log level apply to the whole process, so they are set once however
// many readers open.
void registerDevices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
    });
}

int interruptCallback(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

InputReader::~InputReader() { stop(); }

bool InputReader::open(const std::string& driver, const std::string& url, AVDictionary** options, AVMediaType type,
                       std::string* error)
{
    registerDevices();
    // Cleared here so the interrupt callback does not cut short an open that follows an earlier
    // stop().
    stop_ = false;
    const AVInputFormat* ifmt = av_find_input_format(driver.c_str());
    if (!ifmt) {
        logError("input: " + driver + " is not in this build");
        *error = "이 종류의 장치는 쓸 수 없습니다.";
        av_dict_free(options);
        return false;
    }
    fmt_ = avformat_alloc_context();
    if (!fmt_) {
        av_dict_free(options);
        *error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    // With non-blocking reads, av_read_frame returns EAGAIN instead of waiting, so run() can check
    // stop_ every few milliseconds.
    fmt_->flags |= AVFMT_FLAG_NONBLOCK;
    fmt_->interrupt_callback.callback = interruptCallback;
    fmt_->interrupt_callback.opaque = &stop_;
    int r = avformat_open_input(&fmt_, url.c_str(), ifmt, options);
    av_dict_free(options);
    if (r < 0) {
        logError("input: cannot open " + url);
        *error = avErrorText(r);
        return false;
    }
    stream_ = av_find_best_stream(fmt_, type, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        logError("input: no stream in " + url);
        *error = avErrorText(stream_);
        avformat_close_input(&fmt_);
        return false;
    }
    AVStream* st = fmt_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    dec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0) {
        logError("input: no decoder for " + url);
        *error = mediaErrorText(AVERROR_DECODER_NOT_FOUND);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
        return false;
    }
    dec_->thread_count = 1;
    r = avcodec_open2(dec_, codec, nullptr);
    if (r < 0) {
        logError("input: cannot open the decoder for " + url);
        *error = avErrorText(r);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
        return false;
    }
    timeBase_ = st->time_base;
    // Devices that leave the average rate unset (numerator 0) fall back to the stream's real base
    // frame rate.
    frameRate_ = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    return true;
}

void InputReader::start(FrameFn onFrame, EndFn onEnd)
{
    onFrame_ = std::move(onFrame);
    onEnd_ = std::move(onEnd);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void InputReader::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    avcodec_free_context(&dec_);
    if (fmt_)
        avformat_close_input(&fmt_);
}

void InputReader::run()
{
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::string ended;
    bool endedByItself = false;
    while (!stop_.load() && pkt && frame) {
        int r = av_read_frame(fmt_, pkt);
        if (r == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            continue;
        }
        // A read error met while stop_ is still clear counts as the input ending by itself. EOF
        // leaves the reason empty; other errors give their text. Errors caused by stop() itself
        // are not reported.
        if (r < 0) {
            if (!stop_.load()) {
                endedByItself = true;
                ended = r == AVERROR_EOF ? std::string() : avErrorText(r);
            }
            break;
        }
        if (pkt->stream_index != stream_) {
            av_packet_unref(pkt);
            continue;
        }
        r = avcodec_send_packet(dec_, pkt);
        av_packet_unref(pkt);
        if (r < 0 && r != AVERROR(EAGAIN))
            continue;  // a damaged picture from the device: the next one comes
        // One packet can yield zero or several frames; all ready frames are taken before the next
        // read.
        while (avcodec_receive_frame(dec_, frame) >= 0) {
            // The decoder's best-effort time is preferred; pts is used when it could not find one.
            int64_t t = frame->best_effort_timestamp;
            if (t == AV_NOPTS_VALUE)
                t = frame->pts;
            if (onFrame_)
                onFrame_(frame, t, timeBase_);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    if (endedByItself && onEnd_)
        onEnd_(ended);
}

}  // namespace zib::capture
