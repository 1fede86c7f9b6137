#include "capture/session/avi_recorder.h"

#include "capture/session/avi_repair.h"
#include "capture/session/recording_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zib::capture {

namespace {

constexpr int kMaxWaitingPictures = 45;  // about 1.5 s at 30 frames per second
constexpr int kIoBufferSize = 1 << 16;
constexpr int64_t kMaxHeldBack = AV_TIME_BASE;  // one second
constexpr int64_t kOneThreadPixels = 1024 * 768;

// Room for the index beyond the chunks: each chunk's entry in the old index
// and in a standard index, and the headers of those indexes and of a part.
constexpr int64_t kIndexBytesPerChunk = 24;
constexpr int64_t kIndexBytesPerStream = 32;
constexpr int64_t kIndexHeaderBytes = 64;
// Chunks the writer may still add at the end (empty picture chunks up to the
// last picture's end).
constexpr int64_t kSpareChunks = 16;

// The recorder's output.  Once a write has failed nothing more is written,
// so that the file holds exactly what went out before the failure.
//
// As the file grows, room on the disk for the index of every chunk handed to
// the writer is taken beyond its end, so that a full disk still leaves the
// room to finish the file with all that it holds: a write that would leave
// the index no room writes what of it fits and fails.  Where the file system
// cannot take room ahead, the file is written as it comes.
struct FileSink {
    std::unique_ptr<RecordingFile> file;
    int error = 0;
    int64_t position = 0;  // where the next write goes
    int64_t reserved = 0;  // the room taken on the disk reaches this far
    bool reserving = true;
    int64_t chunks = 0;    // handed to the writer so far
    int64_t streams = 1;

    int64_t indexRoom() const
    {
        return kIndexBytesPerChunk * (chunks + kSpareChunks) + kIndexBytesPerStream * streams + kIndexHeaderBytes;
    }
    // Takes the room up to the end of `bytes` at the position and the index
    // after them; what lies before `reserved` has its room already.
    bool reserve(int64_t bytes)
    {
        const int64_t from = std::max(position, reserved), to = position + bytes + indexRoom();
        if (to <= from)
            return true;
        if (!file->reserve(from, to - from))
            return false;
        reserved = to;
        return true;
    }
    // How many of `size` bytes at the position may go: all of them, or as
    // many as leave the index its room (*err then says why not all).  Where
    // the file system cannot take room ahead, everything goes as it comes.
    int64_t room(int64_t size, int* err)
    {
        if (!reserving || reserve(size))
            return size;
        if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
            // No room can be taken ahead on this file.
            reserving = false;
            return size;
        }
        *err = errno;
        int64_t fits = std::clamp<int64_t>(reserved - indexRoom() - position, 0, size), refused = size;
        while (refused - fits > 1) {
            const int64_t half = fits + (refused - fits) / 2;
            if (reserve(half))
                fits = half;
            else
                refused = half;
        }
        return fits;
    }
};

int writeSink(void* opaque, uint8_t* buf, int size)
{
    auto* s = static_cast<FileSink*>(opaque);
    if (s->error)
        return AVERROR(s->error);
    int noRoom = 0;
    const int allowed = int(s->room(size, &noRoom));
    int done = 0;
    while (done < allowed) {
        const ssize_t w = s->file->write(buf + done, size_t(allowed - done));
        if (w <= 0) {
            s->error = w < 0 ? errno : ENOSPC;
            return AVERROR(s->error);
        }
        done += int(w);
        s->position += w;
    }
    if (allowed < size) {
        s->error = noRoom ? noRoom : ENOSPC;
        return AVERROR(s->error);
    }
    return size;
}

int64_t seekSink(void* opaque, int64_t offset, int whence)
{
    auto* s = static_cast<FileSink*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const int64_t size = s->file->size();
        return size >= 0 ? size : AVERROR(EINVAL);
    }
    const int64_t r = s->file->seek(offset, whence & ~AVSEEK_FORCE);
    if (r < 0)
        return AVERROR(errno);
    s->position = r;
    return r;
}

// Xvid's encoders share tables of the library, which it builds anew in
// place each time an encoder is opened: an Xvid encoder that writes a
// picture meanwhile, for another recording, writes it damaged.  An opening
// waits for the pictures being encoded, and a picture for an opening.
std::shared_mutex& sharedEncoderTables()
{
    static std::shared_mutex tables;
    return tables;
}

bool usesSharedTables(const AVCodec* codec) { return std::strcmp(codec->name, "libxvid") == 0; }

}  // namespace

std::string avErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    logError(std::string("FFmpeg: ") + buf);
    return mediaErrorText(err);
}

