// The FFmpeg reader: demux, decode, convert to Bitmap32 and to 44.1 kHz
// stereo s16, and hand the range [start, end] to the callbacks.
#include "av/ff_convert.h"
#include "av/ff_internal.h"
#include "av/ff_streams.h"
#include "av/picture_pool.h"
#include "av/seek_lead_in.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zib::av::ff {

// Turns an FFmpeg error code into its message, for the texts that fail() keeps.
std::string errorText(int err)
{
    // Zero-filled so the result is a terminated string whatever av_strerror writes.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Gives the system error number carried in an FFmpeg code, or 0 when the code is one of FFmpeg's
// own tags or not an error. For example, AVERROR(ENOENT) gives ENOENT back, and AVERROR_EOF gives
// 0.
int systemErrorOf(int err)
{
    // FFmpeg's own codes are tags far below any error number of the system.
    constexpr int kLargestErrno = 4095;
    return err < 0 && err >= -kLargestErrno ? -err : 0;
}

// Sets FFmpeg's logging to fatal messages only, once per process however many readers are opened.
void initOnce()
{
    // A function-local static is initialised exactly once, also when threads race here, so the
    // setting is made a single time.
    static const bool done = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)done;
}

// The explicit file: protocol prefix makes FFmpeg read the path as a local file rather than take a
// leading word and colon as a protocol name.
std::string fileUrl(const std::string& path) { return "file:" + path; }

// Options that let FFmpeg open only files, not network or other protocols; the dictionary is
// allocated here and whoever ends up holding it must free it.
AVDictionary* localOnlyOptions()
{
    AVDictionary* d = nullptr;
    av_dict_set(&d, "protocol_whitelist", "file", 0);
    return d;
}

namespace {

// Timestamp gaps in the sound of up to 10 ms are ignored; the decoded sound simply goes on at the
// next output position.
constexpr int64_t kSoundGapTicks = 10 * kTicksPerMs;  // larger holes are filled with silence ...
constexpr int64_t kMaxSoundGap = 5 * kTicksPerSecond;  // ... up to this; a larger jump is a broken timestamp
constexpr int64_t kEndSlack = 300 * kTicksPerMs;       // how far short of its stated length a file may end
// kSampleRate / 10 sample frames, so the shared block of zeros stays small.
constexpr int64_t kSilenceChunk = kSampleRate / 10;  // silence goes out in 0.1 s pieces
// Ten seconds of output sound at most wait for the first picture; past that, deliverSound releases
// them.
constexpr int64_t kMaxHeldBytes = int64_t(10) * kBytesPerSecond;
// Counts both packets the decoder refuses and frames it reports as invalid; a packet it accepts
// resets the count.
constexpr int kMaxBadPackets = 30;  // consecutive undecodable packets before we give up

// Signed media time of a timestamp (may lie before the origin), clamped.
int64_t signedTicks(int64_t pts, int64_t origin, AVRational tb)
{
    // Any missing timestamp or unusable time base gives kNoTime, which callers replace with a time
    // of their own.
    if (pts == AV_NOPTS_VALUE || tb.num <= 0 || tb.den <= 0)
        return kNoTime;
    // 128-bit arithmetic keeps diff * num * kTicksPerSecond from overflowing for any 64-bit
    // timestamp. Example: pts 1500, origin 500, time base 1/1000 gives diff 1000, hence 1000 *
    // kTicksPerSecond / 1000, one second of ticks.
    const __int128 diff = static_cast<__int128>(pts) - origin;
    const __int128 num = diff * tb.num * kTicksPerSecond;
    // Rounds half away from zero on both sides, so -0.5 ticks and +0.5 ticks mirror each other.
    __int128 t = num >= 0 ? (num + tb.den / 2) / tb.den : -((-num + tb.den / 2) / tb.den);
    t = std::clamp<__int128>(t, -kMaxTicks, kMaxTicks);
    return static_cast<int64_t>(t);
}

// Media time -> index of a 44.1 kHz sample frame (rounded to nearest; for
// negative times too) and back (truncated).
int64_t sampleOfTicks(int64_t t)
{
    // Example: half a second of ticks gives 44100 / 2 = 22050.
    const __int128 n = static_cast<__int128>(t) * kSampleRate;
    return static_cast<int64_t>(n >= 0 ? (n + kTicksPerSecond / 2) / kTicksPerSecond
                                       : -((-n + kTicksPerSecond / 2) / kTicksPerSecond));
}
// Rounds up for positive times and toward zero for negative ones, which is also up. So a start
// that falls between two sample frames begins at the later one.
int64_t sampleOfTicksCeil(int64_t t)
{
    const __int128 n = static_cast<__int128>(t) * kSampleRate;
    return static_cast<int64_t>(n >= 0 ? (n + kTicksPerSecond - 1) / kTicksPerSecond : -(-n / kTicksPerSecond));
}
// Truncates, so ticksOfSample(sampleOfTicks(t)) can lie slightly below t.
int64_t ticksOfSample(int64_t s) { return static_cast<int64_t>(static_cast<__int128>(s) * kTicksPerSecond / kSampleRate); }

// AVI and WAVE files state their length in their first chunk header; FFmpeg
// plays a cut-off one without a word, so we look ourselves.
bool riffCutOff(int fd)
{
    // Any failure to stat or read the first 12 bytes, or a file not starting with RIFF, counts as
    // not cut off.
    struct stat st {};
    unsigned char head[12] = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || ::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0)
        return false;
    // Bytes 4 to 7 give the little-endian size of everything after the 8-byte chunk header.
    // Example: a stated 1000 needs a file of 1008 bytes, so a 1007-byte file is cut off.
    const uint64_t stated = uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 |
                            uint64_t(head[7]) << 24;
    return stated + 8 > uint64_t(st.st_size);
}

