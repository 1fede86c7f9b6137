// The FFmpeg encoder: 32-bit frames and 44.1 kHz stereo s16 sound into one
// of the five output formats, at a constant 30 frames per second.
#include "av/bgra_to_yuv.h"
#include "av/ff_internal.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace zib::av::ff {

namespace {

struct FormatSpec {
    const char* container;
    const char* video;
    const char* audio;
    int gop;
    // The container keeps a time for every packet.  One that does not (AVI)
    // places sound by its order in the file.
    bool timed;
};
constexpr FormatSpec kFormats[kFormatCount] = {
    {"asf", "wmv2", "wmav2", 15, true},
    {"flv", "flv", "libmp3lame", 15, true},
    {"avi", "mpeg4", "libmp3lame", 15, false},
    {"mpeg", "mpeg1video", "mp2", 15, true},
    {"mp4", "libx264", "aac", 60, true},
};
constexpr int kAudioKbps = 128;
constexpr int64_t kSoundGapSamples = kSampleRate / 1000;  // 1 ms

struct OutputDeleter {
    void operator()(AVFormatContext* c) const
    {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

class FfEncoder final : public Encoder {
public:
    bool create(int format, const std::string& path, int width, int height, int kbps, std::string* error);

    int width() const override { return width_; }
    int height() const override { return height_; }
    int format() const override { return format_; }

    Status beginWrite() override;
    Status writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp) override;
    std::unique_ptr<ConvertedPicture> convertPicture(const Color32* pixels, bool bottomUp) const override;
    Status writeConvertedFrame(int64_t time, std::unique_ptr<ConvertedPicture> picture) override;
    Status writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes) override;
    Status endWrite() override;

    Status status() const override { return status_; }
    std::string lastError() const override { return error_; }
    int systemError() const override { return systemError_; }

private:
    enum class State { Created, Writing, Ended };

    // err: FFmpeg's error code, when there is one; an error number of the
    // system inside it is kept.
    Status fail(Status s, const std::string& text, int err = 0)
    {
        if (status_ == Status::Ok) {
            status_ = s;
            error_ = text;
            systemError_ = systemErrorOf(err);
        }
        return status_;
    }
    Status precheck()
    {
        if (status_ != Status::Ok)
            return status_;
        if (state_ != State::Writing)
            return Status::WrongState;  // a caller's slip, not a broken file
        return Status::Ok;
    }
    Status send(AVCodecContext* ctx, AVStream* st, const AVFrame* frame);
    Status sendVideoCopy(const AVFrame* src, int64_t pts);
    Status encodeSound(const uint8_t* s16, int samples);
    Status queueSound(const uint8_t* pcm, int64_t samples);

    int format_ = 0, width_ = 0, height_ = 0;
    OutputPtr oc_;
    CodecPtr vEnc_, aEnc_;
    AVStream* vSt_ = nullptr;
    AVStream* aSt_ = nullptr;
    SwrPtr swr_;
    FramePtr last_, audio_;  // last_: the last picture sent, once there is one
    // Buffers of converted pictures go round (they are taken and given back
    // on different threads): one holds the three planes of a picture.
    struct PoolFree {
        void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
    };
    std::unique_ptr<AVBufferPool, PoolFree> picturePool_;
    int lumaStride_ = 0, chromaStride_ = 0;
    PacketPtr pkt_;
    int audioFrameSize_ = 1152;
    bool smallLastFrame_ = false;
    std::vector<uint8_t> fifo_;   // s16 stereo waiting for a whole codec frame
    size_t fifoStart_ = 0;
    int64_t samplesIn_ = 0;       // sound accepted so far (sample frames, silence included)
    int64_t primingLeft_ = 0;     // samples at the movie's start that the encoder's priming stands in for
    int64_t audioPts_ = 0;        // movie time of the next sample to encode, in samples
    int64_t lastFrame_ = -1;      // number of the last picture sent
    State state_ = State::Created;
    Status status_ = Status::Ok;
    std::string error_;
    int systemError_ = 0;
};

bool FfEncoder::create(int format, const std::string& path, int width, int height, int kbps, std::string* error)
{
    auto bad = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    format_ = format;
    width_ = width;
    height_ = height;
    const FormatSpec& spec = kFormats[format];

    struct stat st {};
    if (path.empty())
        return bad("no output path");
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return bad("the output path is not a plain file: " + path);

    AVFormatContext* raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, nullptr, spec.container, path.c_str());
    if (err < 0 || !raw)
        return bad(std::string("no muxer ") + spec.container);
    oc_.reset(raw);