struct AviRecorder::Job {
    AVFrame* frame = nullptr;
    bool video = false;
    int64_t pts = 0;
    ~Job() { av_frame_free(&frame); }
};

struct AviRecorder::Impl {
    FileSink sink;
    AVFormatContext* out = nullptr;
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVPacket* pkt = nullptr;
    int audioFrameSize = 1024;
    int64_t audioSamples = 0;
    RecorderAudioInput audioIn;
    AVRational frameRate{30, 1};
    bool headerWritten = false;
    // Picture times, counted from the first picture.
    bool haveFirst = false;
    int64_t first = 0;
    int64_t lastPts = -1;
    // What went to the writer: the last picture's frame slot, and the
    // chunks that hold a picture.
    int64_t lastVideoDts = -1;
    int64_t pictures = 0;
    // The video encoder works with tables that other encoders of its kind
    // share.
    bool sharedTables = false;

    ~Impl()
    {
        sws_freeContext(sws);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_packet_free(&pkt);
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        if (out) {
            if (out->pb) {
                av_freep(&out->pb->buffer);
                avio_context_free(&out->pb);
            }
            avformat_free_context(out);
        }
    }

    // Sends one frame (null: the end) through the encoder into the file.
    int encode(AVCodecContext* enc, AVStream* st, AVFrame* frame)
    {
        std::shared_lock<std::shared_mutex> tables(sharedEncoderTables(), std::defer_lock);
        const bool shared = enc == venc && sharedTables;
        if (shared)
            tables.lock();
        int r = avcodec_send_frame(enc, frame);
        if (r < 0)
            return r;
        for (;;) {
            if (shared && !tables.owns_lock())
                tables.lock();
            r = avcodec_receive_packet(enc, pkt);
            if (shared)
                tables.unlock();
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return 0;
            if (r < 0)
                return r;
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            // The chunks this packet makes: a picture fills its frame slot
            // and the empty ones before it.
            const bool picture = st == vst && pkt->size > 0;
            if (st == vst && pkt->dts != AV_NOPTS_VALUE && pkt->dts > lastVideoDts) {
                sink.chunks += std::max<int64_t>(1, pkt->dts - lastVideoDts);
                lastVideoDts = pkt->dts;
            } else {
                ++sink.chunks;
            }
            r = av_interleaved_write_frame(out, pkt);
            if (r < 0)
                return r;
            pictures += picture;
        }
    }

    int writeVideo(const AVFrame* src, int64_t pts)
    {
        AVFrame* f = av_frame_alloc();
        if (!f)
            return AVERROR(ENOMEM);
        f->format = venc->pix_fmt;
        f->width = venc->width;
        f->height = venc->height;
        int r = av_frame_get_buffer(f, 0);
        if (r >= 0) {
            sws = sws_getCachedContext(sws, src->width, src->height, AVPixelFormat(src->format), venc->width,
                                       venc->height, venc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!sws)
                r = AVERROR(EINVAL);
        }
        if (r >= 0) {
            sws_scale(sws, src->data, src->linesize, 0, src->height, f->data, f->linesize);
            f->pts = pts;
            r = encode(venc, vst, f);
        }
        av_frame_free(&f);
        return r;
    }

    int encodeAudioFrames(bool flush)
    {
        while (av_audio_fifo_size(fifo) >= audioFrameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
            const int avail = av_audio_fifo_size(fifo);
            const bool variable = aenc->codec->capabilities &
                                  (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME);
            const int n = std::min(avail, audioFrameSize);
            AVFrame* f = av_frame_alloc();
            if (!f)
                return AVERROR(ENOMEM);
            f->nb_samples = (n < audioFrameSize && !variable) ? audioFrameSize : n;
            f->format = aenc->sample_fmt;
            f->sample_rate = aenc->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &aenc->ch_layout);
            int r = av_frame_get_buffer(f, 0);
            if (r >= 0) {
                av_samples_set_silence(f->data, 0, f->nb_samples, aenc->ch_layout.nb_channels, aenc->sample_fmt);
                av_audio_fifo_read(fifo, reinterpret_cast<void**>(f->data), n);
                f->pts = audioSamples;
                audioSamples += f->nb_samples;
                r = encode(aenc, ast, f);
            }
            av_frame_free(&f);
            if (r < 0)
                return r;
        }
        return 0;
    }

    int writeAudio(const AVFrame* src)
    {
        const int outMax = int(av_rescale_rnd(swr_get_delay(swr, audioIn.sampleRate) + src->nb_samples,
                                              aenc->sample_rate, audioIn.sampleRate, AV_ROUND_UP));
        uint8_t** buf = nullptr;
        int r = av_samples_alloc_array_and_samples(&buf, nullptr, aenc->ch_layout.nb_channels, outMax,
                                                   aenc->sample_fmt, 0);
        if (r < 0)
            return r;
        const int n = swr_convert(swr, buf, outMax, const_cast<const uint8_t**>(src->extended_data), src->nb_samples);
        if (n > 0)
            r = av_audio_fifo_write(fifo, reinterpret_cast<void**>(buf), n);
        else
            r = n;
        av_freep(&buf[0]);
        av_freep(&buf);
        if (r < 0)
            return r;
        return encodeAudioFrames(false);
    }
};