// Decodes the chosen picture and sound streams from the point where DecodedStreams placed the
// demuxer. It hands pictures and 44.1 kHz stereo s16 sound inside [start, end] to the sinks and
// checks whether the file ends early. Each copy call builds a Run, seeks, and repeats the pass
// further back when the seek landed past start.
class FfReader final : public Reader, private DecodedStreams {
public:
    bool open(const std::string& path, std::string* error);

    bool hasVideo() const override { return vIdx_ >= 0; }
    bool hasAudio() const override { return aIdx_ >= 0; }
    int width() const override { return vIdx_ >= 0 ? vDec_->width : 0; }
    int height() const override { return vIdx_ >= 0 ? vDec_->height : 0; }
    int64_t duration() const override { return duration_; }

    Status copy(int64_t start, int64_t end, const VideoSink& video, const SoundSink& sound) override;
    Status copyPictures(int64_t start, int64_t end, PicturePool& pool, const PictureSink& video,
                        const SoundSink& sound, const PictureRoom& room = {}) override;

    // Polled between packets, frames and each callback, so another thread can stop a running copy.
    void setAbort(bool on) override { abort_.store(on); }
    bool aborted() const override { return abort_.load(); }
    std::string lastError() const override { return error_; }

private:
    // State of one pass over a range.
    struct Run {
        // Range bounds in ticks, and the same range in output sample frames: startSample is
        // rounded up, and endSample reaches one frame duration past end.
        int64_t start = 0, end = 0;
        int64_t startSample = 0, endSample = 0;
        int64_t seekTarget = 0;  // where the demuxer was placed (0 = file start)
        bool wantV = false, wantA = false;
        bool videoDone = false, audioDone = false;
        bool sawVideo = false, sawAudio = false;
        bool delivered = false;   // something went to a callback
        bool overshot = false;    // the seek landed after start: go back further
        // Used for the stream-end check in pass and for the time of a picture that has no
        // timestamp.
        int64_t lastVideoSeen = kNoTime;      // any decoded frame, also dropped ones
        // finishSound pads the sound with silence to just past this picture.
        int64_t lastVideoDelivered = kNoTime;
        int64_t outPos = 0;       // next output sample frame (media time at 44.1 kHz)
        // Advances by each decoded frame's own length, so a later timestamp well beyond it marks a
        // gap to fill with silence.
        int64_t inExpected = 0;   // media time where the decoded sound should go on
        bool holding = false;     // sound waits for the first picture
        // Sound chunks held while holding is set, each with its media time; heldBytes is their
        // total.
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> held;
        int64_t heldBytes = 0;
        int badPackets = 0;
    };