    // Video.
    const AVCodec* vc = avcodec_find_encoder_by_name(spec.video);
    if (!vc)
        return bad(std::string("no video encoder ") + spec.video);
    vEnc_.reset(avcodec_alloc_context3(vc));
    if (!vEnc_)
        return bad("out of memory");
    AVCodecContext* v = vEnc_.get();
    v->width = width;
    v->height = height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational{1, kFramesPerSecond};
    v->framerate = AVRational{kFramesPerSecond, 1};
    v->sample_aspect_ratio = AVRational{1, 1};
    v->bit_rate = int64_t(kbps) * 1000;
    v->gop_size = spec.gop;
    v->max_b_frames = 0;
    v->thread_count = 0;
    if (std::strcmp(spec.video, "libx264") == 0) {
        av_opt_set(v->priv_data, "preset", "veryfast", 0);
        v->max_b_frames = 2;
    }
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    err = avcodec_open2(v, vc, nullptr);
    if (err < 0)
        return bad(std::string("cannot set up ") + spec.video + ": " + errorText(err));
    vSt_ = avformat_new_stream(raw, nullptr);
    if (!vSt_ || avcodec_parameters_from_context(vSt_->codecpar, v) < 0)
        return bad("cannot add the video stream");
    vSt_->time_base = v->time_base;
    vSt_->avg_frame_rate = v->framerate;