AviRecorder::AviRecorder() : d_(std::make_unique<Impl>()) {}

AviRecorder::~AviRecorder()
{
    if (writer_.joinable()) {
        std::string ignored;
        finish(&ignored);
    }
    for (Job* j : jobs_)
        delete j;
}

namespace {

bool setError(std::string* error, const std::string& what, int err)
{
    // The log names the part that failed; the user reads why.  Without an
    // error code the encoder is missing from this build.
    logError("recorder: " + what);
    if (error)
        *error = avErrorText(err ? err : AVERROR_ENCODER_NOT_FOUND);
    return false;
}

AVPixelFormat pickPixelFormat(const AVCodec* codec, AVPixelFormat src)
{
    if (!codec->pix_fmts)
        return src == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : src;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, src == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : src, 0,
                                             nullptr);
}

int pickSampleRate(const AVCodec* codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (std::abs(*r - wanted) < std::abs(best - wanted))
            best = *r;
    return best;
}

AVSampleFormat pickSampleFormat(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
            return *f;
    return codec->sample_fmts[0];
}

}  // namespace

bool AviRecorder::open(int fd, const std::string& videoEncoder, const RecorderVideoInput& video,
                       const std::string& audioEncoder, const RecorderAudioInput* audio, std::string* error)
{
    return open(std::make_unique<RecordingFile>(fd), videoEncoder, video, audioEncoder, audio, error);
}