    // Keeps the first message of a call, because copy clears error_ on entry and later failures
    // would otherwise overwrite the cause.
    Status fail(Status s, std::string text)
    {
        if (error_.empty())
            error_ = std::move(text);
        return s;
    }
    bool seek(int64_t ticks);
    Status pass(Run& r, const VideoSink& video, const SoundSink& sound);
    Status decodePacket(Run& r, AVCodecContext* dec, const AVPacket* pkt, bool isVideo, const VideoSink& video,
                        const SoundSink& sound);
    Status onVideoFrame(Run& r, AVFrame* f, const VideoSink& video, const SoundSink& sound);
    Status onAudioFrame(Run& r, AVFrame* f, const SoundSink& sound);
    Status emitPcm(Run& r, const uint8_t* pcm, int64_t samples, const SoundSink& sound);
    Status emitSilence(Run& r, int64_t to, const SoundSink& sound);
    Status deliverSound(Run& r, int64_t time, const uint8_t* pcm, int64_t bytes, const SoundSink& sound);
    Status releaseHeld(Run& r, const SoundSink& sound);
    Status finishSound(Run& r, const SoundSink& sound);

    // Clamped at 0, so sound that begins before the pictures is placed from time 0.
    int64_t audioStreamStart_ = 0;  // media time at which the sound stream begins
    int64_t vEnd_ = kNoTime, aEnd_ = kNoTime;  // stated ends of the streams
    bool cutOff_ = false;  // the file is shorter than its own header says
    // The demuxer already sits at the file's start after opening, so the first copy from 0 needs
    // no seek.
    bool fresh_ = true;  // nothing read since opening
    std::atomic<bool> abort_{false};
    std::string error_;

    PictureConverter pictures_;
    // Reused for every picture when no pool is set; the sink gets it by reference for the length
    // of the call only.
    Bitmap32 frame_;
    PicturePool* pool_ = nullptr;                // set during copyPictures
    const PictureRoom* pictureRoom_ = nullptr;   // set during copyPictures, may be empty
    const PictureSink* pictureSink_ = nullptr;
    SoundConverter resampler_;
    // Resampler output buffer, reused from frame to frame.
    std::vector<uint8_t> pcm_;
    FramePtr avFrame_;
    PacketPtr packet_;
};

// The picture size is checked on the stream header before any decoder opens, so an oversized file
// fails with the sizes in its message.
bool FfReader::open(const std::string& path, std::string* error)
{
    fmt_ = openMediaFile(path, error);
    if (!fmt_)
        return false;
    // Stays owned by fmt_; raw is only a shorter handle.
    AVFormatContext* raw = fmt_.get();
    const int picture = pictureStream(raw);
    if (picture >= 0) {
        const AVCodecParameters* par = raw->streams[picture]->codecpar;
        if (par->width > kMaxSourceSide || par->height > kMaxSourceSide) {
            if (error)
                *error = "the picture of " + path + " is larger than " + std::to_string(kMaxSourceSide) + " x " +
                         std::to_string(kMaxSourceSide) + " (" + std::to_string(par->width) + " x " +
                         std::to_string(par->height) + ")";
            return false;
        }
    }
    // Fails only when neither a picture nor a sound stream gets a working decoder; one of them
    // alone is enough.
    if (!openStreams(DecoderUse::Production)) {
        if (error)
            *error = "no audio or video that can be decoded in " + path;
        return false;
    }
    if (aIdx_ >= 0) {
        const AVStream* s = raw->streams[aIdx_];
        if (s->start_time != AV_NOPTS_VALUE)
            audioStreamStart_ = std::max<int64_t>(0, signedTicks(s->start_time, aOrigin_, aTb_));
    }
    // The stated end of each stream, when its header gives one.
    const bool estimated = raw->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    // Stream start plus its duration in ticks, or kNoTime when either part is unknown; capped at
    // kMaxTicks.
    auto statedEnd = [&](int idx, int64_t origin) {
        const AVStream* s = raw->streams[idx];
        if (estimated || s->duration == AV_NOPTS_VALUE || s->duration <= 0)
            return kNoTime;
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : origin;
        const int64_t end = signedTicks(start, origin, s->time_base);
        const int64_t len = signedTicks(s->duration, 0, s->time_base);
        return end == kNoTime || len == kNoTime ? kNoTime : std::min(end + len, kMaxTicks);
    };
    if (vIdx_ >= 0)
        vEnd_ = statedEnd(vIdx_, vOrigin_);
    if (aIdx_ >= 0)
        aEnd_ = statedEnd(aIdx_, aOrigin_);
    // Checked once here; pass reports it only after reaching the end of the data.
    cutOff_ = riffCutOff(mediaInputDescriptor(raw));
    avFrame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    // A false return means the frame or packet could not be allocated; openReader then gives no
    // reader.
    return avFrame_ && packet_;
}