    // Sound.
    const AVCodec* ac = avcodec_find_encoder_by_name(spec.audio);
    if (!ac)
        return bad(std::string("no audio encoder ") + spec.audio);
    aEnc_.reset(avcodec_alloc_context3(ac));
    if (!aEnc_)
        return bad("out of memory");
    AVCodecContext* a = aEnc_.get();
    a->sample_fmt = ac->sample_fmts ? ac->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    a->sample_rate = kSampleRate;
    av_channel_layout_default(&a->ch_layout, kChannels);
    a->bit_rate = int64_t(kAudioKbps) * 1000;
    a->time_base = AVRational{1, kSampleRate};
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    err = avcodec_open2(a, ac, nullptr);
    if (err < 0)
        return bad(std::string("cannot set up ") + spec.audio + ": " + errorText(err));
    aSt_ = avformat_new_stream(raw, nullptr);
    if (!aSt_ || avcodec_parameters_from_context(aSt_->codecpar, a) < 0)
        return bad("cannot add the audio stream");
    aSt_->time_base = a->time_base;
    if (a->frame_size > 0 && !(ac->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        audioFrameSize_ = a->frame_size;
    else
        audioFrameSize_ = 1024;
    smallLastFrame_ = (ac->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    // A sound encoder's output begins with its priming: initial_padding
    // samples of its own before the first sample it was given.  A timed
    // container takes them off: the packets' times put them before the
    // pictures' start, and the muxer moves every stream to suit (or records
    // them to be skipped).  A container without times plays them first, and
    // all the sound after them would come late by as much; there the priming
    // takes the place of the movie's first initial_padding samples (25 ms of
    // MP3), which are not encoded, and every sample after them plays with
    // its picture.
    if (!spec.timed && a->initial_padding > 0) {
        primingLeft_ = a->initial_padding;
        audioPts_ = a->initial_padding;
    }

    // Sound conversion (pictures: convertBgraToYuv420).
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, kChannels);
    SwrContext* swr = nullptr;
    err = swr_alloc_set_opts2(&swr, &a->ch_layout, a->sample_fmt, kSampleRate, &stereo, AV_SAMPLE_FMT_S16,
                              kSampleRate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    swr_.reset(swr);
    if (err < 0 || !swr || swr_init(swr) < 0)
        return bad("cannot set up the sound conversion");

    last_.reset(av_frame_alloc());
    lumaStride_ = FFALIGN(width_, 64);
    chromaStride_ = FFALIGN((width_ + 1) / 2, 64);
    const size_t pictureBytes = size_t(lumaStride_) * size_t(height_) +
                                2 * size_t(chromaStride_) * size_t((height_ + 1) / 2) + 64;
    picturePool_.reset(av_buffer_pool_init(pictureBytes, nullptr));
    audio_.reset(av_frame_alloc());
    pkt_.reset(av_packet_alloc());
    if (!last_ || !audio_ || !pkt_ || !picturePool_)
        return bad("out of memory");
    audio_->format = a->sample_fmt;
    audio_->sample_rate = kSampleRate;
    av_channel_layout_copy(&audio_->ch_layout, &a->ch_layout);
    audio_->nb_samples = audioFrameSize_;
    if (av_frame_get_buffer(audio_.get(), 0) < 0)
        return bad("out of memory");

    // The file itself, local only.
    AVDictionary* opts = localOnlyOptions();
    err = avio_open2(&raw->pb, fileUrl(path).c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
    av_dict_free(&opts);
    if (err < 0)
        return bad("cannot create " + path + ": " + errorText(err));
    return true;
}

Status FfEncoder::beginWrite()
{
    if (status_ != Status::Ok)
        return status_;
    if (state_ != State::Created)
        return Status::WrongState;
    // AVI keeps no times of its own: a frame's place in the file is its
    // time, and no stream is ever moved (the sound's priming is dealt with
    // in create).
    if (!kFormats[format_].timed)
        oc_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    int err = avformat_write_header(oc_.get(), nullptr);
    if (err >= 0 && oc_->pb && oc_->pb->error < 0)
        err = oc_->pb->error;
    if (err < 0)
        return fail(Status::WriteFailed, "cannot write the file header: " + errorText(err), err);
    state_ = State::Writing;
    return Status::Ok;
}

Status FfEncoder::send(AVCodecContext* ctx, AVStream* st, const AVFrame* frame)
{
    int err = avcodec_send_frame(ctx, frame);
    if (err < 0 && !(frame == nullptr && err == AVERROR_EOF))
        return fail(Status::EncodeFailed, "the encoder refused a frame: " + errorText(err), err);
    AVPacket* pkt = pkt_.get();
    for (;;) {
        err = avcodec_receive_packet(ctx, pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return Status::Ok;
        if (err < 0)
            return fail(Status::EncodeFailed, "encoding failed: " + errorText(err), err);
        av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
        pkt->stream_index = st->index;
        err = av_interleaved_write_frame(oc_.get(), pkt);
        av_packet_unref(pkt);
        // The muxers leave a failed write of the buffered file in pb->error.
        if (err >= 0 && oc_->pb && oc_->pb->error < 0)
            err = oc_->pb->error;
        if (err < 0)
            return fail(Status::WriteFailed, "cannot write to the file: " + errorText(err), err);
    }
}

Status FfEncoder::sendVideoCopy(const AVFrame* src, int64_t pts)
{
    FramePtr f(av_frame_clone(src));
    if (!f)
        return fail(Status::OutOfMemory, "out of memory");
    f->pts = pts;
    return send(vEnc_.get(), vSt_, f.get());
}

namespace {

// A picture as the video encoder takes it.
struct YuvPicture final : Encoder::ConvertedPicture {
    FramePtr frame;
};

}  // namespace

std::unique_ptr<Encoder::ConvertedPicture> FfEncoder::convertPicture(const Color32* pixels, bool bottomUp) const
{
    auto p = std::make_unique<YuvPicture>();
    if (!pixels)
        return p;
    p->frame.reset(av_frame_alloc());
    AVFrame* yuv = p->frame.get();
    if (!yuv)
        return p;
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width_;
    yuv->height = height_;
    yuv->buf[0] = av_buffer_pool_get(picturePool_.get());
    if (!yuv->buf[0]) {
        p->frame.reset();
        return p;
    }
    yuv->data[0] = yuv->buf[0]->data;
    yuv->data[1] = yuv->data[0] + ptrdiff_t(lumaStride_) * height_;
    yuv->data[2] = yuv->data[1] + ptrdiff_t(chromaStride_) * ((height_ + 1) / 2);
    yuv->linesize[0] = lumaStride_;
    yuv->linesize[1] = yuv->linesize[2] = chromaStride_;
    // Straight from the caller's pixels, in either row order.
    const Color32* first = bottomUp ? pixels + ptrdiff_t(height_ - 1) * width_ : pixels;
    convertBgraToYuv420(first, width_, height_, bottomUp ? -ptrdiff_t(width_) : ptrdiff_t(width_),
                        YuvPlanes{yuv->data[0], yuv->data[1], yuv->data[2], yuv->linesize[0], yuv->linesize[1],
                                  yuv->linesize[2]});
    return p;
}

Status FfEncoder::writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp)
{
    Status st = precheck();
    if (st != Status::Ok)
        return st;
    if (!pixels || time < 0 || time > kMaxTicks)
        return Status::InvalidArgument;
    if (frameNumberOfTicks(time) <= lastFrame_)
        return Status::Ok;  // not even converted
    return writeConvertedFrame(time, convertPicture(pixels, bottomUp));
}

Status FfEncoder::writeConvertedFrame(int64_t time, std::unique_ptr<ConvertedPicture> picture)
{
    Status st = precheck();
    if (st != Status::Ok)
        return st;
    auto* p = dynamic_cast<YuvPicture*>(picture.get());
    if (!p || time < 0 || time > kMaxTicks)
        return Status::InvalidArgument;
    const int64_t n = frameNumberOfTicks(time);
    if (n <= lastFrame_)
        return Status::Ok;  // this frame number is already in the movie
    if (n - lastFrame_ - 1 > frameNumberOfTicks(kMaxFillTicks))
        return Status::InvalidArgument;  // a hole that long is a broken time, not a pause
    if (!p->frame)
        return fail(Status::OutOfMemory, "out of memory");
    AVFrame* yuv = p->frame.get();

    // Frames missing since the last one repeat it; before the first one, the
    // first picture stands in.  The last one is let go of before this one is
    // encoded.
    const AVFrame* filler = lastFrame_ >= 0 ? last_.get() : yuv;
    for (int64_t k = lastFrame_ + 1; k < n; ++k) {
        st = sendVideoCopy(filler, k);
        if (st != Status::Ok)
            return st;
    }
    av_frame_unref(last_.get());
    st = sendVideoCopy(yuv, n);
    if (st != Status::Ok)
        return st;
    lastFrame_ = n;
    av_frame_move_ref(last_.get(), yuv);
    return Status::Ok;
}

Status FfEncoder::encodeSound(const uint8_t* s16, int samples)
{
    AVFrame* f = audio_.get();
    if (av_frame_make_writable(f) < 0)
        return fail(Status::OutOfMemory, "out of memory");
    const uint8_t* in[1] = {s16};
    const int n = swr_convert(swr_.get(), f->data, audioFrameSize_, in, samples);
    if (n != samples)
        return fail(Status::EncodeFailed, "the sound could not be converted");
    f->nb_samples = samples;
    f->pts = audioPts_;
    audioPts_ += samples;
    const Status st = send(aEnc_.get(), aSt_, f);
    f->nb_samples = audioFrameSize_;
    return st;
}

Status FfEncoder::queueSound(const uint8_t* pcm, int64_t samples)
{
    const size_t frameBytes = size_t(audioFrameSize_) * kBytesPerSampleFrame;
    int64_t done = 0;
    if (primingLeft_ > 0) {
        const int64_t skip = std::min(primingLeft_, samples);
        primingLeft_ -= skip;
        samplesIn_ += skip;
        done = skip;
    }
    while (done < samples) {
        const size_t have = fifo_.size() - fifoStart_;
        const int64_t take = std::min<int64_t>(samples - done, int64_t((frameBytes - have) / kBytesPerSampleFrame));
        if (pcm)
            fifo_.insert(fifo_.end(), pcm + done * kBytesPerSampleFrame, pcm + (done + take) * kBytesPerSampleFrame);
        else
            fifo_.insert(fifo_.end(), size_t(take) * kBytesPerSampleFrame, uint8_t(0));
        done += take;
        samplesIn_ += take;
        if (fifo_.size() - fifoStart_ >= frameBytes) {
            const Status st = encodeSound(fifo_.data() + fifoStart_, audioFrameSize_);
            if (st != Status::Ok)
                return st;
            fifoStart_ += frameBytes;
            if (fifoStart_ == fifo_.size()) {
                fifo_.clear();
                fifoStart_ = 0;
            }
        }
    }
    return Status::Ok;
}

Status FfEncoder::writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes)
{
    Status st = precheck();
    if (st != Status::Ok)
        return st;
    if (bytes < 0 || bytes % kBytesPerSampleFrame != 0 || (bytes > 0 && !pcm) || time < 0 || time > kMaxTicks)
        return Status::InvalidArgument;
    if (bytes == 0)
        return Status::Ok;
    // A hole before this chunk becomes silence, so that sound stays in step
    // with the pictures.
    const int64_t at = (static_cast<__int128>(time) * kSampleRate + kTicksPerSecond / 2) / kTicksPerSecond;
    if (at - samplesIn_ > kMaxFillTicks / kTicksPerSecond * kSampleRate)
        return Status::InvalidArgument;
    if (at > samplesIn_ + kSoundGapSamples) {
        st = queueSound(nullptr, at - samplesIn_);
        if (st != Status::Ok)
            return st;
    }
    return queueSound(pcm, bytes / kBytesPerSampleFrame);
}

Status FfEncoder::endWrite()
{
    if (state_ == State::Ended)
        return status_ != Status::Ok ? status_ : Status::WrongState;
    if (state_ != State::Writing) {
        state_ = State::Ended;
        return status_ != Status::Ok ? status_ : Status::WrongState;
    }
    state_ = State::Ended;
    // A file without a single picture is no movie: it is not finished as one.
    if (status_ == Status::Ok && lastFrame_ < 0)
        fail(Status::NoStream, "no picture was written");
    if (status_ == Status::Ok) {
        const size_t left = (fifo_.size() - fifoStart_) / kBytesPerSampleFrame;
        if (left > 0) {
            std::vector<uint8_t> last(fifo_.begin() + long(fifoStart_), fifo_.end());
            int samples = int(left);
            if (!smallLastFrame_) {
                last.resize(size_t(audioFrameSize_) * kBytesPerSampleFrame, 0);
                samples = audioFrameSize_;
            }
            encodeSound(last.data(), samples);
        }
        fifo_.clear();
        fifoStart_ = 0;
    }
    if (status_ == Status::Ok)
        send(vEnc_.get(), vSt_, nullptr);
    if (status_ == Status::Ok)
        send(aEnc_.get(), aSt_, nullptr);
    if (status_ == Status::Ok) {
        const int err = av_write_trailer(oc_.get());
        if (err < 0)
            fail(Status::WriteFailed, "cannot finish the file: " + errorText(err), err);
    }
    if (oc_->pb) {
        // A failure while the last bytes go out is a failed write as well.
        avio_flush(oc_->pb);
        const int ioErr = oc_->pb->error;
        const int err = avio_closep(&oc_->pb);
        if (ioErr < 0)
            fail(Status::WriteFailed, "cannot write to the file: " + errorText(ioErr), ioErr);
        else if (err < 0)
            fail(Status::WriteFailed, "cannot close the file: " + errorText(err), err);
    }
    return status_;
}

}  // namespace

std::unique_ptr<Encoder> createEncoder(int format, const std::string& path, int width, int height, int kbps, int fps,
                                       std::string* error)
{
    initOnce();
    if (format < 0 || format >= kFormatCount) {
        if (error)
            *error = "unknown output format";
        return nullptr;
    }
    if (width < kMinSide || height < kMinSide || width > kMaxWidth || height > kMaxHeight || width % 2 != 0 ||
        height % 2 != 0) {
        if (error)
            *error = "unsupported frame size";
        return nullptr;
    }
    if (kbps < kMinKbps || kbps > kMaxKbps) {
        if (error)
            *error = "unsupported bit rate";
        return nullptr;
    }
    if (fps != kFramesPerSecond) {
        if (error)
            *error = "only 30 frames per second are written";
        return nullptr;
    }
    auto enc = std::make_unique<FfEncoder>();
    if (!enc->create(format, path, width, height, kbps, error))
        return nullptr;
    return enc;
}

}  // namespace zib::av::ff