bool AviRecorder::open(std::unique_ptr<RecordingFile> file, const std::string& videoEncoder,
                       const RecorderVideoInput& video, const std::string& audioEncoder,
                       const RecorderAudioInput* audio, std::string* error)
{
    Impl& d = *d_;
    d.sink.file = std::move(file);
    if (!d.sink.file || d.sink.file->fd() < 0)
        return setError(error, "no file", 0);
    d.pkt = av_packet_alloc();
    const AVOutputFormat* fmt = av_guess_format("avi", nullptr, nullptr);
    int r = avformat_alloc_output_context2(&d.out, fmt, nullptr, nullptr);
    if (r < 0 || !d.pkt)
        return setError(error, "AVI", r);
    uint8_t* iobuf = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    d.out->pb = iobuf ? avio_alloc_context(iobuf, kIoBufferSize, 1, &d.sink, nullptr, writeSink, seekSink) : nullptr;
    if (!d.out->pb) {
        av_free(iobuf);
        return setError(error, "AVI", AVERROR(ENOMEM));
    }

    // Pictures.
    const AVCodec* vc = avcodec_find_encoder_by_name(videoEncoder.c_str());
    if (!vc || video.width <= 0 || video.height <= 0)
        return setError(error, "video encoder " + videoEncoder, 0);
    d.venc = avcodec_alloc_context3(vc);
    d.frameRate = video.frameRate.num > 0 && video.frameRate.den > 0 ? video.frameRate : AVRational{30, 1};
    d.venc->width = video.width & ~1;
    d.venc->height = video.height & ~1;
    d.venc->time_base = av_inv_q(d.frameRate);
    d.venc->framerate = d.frameRate;
    d.venc->sample_aspect_ratio = AVRational{1, 1};
    // A camera's pictures up to 1024 x 768 encode far faster than they come
    // on one thread; more threads would each hold pictures and tables of
    // their own.  Larger ones get every processor.
    d.venc->thread_count = int64_t(d.venc->width) * d.venc->height <= kOneThreadPixels ? 1 : 0;
    if (videoEncoder == "rawvideo") {
        d.venc->pix_fmt = AV_PIX_FMT_YUYV422;
        d.venc->codec_tag = MKTAG('Y', 'U', 'Y', '2');
    } else if (videoEncoder == "libx264") {
        // H.264 in 4:2:2 or 4:4:4 (the High 4:2:2 and 4:4:4 profiles) is
        // beyond most players and hardware decoders: always 4:2:0.
        d.venc->pix_fmt = AV_PIX_FMT_YUV420P;
    } else {
        d.venc->pix_fmt = pickPixelFormat(vc, video.format);
    }
    AVDictionary* opts = nullptr;
    if (videoEncoder == "mjpeg" || videoEncoder == "mpeg4" || videoEncoder == "msmpeg4v2" ||
        videoEncoder == "libxvid") {
        d.venc->flags |= AV_CODEC_FLAG_QSCALE;
        d.venc->global_quality = FF_QP2LAMBDA * (videoEncoder == "mjpeg" ? 3 : 4);
        d.venc->gop_size = 30;
    } else if (videoEncoder == "libx264") {
        av_dict_set(&opts, "preset", "veryfast", 0);
        av_dict_set(&opts, "crf", "23", 0);
        d.venc->max_b_frames = 0;  // AVI has no room for reordered pictures
    }
    if (d.venc->pix_fmt == AV_PIX_FMT_YUVJ420P || d.venc->pix_fmt == AV_PIX_FMT_YUVJ422P ||
        d.venc->pix_fmt == AV_PIX_FMT_YUVJ444P)
        d.venc->color_range = AVCOL_RANGE_JPEG;
    if (d.out->oformat->flags & AVFMT_GLOBALHEADER)
        d.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    d.sharedTables = usesSharedTables(vc);
    {
        std::unique_lock<std::shared_mutex> tables(sharedEncoderTables(), std::defer_lock);
        if (d.sharedTables)
            tables.lock();
        r = avcodec_open2(d.venc, vc, &opts);
    }
    av_dict_free(&opts);
    if (r < 0)
        return setError(error, "video encoder " + videoEncoder, r);
    d.vst = avformat_new_stream(d.out, nullptr);
    if (!d.vst)
        return setError(error, "AVI", AVERROR(ENOMEM));
    avcodec_parameters_from_context(d.vst->codecpar, d.venc);
    d.vst->time_base = d.venc->time_base;
    d.vst->avg_frame_rate = d.frameRate;

    // Sound.
    if (audio) {
        d.audioIn = *audio;
        const AVCodec* ac = avcodec_find_encoder_by_name(audioEncoder.c_str());
        if (!ac)
            return setError(error, "audio encoder " + audioEncoder, 0);
        d.aenc = avcodec_alloc_context3(ac);
        d.aenc->sample_fmt = pickSampleFormat(ac);
        d.aenc->sample_rate = pickSampleRate(ac, audio->sampleRate);
        av_channel_layout_default(&d.aenc->ch_layout, audio->channels >= 2 ? 2 : 1);
        d.aenc->time_base = AVRational{1, d.aenc->sample_rate};
        if (audioEncoder == "libmp3lame" || audioEncoder == "mp2")
            d.aenc->bit_rate = d.aenc->ch_layout.nb_channels == 2 ? 192000 : 96000;
        if (d.out->oformat->flags & AVFMT_GLOBALHEADER)
            d.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(d.aenc, ac, nullptr);
        if (r < 0)
            return setError(error, "audio encoder " + audioEncoder, r);
        d.audioFrameSize = d.aenc->frame_size > 0 ? d.aenc->frame_size : 1024;
        d.ast = avformat_new_stream(d.out, nullptr);
        if (!d.ast)
            return setError(error, "AVI", AVERROR(ENOMEM));
        avcodec_parameters_from_context(d.ast->codecpar, d.aenc);
        d.ast->time_base = d.aenc->time_base;

        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, audio->channels);
        r = swr_alloc_set_opts2(&d.swr, &d.aenc->ch_layout, d.aenc->sample_fmt, d.aenc->sample_rate, &inLayout,
                                audio->format, audio->sampleRate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (r < 0 || swr_init(d.swr) < 0)
            return setError(error, "audio conversion", r);
        d.fifo = av_audio_fifo_alloc(d.aenc->sample_fmt, d.aenc->ch_layout.nb_channels, d.audioFrameSize * 4);
        if (!d.fifo)
            return setError(error, "audio", AVERROR(ENOMEM));
    }

    // An AVI file has no times of its own: every stream starts with the
    // file.  Sound that an encoder starts early (MP3's priming samples) must
    // not move the pictures on, which would leave the first picture's chunk
    // followed by empty ones.
    d.out->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // The writer holds pictures back until the sound of their time has come,
    // so as to lay the two side by side.  Where the sound is late (a busy
    // machine) it holds no more than a second of them: what it holds is lost
    // when the program is killed or the disk fills up.
    d.out->max_interleave_delta = kMaxHeldBack;
    d.sink.streams = d.out->nb_streams;
    r = avformat_write_header(d.out, nullptr);
    if (r < 0)
        return setError(error, "AVI", r);
    // The header must reach the disk now: a disk that is already full fails
    // the start, not the first picture.
    avio_flush(d.out->pb);
    if (d.sink.error)
        return setError(error, "AVI header", AVERROR(d.sink.error));
    d.headerWritten = true;
    writer_ = std::thread([this] { run(); });
    return true;
}