// Also flushes the decoders through seekStreams; the fresh resampler keeps its buffered samples
// from being emitted at the new position.
bool FfReader::seek(int64_t ticks)
{
    const bool ok = seekStreams(ticks);
    resampler_.reset();  // a fresh resampler: no sound from before the seek leaks out
    return ok;
}

Status FfReader::copy(int64_t start, int64_t end, const VideoSink& video, const SoundSink& sound)
{
    // Each copy starts with an empty error, so lastError only ever describes the latest call.
    error_.clear();
    if (abort_.load())
        return Status::Aborted;
    start = std::clamp<int64_t>(start, 0, kMaxTicks);
    end = std::min<int64_t>(end, kMaxTicks);
    if (end < start)
        return fail(Status::InvalidArgument, "the range ends before it starts");
    // A sink without a matching stream is simply ignored; with neither wanted the call succeeds
    // without reading anything.
    const bool wantV = video && vIdx_ >= 0;
    const bool wantA = sound && aIdx_ >= 0;
    if (!wantV && !wantA)
        return Status::Ok;
    // Streams that are not wanted are discarded at the demuxer, so their packets are never read.
    if (vIdx_ >= 0)
        fmt_->streams[vIdx_]->discard = wantV ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (aIdx_ >= 0)
        fmt_->streams[aIdx_]->discard = wantA ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // Seek to a key frame at or before start; when the demuxer lands after
    // start (some formats seek by estimate), go back further and try again.
    int64_t backoff = 0;
    for (;;) {
        // A fresh Run on each attempt: nothing carries over from an attempt that overshot, and
        // such an attempt has delivered nothing.
        Run r;
        r.start = start;
        r.end = end;
        r.startSample = sampleOfTicksCeil(start);
        // Sound runs one frame duration past end so that it covers the last picture's display
        // time.
        r.endSample = sampleOfTicksCeil(std::min<int64_t>(end + frameTicks_, kMaxTicks));
        r.wantV = wantV;
        r.wantA = wantA;
        // When both are wanted, sound waits so that the first picture reaches its sink before the
        // sound around it.
        r.holding = wantV && wantA;
        // Example: start 10 s after a first overshoot (backoff 2 s) gives 8 s less the format's
        // lead-in, never below 0.
        r.seekTarget = std::max<int64_t>(0, start - backoff - (start > 0 ? seekLeadIn(fmt_.get()) : 0));
        if (!(fresh_ && r.seekTarget == 0) && !seek(r.seekTarget)) {
            if (r.seekTarget > 0) {
                // A failed seek to a later point falls back to the file's start; only a failed
                // seek to 0 ends the call.
                backoff = start;  // try the file's start instead
                continue;
            }
            return fail(Status::DecodeFailed, "cannot seek in the file");
        }
        fresh_ = false;
        const Status st = pass(r, video, sound);
        if (st == Status::Ok && r.overshot) {
            // Backoff goes 2 s, 8 s, 32 s and so on, each four times the last; it stops growing
            // once seekTarget reaches 0.
            backoff = backoff == 0 ? 2 * kTicksPerSecond : backoff * 4;
            continue;
        }
        return st;
    }
}

// Reads packets until every wanted stream is done or the data ends, feeds them to their decoders,
// and then checks the end against the stated lengths.
Status FfReader::pass(Run& r, const VideoSink& video, const SoundSink& sound)
{
    AVFormatContext* fmt = fmt_.get();
    AVPacket* pkt = packet_.get();
    bool eof = false;
    while (!eof) {
        if (abort_.load())
            return Status::Aborted;
        // Stops early once all wanted streams have passed the range, without reading the rest of
        // the file.
        if ((!r.wantV || r.videoDone) && (!r.wantA || r.audioDone))
            break;
        const int err = av_read_frame(fmt, pkt);
        if (err == AVERROR(EAGAIN))
            continue;
        if (err == AVERROR_EOF) {
            eof = true;
        } else if (err < 0) {
            // An error at the end of the input with no I/O error counts as an ordinary end of
            // data.
            if (fmt->pb && avio_feof(fmt->pb) && !fmt->pb->error) {
                eof = true;
            } else {
                return fail(Status::DecodeFailed, "read error: " + errorText(err));
            }
        }
        Status st = Status::Ok;
        if (!eof) {
            if (r.wantV && !r.videoDone && pkt->stream_index == vIdx_)
                st = decodePacket(r, vDec_.get(), pkt, true, video, sound);
            else if (r.wantA && !r.audioDone && pkt->stream_index == aIdx_)
                st = decodePacket(r, aDec_.get(), pkt, false, video, sound);
            // Packets of other streams are also unreferenced here, so the packet is empty for the
            // next read.
            av_packet_unref(pkt);
        } else {
            // Drain the decoders.
            if (r.wantV && !r.videoDone && !r.overshot)
                st = decodePacket(r, vDec_.get(), nullptr, true, video, sound);
            if (st == Status::Ok && r.wantA && !r.audioDone && !r.overshot)
                st = decodePacket(r, aDec_.get(), nullptr, false, video, sound);
        }
        if (st != Status::Ok)
            return st;
        // The caller seeks further back and runs a new pass.
        if (r.overshot)
            return Status::Ok;
    }
    if (eof && fmt->pb && fmt->pb->error < 0 && fmt->pb->error != AVERROR_EOF)
        return fail(Status::DecodeFailed, "read error: " + errorText(fmt->pb->error));
    if (eof && cutOff_)
        return fail(Status::DecodeFailed, "the file is cut off");
    if (eof) {
        // A stream that ends well before the length its header states, inside
        // the range, has been cut off.
        if (r.wantV && vEnd_ != kNoTime) {
            // Without any picture, reached is start, so a stated end beyond start plus the slack
            // makes the call fail.
            const int64_t reached = r.sawVideo ? r.lastVideoSeen + frameTicks_ : r.start;
            if (std::min(r.end, vEnd_) > reached + kEndSlack)
                return fail(Status::DecodeFailed, "the file ends before its stated length");
        }
        if (r.wantA && aEnd_ != kNoTime) {
            const int64_t reached = r.sawAudio ? r.inExpected : r.start;
            if (std::min(r.end, aEnd_) > reached + kEndSlack)
                return fail(Status::DecodeFailed, "the file ends before its stated length");
        }
    }
    // Reached on a normal end of data and also when every wanted stream is done early.
    return finishSound(r, sound);
}

// Sends one packet, or a null packet to drain, then takes every frame the decoder has ready and
// routes it to the picture or sound handler.
Status FfReader::decodePacket(Run& r, AVCodecContext* dec, const AVPacket* pkt, bool isVideo, const VideoSink& video,
                              const SoundSink& sound)
{
    int err = avcodec_send_packet(dec, pkt);
    if (err == AVERROR_INVALIDDATA) {
        // An odd damaged packet is passed over, as players do; a run of them
        // means the stream is broken.
        if (++r.badPackets > kMaxBadPackets)
            return fail(Status::DecodeFailed, "the stream cannot be decoded");
        return Status::Ok;
    }
    if (err < 0 && err != AVERROR_EOF && err != AVERROR(EAGAIN))
        return fail(Status::DecodeFailed, "decoding failed: " + errorText(err));
    // Only a real packet resets the count; draining proves nothing about the data.
    if (pkt)
        r.badPackets = 0;
    AVFrame* f = avFrame_.get();
    for (;;) {
        err = avcodec_receive_frame(dec, f);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return Status::Ok;
        // A bad frame counts toward the same limit as a bad packet, and the loop then asks for the
        // next frame.
        if (err == AVERROR_INVALIDDATA) {
            if (++r.badPackets > kMaxBadPackets)
                return fail(Status::DecodeFailed, "the stream cannot be decoded");
            continue;
        }
        if (err < 0)
            return fail(Status::DecodeFailed, "decoding failed: " + errorText(err));
        const Status st = isVideo ? onVideoFrame(r, f, video, sound) : onAudioFrame(r, f, sound);
        // The shared frame is emptied before the next receive, whatever the handler did with it.
        av_frame_unref(f);
        // Once a stream is done or the seek overshot, frames still buffered in the decoder are
        // left unread.
        if (st != Status::Ok || r.overshot || (isVideo ? r.videoDone : r.audioDone))
            return st;
    }
}