void AviRecorder::pushVideo(const AVFrame* frame, int64_t time, AVRational timeBase)
{
    if (failed_.load() || !frame)
        return;
    Impl& d = *d_;
    std::unique_lock<std::mutex> lock(mutex_);
    if (finishing_)
        return;
    if (!d.haveFirst) {
        d.haveFirst = true;
        d.first = time;
    }
    // The picture's slot in the file: its time since the first picture, in
    // frames.  A second picture for a slot already taken is not needed.
    const int64_t pts = av_rescale_q_rnd(time - d.first, timeBase, av_inv_q(d.frameRate),
                                         AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (pts <= d.lastPts)
        return;
    if (videoJobs_ >= kMaxWaitingPictures) {
        ++dropped_;
        return;
    }
    auto* job = new Job;
    job->frame = av_frame_clone(frame);
    if (!job->frame) {
        delete job;
        return;
    }
    job->video = true;
    job->pts = pts;
    d.lastPts = pts;
    jobs_.push_back(job);
    ++videoJobs_;
    cv_.notify_one();
}

void AviRecorder::pushAudio(const AVFrame* frame)
{
    if (failed_.load() || !frame || !d_->aenc)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (finishing_)
        return;
    auto* job = new Job;
    job->frame = av_frame_clone(frame);
    if (!job->frame) {
        delete job;
        return;
    }
    jobs_.push_back(job);
    cv_.notify_one();
}

void AviRecorder::fail(const std::string& error)
{
    bool expected = false;
    if (!failed_.compare_exchange_strong(expected, true))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = error;
    }
    if (onFailure)
        onFailure(error);
}

void AviRecorder::run()
{
    Impl& d = *d_;
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return !jobs_.empty() || finishing_; });
            if (jobs_.empty())
                return;
            job = jobs_.front();
            jobs_.pop_front();
            if (job->video)
                --videoJobs_;
        }
        if (!failed_.load()) {
            const int r = job->video ? d.writeVideo(job->frame, job->pts) : d.writeAudio(job->frame);
            if (r < 0)
                fail(avErrorText(d.sink.error ? AVERROR(d.sink.error) : r));
            else if (job->video)
                ++videoFrames_;
        }
        delete job;
    }
}

bool AviRecorder::finish(std::string* error)
{
    Impl& d = *d_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    cv_.notify_all();
    if (writer_.joinable())
        writer_.join();
    if (d.headerWritten && !failed_.load()) {
        int r = 0;
        if (d.aenc) {
            r = d.encodeAudioFrames(true);
            if (r >= 0)
                r = d.encode(d.aenc, d.ast, nullptr);
        }
        if (r >= 0 && d.venc)
            r = d.encode(d.venc, d.vst, nullptr);
        if (r < 0)
            fail(avErrorText(d.sink.error ? AVERROR(d.sink.error) : r));
    }
    // The index goes in even after a failure, so that what was written
    // stays playable.  When the file itself refused bytes, the trailer
    // reaches nothing: the file is cut back to its last whole chunk and
    // finished from what is in it.
    if (d.headerWritten) {
        d.headerWritten = false;
        const int r = av_write_trailer(d.out);
        avio_flush(d.out->pb);
        pictures_ = d.pictures;
        if (d.sink.error) {
            std::string why;
            AviRepairOutcome outcome;
            const bool repaired = repairAvi(*d.sink.file, &why, &outcome);
            pictures_ = outcome.pictures;
            secondsCut_ = outcome.droppedSeconds;
            std::lock_guard<std::mutex> lock(mutex_);
            if (outcome.droppedSeconds > 0)
                error_ += " " + droppedRecordingText(outcome.droppedSeconds);
            if (!repaired) {
                error_ += " " + std::string(kUnfinishedFileText);
                logError("recorder: the file cannot be finished: " + why);
            }
        } else if ((r < 0 || d.out->pb->error < 0) && !failed_.load()) {
            fail(avErrorText(r < 0 ? r : d.out->pb->error));
        } else {
            // The room taken ahead for the index goes back.
            d.sink.file->truncate(d.sink.file->size());
        }
    }
    if (d.sink.file) {
        if (!d.sink.file->close() && !failed_.load())
            fail(avErrorText(AVERROR(errno)));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_.load() && error)
        *error = error_;
    return !failed_.load();
}

}  // namespace zib::capture