// Gives each picture a time, drops those before start, ends video at the first one after end, and
// hands the rest to a sink.
Status FfReader::onVideoFrame(Run& r, AVFrame* f, const VideoSink& video, const SoundSink& sound)
{
    int64_t t = signedTicks(f->best_effort_timestamp, vOrigin_, vTb_);
    if (t == kNoTime)
        t = r.lastVideoSeen == kNoTime ? r.seekTarget : r.lastVideoSeen + frameTicks_;
    t = std::clamp<int64_t>(t, 0, kMaxTicks);
    const bool first = !r.sawVideo;
    r.sawVideo = true;
    r.lastVideoSeen = t;
    // Only the first frame after a real seek can show an overshoot, and only while nothing has
    // gone to a sink; a 1 ms tolerance absorbs rounding.
    if (first && r.seekTarget > 0 && t > r.start + kTicksPerMs && !r.delivered) {
        r.overshot = true;
        return Status::Ok;
    }
    // Frames before start are decoded but not delivered, because later frames may be built from
    // them.
    if (t < r.start)
        return Status::Ok;
    if (t > r.end) {
        r.videoDone = true;
        return releaseHeld(r, sound);
    }
    // Set only during copyPictures, where pictureRoom_ and pictureSink_ are set as well.
    if (pool_) {
        // Straight into a bitmap that the sink may keep, once it has room.
        if (*pictureRoom_ && !(*pictureRoom_)())
            return Status::Aborted;
        Bitmap32 b = pool_->take(f->width, f->height);
        if (!pictures_.convert(f, b)) {
            // Every bitmap taken from the pool goes back to it, on failure too.
            pool_->give(std::move(b));
            return fail(Status::DecodeFailed, "a picture could not be converted");
        }
        // Held sound goes out before the picture; it was only waiting for that picture.
        Status st = releaseHeld(r, sound);
        if (st == Status::Ok && abort_.load())
            st = Status::Aborted;
        if (st == Status::Ok) {
            r.delivered = true;
            r.lastVideoDelivered = t;
            // A nonzero return from a sink means stop, and it is reported as Aborted.
            if ((*pictureSink_)(t, b) != 0)
                st = Status::Aborted;
        }
        pool_->give(std::move(b));
        return st;
    }
    if (!pictures_.convert(f, frame_))
        return fail(Status::DecodeFailed, "a picture could not be converted");
    Status st = releaseHeld(r, sound);
    if (st != Status::Ok)
        return st;
    if (abort_.load())
        return Status::Aborted;
    r.delivered = true;
    r.lastVideoDelivered = t;
    if (video(t, frame_) != 0)
        return Status::Aborted;
    return Status::Ok;
}

// Routes pictures to the pool and the picture sink by setting the three members for the length of
// one copy call, and clears them afterwards.
Status FfReader::copyPictures(int64_t start, int64_t end, PicturePool& pool, const PictureSink& video,
                              const SoundSink& sound, const PictureRoom& room)
{
    if (!video)
        return copy(start, end, nullptr, sound);
    pool_ = &pool;
    pictureSink_ = &video;
    pictureRoom_ = &room;
    // Stands for "pictures wanted"; onVideoFrame hands them to the picture sink.
    const VideoSink wanted = [](int64_t, const Bitmap32&) { return 0; };
    const Status st = copy(start, end, wanted, sound);
    pool_ = nullptr;
    pictureSink_ = nullptr;
    pictureRoom_ = nullptr;
    return st;
}

// Places each decoded sound frame on the output sample line, fills gaps with silence, resamples,
// and hands the result to emitPcm.
Status FfReader::onAudioFrame(Run& r, AVFrame* f, const SoundSink& sound)
{
    if (f->nb_samples <= 0 || f->sample_rate <= 0)
        return Status::Ok;
    int64_t t = signedTicks(f->best_effort_timestamp, aOrigin_, aTb_);
    // A missing timestamp continues where the last frame ended; for the first frame it takes the
    // seek target, or the stream's start if that is later.
    if (t == kNoTime)
        t = r.sawAudio ? r.inExpected : std::max(r.seekTarget, audioStreamStart_);
    if (!r.sawAudio) {
        r.sawAudio = true;
        // In a file with pictures, only pictures decide an overshoot. Sound can decide it only
        // when it alone is wanted and its stream began before start.
        if (!r.wantV && r.seekTarget > 0 && t > r.start + kTicksPerMs && !r.delivered &&
            audioStreamStart_ < r.start) {
            r.overshot = true;
            return Status::Ok;
        }
        // Sound of a stream that had begun before start starts at start
        // (silence up to the first decoded sound); a stream that begins later
        // keeps its own time.
        r.outPos = std::max(r.startSample, sampleOfTicks(audioStreamStart_));
        r.inExpected = ticksOfSample(r.outPos);
        if (t < r.inExpected)
            r.outPos = sampleOfTicks(t);
    }
    // Example: with inExpected at 2 s and a frame at 2.3 s, 13230 silent sample frames go out
    // first. A jump over 5 s is not filled; the output goes on without a pause.
    if (t > r.inExpected + kSoundGapTicks && t - r.inExpected <= kMaxSoundGap) {
        const Status st = emitSilence(r, r.outPos + sampleOfTicks(t - r.inExpected), sound);
        if (st != Status::Ok || r.audioDone)
            return st;
    }
    // av_rescale rounds to nearest, from the frame's own sample rate before resampling.
    r.inExpected = t + av_rescale(f->nb_samples, kTicksPerSecond, f->sample_rate);

    SwrContext* swr = resampler_.fit(f);
    if (!swr)
        return fail(Status::DecodeFailed, "the sound format cannot be converted");
    const int outMax = swr_get_out_samples(swr, f->nb_samples);
    if (outMax < 0)
        return fail(Status::DecodeFailed, "the sound cannot be converted");
    // One spare sample frame beyond the resampler's own bound.
    pcm_.resize(size_t(outMax) * kBytesPerSampleFrame + kBytesPerSampleFrame);
    uint8_t* out[1] = {pcm_.data()};
    const int n = swr_convert(swr, out, outMax, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n < 0)
        return fail(Status::DecodeFailed, "the sound cannot be converted");
    return emitPcm(r, pcm_.data(), n, sound);
}

// Moves outPos on by the samples and sends only the part inside [startSample, endSample). Example:
// outPos 88000, 1024 samples, startSample 88200 delivers the last 824 from byte offset 200 frames
// in.
Status FfReader::emitPcm(Run& r, const uint8_t* pcm, int64_t samples, const SoundSink& sound)
{
    int64_t from = r.outPos;
    int64_t to = r.outPos + samples;
    r.outPos = to;
    const int64_t a = std::max(from, r.startSample);
    const int64_t b = std::min(to, r.endSample);
    // Reaching endSample finishes the sound, even when this call delivers nothing.
    if (to >= r.endSample)
        r.audioDone = true;
    if (b <= a)
        return Status::Ok;
    return deliverSound(r, ticksOfSample(a), pcm + (a - from) * kBytesPerSampleFrame, (b - a) * kBytesPerSampleFrame,
                        sound);
}

// Moves outPos to `to`, emitting zeros in 0.1 s chunks. emitPcm stops the loop once endSample is
// reached, and outPos is then set to `to` anyway.
Status FfReader::emitSilence(Run& r, int64_t to, const SoundSink& sound)
{
    static const std::vector<uint8_t> zeros(size_t(kSilenceChunk) * kBytesPerSampleFrame, 0);
    // Only the part inside the range is ever made.
    if (r.outPos < r.startSample)
        r.outPos = std::min(r.startSample, to);
    while (r.outPos < to && !r.audioDone) {
        const int64_t n = std::min(kSilenceChunk, to - r.outPos);
        const Status st = emitPcm(r, zeros.data(), n, sound);
        if (st != Status::Ok)
            return st;
    }
    if (r.outPos < to)
        r.outPos = to;
    return Status::Ok;
}

Status FfReader::deliverSound(Run& r, int64_t time, const uint8_t* pcm, int64_t bytes, const SoundSink& sound)
{
    // Over the limit, the chunk is not held; the held sound goes out first and this chunk follows,
    // so order is kept.
    if (r.holding && r.heldBytes + bytes <= kMaxHeldBytes) {
        r.held.emplace_back(time, std::vector<uint8_t>(pcm, pcm + bytes));
        r.heldBytes += bytes;
        return Status::Ok;
    }
    Status st = releaseHeld(r, sound);
    if (st != Status::Ok)
        return st;
    if (abort_.load())
        return Status::Aborted;
    r.delivered = true;
    if (sound(time, pcm, int32_t(bytes)) != 0)
        return Status::Aborted;
    return Status::Ok;
}

// Sends the held sound in order and turns holding off, so every later chunk goes straight to the
// sink.
Status FfReader::releaseHeld(Run& r, const SoundSink& sound)
{
    if (!r.holding)
        return Status::Ok;
    r.holding = false;
    // Moved out before delivery, so the Run holds nothing further whichever way the loop ends.
    auto held = std::move(r.held);
    r.held.clear();
    r.heldBytes = 0;
    for (auto& [time, bytes] : held) {
        if (abort_.load())
            return Status::Aborted;
        r.delivered = true;
        if (sound(time, bytes.data(), int32_t(bytes.size())) != 0)
            return Status::Aborted;
    }
    return Status::Ok;
}

// Ends a pass's sound: flushes the resampler, pads with silence to just past the last picture, and
// sends any sound still held.
Status FfReader::finishSound(Run& r, const SoundSink& sound)
{
    if (!r.wantA)
        return Status::Ok;
    // What the resampler still holds.
    if (SwrContext* swr = resampler_.get(); swr && !r.audioDone && r.sawAudio) {
        const int outMax = swr_get_out_samples(swr, 0);
        if (outMax > 0) {
            pcm_.resize(size_t(outMax) * kBytesPerSampleFrame + kBytesPerSampleFrame);
            uint8_t* out[1] = {pcm_.data()};
            // Null input asks the resampler for the samples it still buffers.
            const int n = swr_convert(swr, out, outMax, nullptr, 0);
            if (n > 0) {
                const Status st = emitPcm(r, pcm_.data(), n, sound);
                if (st != Status::Ok)
                    return st;
            }
        }
    }
    // Sound that stops before the pictures do is carried on as silence to
    // just past the last picture, so that the last picture is not lost.
    if (!r.audioDone && r.lastVideoDelivered != kNoTime) {
        // Without any decoded sound, the silence starts where the sound stream would have begun
        // within the range.
        if (!r.sawAudio)
            r.outPos = std::max(r.startSample, sampleOfTicks(audioStreamStart_));
        // Example: last picture at 9.96 s with a 40 ms frame duration pads to the sample at 10 s,
        // but never past endSample.
        const int64_t padTo = std::min(r.endSample, sampleOfTicksCeil(r.lastVideoDelivered + frameTicks_));
        if (r.outPos < padTo) {
            const Status st = emitSilence(r, padTo, sound);
            if (st != Status::Ok)
                return st;
        }
    }
    // Also sends held sound when no picture was ever delivered.
    return releaseHeld(r, sound);
}

}  // namespace

// Returns null when open fails; error then holds the reason that open gave, if any.
std::unique_ptr<Reader> openReader(const std::string& path, std::string* error)
{
    initOnce();
    auto reader = std::make_unique<FfReader>();
    if (!reader->open(path, error))
        return nullptr;
    return reader;
}

}  // namespace zib::av::ff
