// The playback on FFmpeg: a decode thread fills a short queue of pictures and
// sound; the owning thread shows the pictures in step with the clock.
#include "av/ff_convert.h"
#include "av/ff_internal.h"
#include "av/ff_streams.h"
#include "av/media_open.h"
#include "av/seek_lead_in.h"
#include "av/playback.h"
#include "av/playback_sound.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zib::av {

// ---- clocks -----------------------------------------------------------------

int64_t SystemClock::now() const
{
    if (!running_)
        return base_;
    const auto dt = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - since_).count();
    return base_ + dt / 100;
}

void SystemClock::start()
{
    if (running_)
        return;
    since_ = Steady::now();
    running_ = true;
}

void SystemClock::stop()
{
    base_ = now();
    running_ = false;
}

void SystemClock::set(int64_t time)
{
    base_ = time;
    since_ = Steady::now();
}

// ---- the factory the windows use ----------------------------------------------

namespace {
std::unique_ptr<Playback> makeDefault() { return createPlayback(); }
std::atomic<PlaybackFactory> gFactory{&makeDefault};
}  // namespace

PlaybackFactory setPlaybackFactory(PlaybackFactory factory)
{
    return gFactory.exchange(factory ? factory : &makeDefault);
}

std::unique_ptr<Playback> makePlayback() { return gFactory.load()(); }

namespace {

using namespace ff;

constexpr int kOpenPacketBudget = 3000;  // packets read at open for a first picture
constexpr int kMaxBadPackets = 30;        // undecodable packets in a row before the stream counts as ended
constexpr int64_t kSoundQueueBytes = kBytesPerSecond;  // one second decoded ahead
constexpr int64_t kSoundResync = 80 * kTicksPerMs;     // sound further off the clock than this jumps
constexpr int64_t kSkipAhead = 500 * kTicksPerMs;      // an exact seek skips unused pictures this far before its target

// Sample frame index of a media time (rounded to nearest) and back.
int64_t sampleOf(int64_t t)
{
    return int64_t((static_cast<__int128>(t) * kSampleRate + kTicksPerSecond / 2) / kTicksPerSecond);
}
int64_t timeOfSample(int64_t s) { return int64_t(static_cast<__int128>(s) * kTicksPerSecond / kSampleRate); }

struct QueuedFrame {
    uint64_t serial = 0;
    int64_t time = 0;
    Bitmap32 picture;
};

struct QueuedSound {
    uint64_t serial = 0;
    int64_t first = 0;  // sample frame index of pcm's first sample frame
    std::vector<uint8_t> pcm;
    int64_t samples() const { return int64_t(pcm.size()) / kBytesPerSampleFrame; }
};

// What the decoder knows about one seek.
struct Run {
    uint64_t serial = 0;
    int64_t target = 0;
    SeekMode mode = SeekMode::Exact;
    int64_t seekTarget = 0;  // where the demuxer was placed
    int64_t backoff = 0;
    bool sawVideo = false;
    bool deliveredVideo = false;
    bool overshot = false;
    int64_t lastVideoSeen = kNoTime;
    int64_t lastVideoDelivered = kNoTime;
    FramePtr lastDropped;  // the newest frame before an exact target, for a target past the last frame
    int64_t lastDroppedTime = kNoTime;
    bool sawAudio = false;
    int64_t audioNext = kNoTime;  // sample frame where the next sound goes
    int64_t audioEnd = kNoTime;   // media time where the sound decoded so far ends
    int badPackets = 0;
    bool eof = false;
    // A key frame seek that decodes up to the time and shows the last key
    // frame before it (files whose timestamps settle only after a seek).
    bool keyByDecode = false;
    FramePtr lastKey;
    int64_t lastKeyTime = kNoTime;
    // The picture decoder of the run: the catch-up decoder on the way to a
    // target, until the playing decoder takes over at a key frame after it.
    AVCodecContext* video = nullptr;
    bool handover = false;  // both decoders are fed until the playing one has a picture
};

class FfPlayback final : public Playback, private DecodedStreams {
public:
    FfPlayback(const PlaybackOptions& options, QObject* parent);
    ~FfPlayback() override;

    bool open(const std::string& path, std::string* error) override;
    void close() override;
    const std::string& path() const override { return path_; }
    State state() const override { return state_; }
    void play() override;
    void pause() override;
    void seek(int64_t time, SeekMode mode) override;
    int64_t position() const override;
    // A file whose length could not be found is as long as what was read.
    int64_t duration() const override { return duration_ > 0 ? duration_ : readEnd_.load(); }
    bool hasVideo() const override { return vIdx_ >= 0; }
    bool hasAudio() const override { return aIdx_ >= 0; }
    int width() const override { return vDec_ ? vDec_->width : 0; }
    int height() const override { return vDec_ ? vDec_->height : 0; }
    const Bitmap32& frame() const override { return current_; }
    int64_t frameTime() const override { return currentTime_; }
    void pump() override;
    bool waitForFrame(int timeoutMs) override;
    int64_t pullSound(uint8_t* out, int64_t bytes) override;

private:
    // ---- decode thread side (and open, before the thread runs) ----
    bool openStreams(std::string* error);
    void threadMain();
    bool demuxSeek(int64_t ticks);
    void beginRun(uint64_t serial, int64_t target, SeekMode mode);
    // Reads and decodes one packet (or drains at the end).
    void step();
    void decodePacket(AVCodecContext* dec, const AVPacket* pkt, bool video);
    void videoPacket(const AVPacket* pkt);
    int64_t pictureTime(const AVFrame* f) const;
    void onVideoFrame(AVFrame* f);
    void takeOver(AVFrame* f);
    void onAudioFrame(AVFrame* f);
    void deliverVideo(const AVFrame* f, int64_t t);
    void finishRun();
    void noteReadEnd(int64_t t);
    bool wantSound() const { return aIdx_ >= 0 && (soundOn_ || probing_); }
    bool wantVideo() const { return vIdx_ >= 0; }
    bool roomLocked() const;
    bool refillDueLocked() const;

    // ---- owner side ----
    void stopThread();
    void showLocked(QueuedFrame& f);
    void schedule();
    bool settledLocked() const;
    int64_t endTimeLocked() const;
    void postWake();
    void wakeDecoderLocked();

    PlaybackOptions::Sound soundMode_;
    bool soundOn_ = false;  // the sound stream is decoded (pulled by the device or by the caller)
    bool probing_ = false;  // open is decoding the first picture or sound
    std::shared_ptr<PlaybackClock> clock_;
    int queueLimit_;
    std::string path_;
    State state_ = State::Closed;

    // FFmpeg state, with the streams of DecodedStreams: the decode thread's
    // alone while it runs.

    // How far before a target seeks start (seek_lead_in.h).
    int64_t leadIn_ = 0;
    PictureConverter pictures_;
    SoundConverter resampler_;
    FramePtr avFrame_;
    FramePtr drained_;  // pictures of the catch-up decoder at a hand-over
    PacketPtr packet_;
    Run run_;

    // Shared between the threads, under mu_.
    mutable std::mutex mu_;
    std::condition_variable decoderCv_;  // the decoder waits for room or a command
    std::condition_variable ownerCv_;    // waitForFrame waits for the decoder
    std::thread thread_;
    bool quit_ = false;
    uint64_t serial_ = 0;                // the newest seek
    bool commandPending_ = false;
    bool decoderIdle_ = false;           // the decoder waits for room
    int64_t commandTarget_ = 0;
    SeekMode commandMode_ = SeekMode::Exact;
    std::deque<QueuedFrame> frames_;
    std::vector<Bitmap32> pool_;
    std::deque<QueuedSound> sounds_;
    int64_t soundBytes_ = 0;
    uint64_t eofSerial_ = 0;             // serial whose run reached the end
    bool eof_ = false;
    int64_t eofEnd_ = 0;                 // media time where that run's pictures and sound end
    int64_t lastQueuedTime_ = kNoTime;   // newest picture queued for serial_
    int64_t soundPos_ = 0;               // sample frame the sound output is at
    std::atomic<bool> wakePosted_{false};
    std::atomic<int64_t> readEnd_{0};    // the furthest end of a picture (of sound without pictures) decoded

    // Owner side only.
    bool awaitingFirst_ = false;
    int64_t seekTarget_ = 0;
    Bitmap32 current_;
    int64_t currentTime_ = kNoTime;
    QTimer timer_;
    std::unique_ptr<SoundOutput> sound_;
};

FfPlayback::FfPlayback(const PlaybackOptions& options, QObject* parent)
    : Playback(parent),
      soundMode_(options.sound),
      clock_(options.clock ? options.clock : std::make_shared<SystemClock>()),
      queueLimit_(std::clamp(options.queuedFrames, 2, 64))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { pump(); });
}

FfPlayback::~FfPlayback() { close(); }

// ---- open and close ---------------------------------------------------------------

bool FfPlayback::open(const std::string& path, std::string* error)
{
    close();
    initOnce();
    std::string why;
    fmt_ = openMediaFile(path, &why);
    bool ok = fmt_ && openStreams(&why);
    if (ok && aIdx_ >= 0) {
        if (soundMode_ == PlaybackOptions::Sound::Auto)
            sound_ = SoundOutput::openDefault([this](uint8_t* out, int64_t n) { return pullSound(out, n); });
        soundOn_ = soundMode_ == PlaybackOptions::Sound::Pulled || sound_ != nullptr;
    }
    if (ok) {
        // The first picture (the first sound of a file without pictures)
        // must decode, or the file counts as one that cannot be played.
        probing_ = true;
        {
            std::lock_guard lk(mu_);
            serial_ = 1;
        }
        beginRun(1, 0, SeekMode::Exact);
        int packets = 0;
        for (;;) {
            {
                std::lock_guard lk(mu_);
                if (!frames_.empty() || (!wantVideo() && !sounds_.empty()))
                    break;
            }
            if (run_.eof || ++packets > kOpenPacketBudget) {
                ok = false;
                why = "nothing in " + path + " can be decoded";
                break;
            }
            step();
        }
        probing_ = false;
    }
    if (!ok) {
        if (error)
            *error = why.empty() ? "cannot open " + path : why;
        close();
        return false;
    }
    if (aIdx_ >= 0 && !soundOn_) {
        // Nobody listens: the sound stream is no longer read.
        fmt_->streams[aIdx_]->discard = AVDISCARD_ALL;
        std::lock_guard lk(mu_);
        sounds_.clear();
        soundBytes_ = 0;
    }
    if (!wantVideo() && !wantSound()) {
        // Nothing to decode ahead: the clock alone plays the file.
        run_.eof = true;
    }

    path_ = path;
    state_ = State::Paused;
    awaitingFirst_ = wantVideo() || wantSound();
    seekTarget_ = 0;
    soundPos_ = 0;
    clock_->stop();
    clock_->set(0);
    quit_ = false;
    thread_ = std::thread([this] { threadMain(); });
    pump();  // shows the first picture
    return true;
}

bool FfPlayback::openStreams(std::string* error)
{
    if (!DecodedStreams::openStreams(DecoderUse::Playback)) {
        if (error)
            *error = "no audio or video that can be decoded";
        return false;
    }
    leadIn_ = seekLeadIn(fmt_.get());
    avFrame_.reset(av_frame_alloc());
    drained_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!avFrame_ || !drained_ || !packet_) {
        if (error)
            *error = "out of memory";
        return false;
    }
    return true;
}

void FfPlayback::stopThread()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lk(mu_);
        quit_ = true;
    }
    decoderCv_.notify_all();
    thread_.join();
}

void FfPlayback::close()
{
    timer_.stop();
    sound_.reset();
    stopThread();
    std::lock_guard lk(mu_);
    frames_.clear();
    pool_.clear();
    sounds_.clear();
    soundBytes_ = 0;
    run_ = Run();
    eof_ = false;
    eofSerial_ = 0;
    lastQueuedTime_ = kNoTime;
    readEnd_.store(0);
    commandPending_ = false;
    pictures_.reset();
    resampler_.reset();
    closeStreams();
    leadIn_ = 0;
    soundOn_ = false;
    probing_ = false;
    serial_ = 0;
    path_.clear();
    state_ = State::Closed;
    awaitingFirst_ = false;
    current_ = Bitmap32();
    currentTime_ = kNoTime;
    clock_->stop();
    clock_->set(0);
}

// ---- decode thread -------------------------------------------------------------------

bool FfPlayback::roomLocked() const
{
    const bool videoRoom = int(frames_.size()) < queueLimit_;
    if (!wantVideo())
        return soundBytes_ < kSoundQueueBytes;
    // Sound never blocks the way to the next picture when no picture waits.
    return videoRoom && (soundBytes_ < kSoundQueueBytes || frames_.empty());
}

bool FfPlayback::refillDueLocked() const
{
    // A decoder that ran out of room goes on when half the picture queue (or
    // of the sound queue) is free: it then decodes a few packets in one go
    // instead of waking for every picture shown and every sound pulled.
    if (!wantVideo())
        return soundBytes_ <= kSoundQueueBytes / 2;
    return roomLocked() && int(frames_.size()) <= queueLimit_ / 2;
}

void FfPlayback::threadMain()
{
    std::unique_lock lk(mu_);
    for (;;) {
        if (!quit_ && !commandPending_ && (run_.eof || !roomLocked())) {
            decoderIdle_ = true;
            decoderCv_.wait(lk, [&] { return quit_ || commandPending_ || (!run_.eof && refillDueLocked()); });
            decoderIdle_ = false;
        }
        if (quit_)
            return;
        if (commandPending_) {
            commandPending_ = false;
            const uint64_t serial = serial_;
            const int64_t target = commandTarget_;
            const SeekMode mode = commandMode_;
            lk.unlock();
            beginRun(serial, target, mode);
            lk.lock();
            continue;
        }
        lk.unlock();
        step();
        lk.lock();
    }
}

bool FfPlayback::demuxSeek(int64_t ticks)
{
    const bool ok = seekStreams(ticks);
    resampler_.reset();
    return ok;
}

void FfPlayback::beginRun(uint64_t serial, int64_t target, SeekMode mode)
{
    const int64_t backoff = run_.serial == serial ? run_.backoff : 0;
    run_ = Run();
    run_.serial = serial;
    run_.target = target;
    run_.mode = mode;
    run_.backoff = backoff;
    run_.seekTarget = std::max<int64_t>(0, target - backoff);
    if (leadIn_ > 0 && target > 0 && wantVideo()) {
        run_.seekTarget = std::max<int64_t>(0, target - leadIn_ - backoff);
        run_.keyByDecode = mode == SeekMode::KeyFrame;
    }
    // Pictures up to the target are decoded with every processor, so that
    // a busy machine still gets there quickly; playing goes on with one
    // thread from the first key frame after it.
    run_.video = vDec_.get();
    if (wantVideo() && target > 0 && (mode == SeekMode::Exact || run_.keyByDecode))
        if (AVCodecContext* fast = catchUpDecoder())
            run_.video = fast;
    if (!demuxSeek(run_.seekTarget) && run_.seekTarget > 0) {
        run_.seekTarget = 0;
        demuxSeek(0);
    }
    if (!wantVideo() && !wantSound())
        run_.eof = true;  // nothing to decode: the clock alone plays the file
    std::lock_guard lk(mu_);
    if (serial == serial_) {
        lastQueuedTime_ = kNoTime;
        eof_ = false;
    }
}

void FfPlayback::step()
{
    if (run_.eof)
        return;
    AVFormatContext* fmt = fmt_.get();
    AVPacket* pkt = packet_.get();
    const int err = av_read_frame(fmt, pkt);
    if (err == AVERROR(EAGAIN))
        return;
    if (err < 0) {
        // The end (or a read error, which ends the file here): drain.
        if (wantVideo())
            decodePacket(run_.video, nullptr, true);
        if (wantSound() && !run_.overshot)
            decodePacket(aDec_.get(), nullptr, false);
        if (!run_.overshot)
            finishRun();
    } else {
        if (pkt->stream_index == vIdx_)
            videoPacket(pkt);
        else if (pkt->stream_index == aIdx_ && wantSound())
            decodePacket(aDec_.get(), pkt, false);
        av_packet_unref(pkt);
    }
    if (run_.overshot) {
        // The demuxer landed after the target: go back further.
        run_.backoff = run_.backoff == 0 ? 2 * kTicksPerSecond : run_.backoff * 4;
        if (run_.target - run_.backoff <= 0)
            run_.backoff = run_.target;
        beginRun(run_.serial, run_.target, run_.mode);
    }
}

void FfPlayback::videoPacket(const AVPacket* pkt)
{
    AVCodecContext* playing = vDec_.get();
    if (run_.video != playing && run_.deliveredVideo && (pkt->flags & AV_PKT_FLAG_KEY))
        run_.handover = true;
    decodePacket(run_.video, pkt, true);
    // The playing decoder starts at the key frame; until its first picture
    // the catch-up decoder's pictures are still shown (see takeOver).
    if (run_.handover && !run_.overshot && !run_.eof)
        decodePacket(playing, pkt, true);
}

void FfPlayback::decodePacket(AVCodecContext* dec, const AVPacket* pkt, bool video)
{
    if (video) {
        // On the way to an exact target, pictures that no other picture
        // refers to are not decoded at all (they would be dropped).
        bool skip = false;
        if (pkt && run_.mode == SeekMode::Exact && !run_.keyByDecode && pkt->pts != AV_NOPTS_VALUE &&
            run_.target <= duration_) {
            const int64_t t = streamTicks(pkt->pts, vOrigin_, vTb_.num, vTb_.den);
            skip = t != kNoTime && t + kSkipAhead < run_.target;
        }
        dec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    int err = avcodec_send_packet(dec, pkt);
    if (err < 0 && err != AVERROR_EOF && err != AVERROR(EAGAIN)) {
        if (++run_.badPackets > kMaxBadPackets)
            finishRun();
        return;
    }
    if (pkt)
        run_.badPackets = 0;
    AVFrame* f = avFrame_.get();
    for (;;) {
        err = avcodec_receive_frame(dec, f);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return;
        if (err < 0) {
            if (++run_.badPackets > kMaxBadPackets) {
                finishRun();
                return;
            }
            continue;
        }
        if (!video)
            onAudioFrame(f);
        else if (dec == run_.video)
            onVideoFrame(f);
        else
            takeOver(f);
        av_frame_unref(f);
        if (run_.overshot || run_.eof)
            return;
    }
}

int64_t FfPlayback::pictureTime(const AVFrame* f) const
{
    int64_t t = streamTicks(f->best_effort_timestamp, vOrigin_, vTb_.num, vTb_.den);
    if (t == kNoTime)
        t = run_.lastVideoSeen == kNoTime ? run_.seekTarget : run_.lastVideoSeen + frameTicks_;
    return std::clamp<int64_t>(t, 0, kMaxTicks);
}

void FfPlayback::takeOver(AVFrame* f)
{
    // A picture of the playing decoder during a hand-over.  One already
    // shown from the catch-up decoder is dropped; the first newer one ends
    // the hand-over: the catch-up decoder's pictures before it are shown,
    // the rest of its work is thrown away, and the playing decoder goes on
    // alone.
    const int64_t t = pictureTime(f);
    if (run_.lastVideoDelivered != kNoTime && t <= run_.lastVideoDelivered)
        return;
    AVCodecContext* fast = run_.video;
    AVFrame* g = drained_.get();
    if (avcodec_send_packet(fast, nullptr) >= 0) {
        while (avcodec_receive_frame(fast, g) == 0) {
            if (pictureTime(g) < t)
                onVideoFrame(g);
            av_frame_unref(g);
        }
    }
    avcodec_flush_buffers(fast);
    run_.video = vDec_.get();
    run_.handover = false;
    onVideoFrame(f);
}

void FfPlayback::onVideoFrame(AVFrame* f)
{
    const int64_t t = pictureTime(f);
    const bool first = !run_.sawVideo;
    run_.sawVideo = true;
    run_.lastVideoSeen = t;
    if (first && run_.seekTarget > 0 && t > run_.target + kTicksPerMs && !run_.deliveredVideo) {
        run_.overshot = true;
        return;
    }
    if (run_.keyByDecode) {
        if (t < run_.target || (t == run_.target && !f->key_frame)) {
            if (f->key_frame) {
                if (!run_.lastKey)
                    run_.lastKey.reset(av_frame_alloc());
                if (run_.lastKey) {
                    av_frame_unref(run_.lastKey.get());
                    if (av_frame_ref(run_.lastKey.get(), f) == 0)
                        run_.lastKeyTime = t;
                }
            }
            if (t < run_.target)
                return;
        }
        // The target is reached: its key frame first, then on from here.
        run_.keyByDecode = false;
        if (run_.lastKey && run_.lastKeyTime != kNoTime && !(t == run_.target && f->key_frame)) {
            FramePtr key = std::move(run_.lastKey);
            deliverVideo(key.get(), run_.lastKeyTime);
        }
    }
    if (run_.mode == SeekMode::Exact && t < run_.target) {
        // Kept in case the target lies beyond the last frame.
        if (!run_.lastDropped)
            run_.lastDropped.reset(av_frame_alloc());
        if (run_.lastDropped) {
            av_frame_unref(run_.lastDropped.get());
            if (av_frame_ref(run_.lastDropped.get(), f) == 0)
                run_.lastDroppedTime = t;
        }
        return;
    }
    deliverVideo(f, t);
}

void FfPlayback::deliverVideo(const AVFrame* f, int64_t t)
{
    Bitmap32 picture;
    {
        std::lock_guard lk(mu_);
        if (!pool_.empty()) {
            picture = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    if (!pictures_.convert(f, picture))
        return;
    run_.deliveredVideo = true;
    run_.lastVideoDelivered = t;
    run_.lastDropped.reset();
    noteReadEnd(std::min(t + frameTicks_, kMaxTicks));
    bool wake = false;
    {
        std::lock_guard lk(mu_);
        if (run_.serial != serial_)
            return;  // a newer seek came meanwhile
        wake = frames_.empty();
        frames_.push_back(QueuedFrame{run_.serial, t, std::move(picture)});
        lastQueuedTime_ = t;
    }
    ownerCv_.notify_all();
    if (wake)
        postWake();
}

void FfPlayback::onAudioFrame(AVFrame* f)
{
    if (f->nb_samples <= 0 || f->sample_rate <= 0)
        return;
    int64_t t = streamTicks(f->best_effort_timestamp, aOrigin_, aTb_.num, aTb_.den);
    if (t == kNoTime)
        t = run_.audioEnd != kNoTime ? run_.audioEnd : run_.seekTarget;
    if (!run_.sawAudio && !wantVideo() && run_.seekTarget > 0 && t > run_.target + kTicksPerMs) {
        run_.overshot = true;
        return;
    }
    run_.sawAudio = true;
    const int64_t length = av_rescale(f->nb_samples, kTicksPerSecond, f->sample_rate);
    // Sound that lies wholly before an exact target is of no use.
    if (run_.mode == SeekMode::Exact && t + length <= run_.target) {
        run_.audioEnd = t + length;
        return;
    }
    bool renewed = false;
    SwrContext* swr = resampler_.fit(f, &renewed);
    if (!swr)
        return;
    if (renewed)
        run_.audioNext = kNoTime;
    const int outMax = swr_get_out_samples(swr, f->nb_samples);
    if (outMax <= 0)
        return;
    QueuedSound chunk;
    chunk.serial = run_.serial;
    chunk.pcm.resize(size_t(outMax) * kBytesPerSampleFrame);
    uint8_t* out[1] = {chunk.pcm.data()};
    const int n = swr_convert(swr, out, outMax, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n <= 0)
        return;
    chunk.pcm.resize(size_t(n) * kBytesPerSampleFrame);
    // Back to back with the sound before, unless the stream jumps.
    const int64_t at = sampleOf(t);
    if (run_.audioNext == kNoTime || std::abs(at - run_.audioNext) > kSampleRate / 50)
        run_.audioNext = at;
    chunk.first = run_.audioNext;
    run_.audioNext += n;
    run_.audioEnd = timeOfSample(run_.audioNext);
    if (!wantVideo())
        noteReadEnd(run_.audioEnd);
    {
        std::lock_guard lk(mu_);
        if (run_.serial != serial_)
            return;
        soundBytes_ += int64_t(chunk.pcm.size());
        sounds_.push_back(std::move(chunk));
        // A file whose sound runs far ahead of its pictures: the oldest sound
        // goes rather than holding up the pictures.
        while (soundBytes_ > 2 * kSoundQueueBytes && sounds_.size() > 1) {
            soundBytes_ -= int64_t(sounds_.front().pcm.size());
            sounds_.pop_front();
        }
    }
    ownerCv_.notify_all();
    if (!wantVideo())
        postWake();
}

void FfPlayback::finishRun()
{
    if (run_.eof)
        return;
    if (run_.keyByDecode && run_.lastKey && run_.lastKeyTime != kNoTime) {
        FramePtr key = std::move(run_.lastKey);
        deliverVideo(key.get(), run_.lastKeyTime);
    }
    // An exact target beyond the last frame shows the last frame.
    if (run_.mode == SeekMode::Exact && !run_.deliveredVideo && run_.lastDropped && run_.lastDroppedTime != kNoTime) {
        FramePtr last = std::move(run_.lastDropped);
        deliverVideo(last.get(), run_.lastDroppedTime);
    }
    run_.eof = true;
    int64_t end = run_.target;
    if (run_.lastVideoDelivered != kNoTime)
        end = std::max(end, run_.lastVideoDelivered + frameTicks_);
    if (run_.audioEnd != kNoTime)
        end = std::max(end, run_.audioEnd);
    if (run_.lastVideoDelivered == kNoTime && run_.audioEnd == kNoTime)
        end = std::max(end, duration_);  // nothing decoded: the stated length
    {
        std::lock_guard lk(mu_);
        if (run_.serial == serial_) {
            eof_ = true;
            eofSerial_ = run_.serial;
            eofEnd_ = end;
        }
    }
    ownerCv_.notify_all();
    postWake();
}

void FfPlayback::noteReadEnd(int64_t t)
{
    if (duration_ > 0)
        return;
    int64_t seen = readEnd_.load();
    while (t > seen && !readEnd_.compare_exchange_weak(seen, t)) {
    }
}

// ---- owner side ----------------------------------------------------------------------

void FfPlayback::postWake()
{
    if (wakePosted_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            wakePosted_.store(false);
            pump();
        },
        Qt::QueuedConnection);
}

void FfPlayback::wakeDecoderLocked()
{
    // Only a decoder that has something to do now is woken.
    if (decoderIdle_ && !(eof_ && eofSerial_ == serial_) && refillDueLocked()) {
        decoderIdle_ = false;
        decoderCv_.notify_all();
    }
}

void FfPlayback::play()
{
    if (state_ != State::Paused)
        return;
    {
        std::lock_guard lk(mu_);
        state_ = State::Playing;
        if (!awaitingFirst_)
            clock_->start();
        soundPos_ = sampleOf(clock_->now());
    }
    if (sound_)
        sound_->resume();
    pump();
}

void FfPlayback::pause()
{
    if (state_ != State::Playing)
        return;
    {
        std::lock_guard lk(mu_);
        state_ = State::Paused;
        clock_->stop();
    }
    timer_.stop();
    if (sound_)
        sound_->suspend();
}

void FfPlayback::seek(int64_t time, SeekMode mode)
{
    if (state_ == State::Closed)
        return;
    const int64_t limit = duration_ > 0 ? duration_ : kMaxTicks;
    time = std::clamp<int64_t>(time, 0, limit);
    {
        std::lock_guard lk(mu_);
        ++serial_;
        commandPending_ = true;
        commandTarget_ = time;
        commandMode_ = mode;
        for (auto& f : frames_)
            pool_.push_back(std::move(f.picture));
        frames_.clear();
        sounds_.clear();
        soundBytes_ = 0;
        eof_ = false;
        lastQueuedTime_ = kNoTime;
        if (state_ == State::Ended)
            state_ = State::Paused;
        awaitingFirst_ = wantVideo() || wantSound();
        seekTarget_ = time;
        clock_->stop();
        clock_->set(time);
        soundPos_ = sampleOf(time);
    }
    decoderCv_.notify_all();
    timer_.stop();
}

int64_t FfPlayback::endTimeLocked() const
{
    if (!wantVideo() && !wantSound())
        return duration_;  // only the clock plays
    return eofEnd_;
}

void FfPlayback::showLocked(QueuedFrame& f)
{
    std::swap(current_, f.picture);
    currentTime_ = f.time;
    if (!f.picture.empty())
        pool_.push_back(std::move(f.picture));
}

void FfPlayback::pump()
{
    if (state_ == State::Closed)
        return;
    bool shown = false;
    bool finished = false;
    {
        std::lock_guard lk(mu_);
        while (!frames_.empty() && frames_.front().serial != serial_) {
            pool_.push_back(std::move(frames_.front().picture));
            frames_.pop_front();
        }
        const bool atEof = eof_ && eofSerial_ == serial_;
        if (awaitingFirst_) {
            if (!frames_.empty()) {
                showLocked(frames_.front());
                frames_.pop_front();
                shown = true;
                awaitingFirst_ = false;
                clock_->set(currentTime_);
            } else if (atEof || (!wantVideo() && !sounds_.empty())) {
                awaitingFirst_ = false;  // nothing to show there
            }
            if (!awaitingFirst_ && state_ == State::Playing) {
                soundPos_ = sampleOf(clock_->now());
                clock_->start();
            }
        }
        if (!awaitingFirst_ && state_ == State::Playing) {
            const int64_t now = clock_->now();
            while (!frames_.empty() && frames_.front().time <= now) {
                if (frames_.size() > 1 && frames_[1].time <= now) {
                    pool_.push_back(std::move(frames_.front().picture));  // late: dropped
                } else {
                    showLocked(frames_.front());
                    shown = true;
                }
                frames_.pop_front();
            }
            const bool clockOnly = !wantVideo() && !wantSound();
            if (((frames_.empty() && atEof) || clockOnly) && now >= endTimeLocked()) {
                state_ = State::Ended;
                clock_->stop();
                finished = true;
            }
        }
        wakeDecoderLocked();
    }
    if (shown)
        emit frameShown(currentTime_);
    if (finished) {
        if (sound_)
            sound_->suspend();
        timer_.stop();
        emit ended();
        return;
    }
    schedule();
}

void FfPlayback::schedule()
{
    if (state_ != State::Playing) {
        timer_.stop();
        return;
    }
    int ms = 5;
    {
        std::lock_guard lk(mu_);
        if (!awaitingFirst_ && !frames_.empty()) {
            const int64_t wait = frames_.front().time - clock_->now();
            ms = int(std::clamp<int64_t>(wait / kTicksPerMs, 1, 40));
        } else if (awaitingFirst_) {
            ms = 20;  // the decoder wakes us when the frame is there
        }
    }
    timer_.start(ms);
}

bool FfPlayback::settledLocked() const
{
    if (awaitingFirst_)
        return false;
    if (state_ != State::Playing)
        return true;
    const int64_t now = clock_->now();
    const bool noneDue = frames_.empty() || frames_.front().time > now;
    if (eof_ && eofSerial_ == serial_) {
        // The end was read, perhaps after the last pump: every picture due is
        // shown, and an end that is due has been announced (the pump ends the
        // playback once nothing is queued and the clock is past the end).
        return noneDue && !(frames_.empty() && now >= endTimeLocked());
    }
    if (!wantVideo())
        return true;
    // Every picture up to the clock is decoded, and none that is due waits.
    const bool decodedPast = lastQueuedTime_ != kNoTime && lastQueuedTime_ > now;
    return decodedPast && noneDue;
}

bool FfPlayback::waitForFrame(int timeoutMs)
{
    if (state_ == State::Closed)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        pump();
        std::unique_lock lk(mu_);
        if (settledLocked())
            return true;
        if (state_ == State::Closed || std::chrono::steady_clock::now() >= deadline)
            return false;
        ownerCv_.wait_until(lk, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
    }
}

int64_t FfPlayback::position() const
{
    std::lock_guard lk(mu_);
    if (state_ == State::Closed)
        return 0;
    if (state_ == State::Ended) {
        const int64_t d = duration();
        return d > 0 ? d : endTimeLocked();
    }
    if (awaitingFirst_)
        return seekTarget_;
    if (wantVideo() && currentTime_ != kNoTime)
        return currentTime_;
    const int64_t t = clock_->now();
    return duration_ > 0 ? std::clamp<int64_t>(t, 0, duration_) : std::max<int64_t>(t, 0);
}

int64_t FfPlayback::pullSound(uint8_t* out, int64_t bytes)
{
    bytes = bytes / kBytesPerSampleFrame * kBytesPerSampleFrame;
    if (bytes <= 0)
        return 0;
    std::memset(out, 0, size_t(bytes));
    const int64_t latency = sound_ ? sound_->latency() : 0;
    std::lock_guard lk(mu_);
    if (state_ != State::Playing || awaitingFirst_)
        return bytes;
    // Keep the sound with the clock: what is pulled now is heard after the
    // device's latency.
    const int64_t want = sampleOf(clock_->now() + latency);
    if (std::abs(want - soundPos_) > sampleOf(kSoundResync))
        soundPos_ = want;
    const int64_t n = bytes / kBytesPerSampleFrame;
    const int64_t from = soundPos_, to = soundPos_ + n;
    while (!sounds_.empty()) {
        QueuedSound& c = sounds_.front();
        if (c.serial != serial_ || c.first + c.samples() <= from) {
            soundBytes_ -= int64_t(c.pcm.size());
            sounds_.pop_front();
            continue;
        }
        if (c.first >= to)
            break;
        const int64_t a = std::max(from, c.first);
        const int64_t b = std::min(to, c.first + c.samples());
        std::memcpy(out + (a - from) * kBytesPerSampleFrame, c.pcm.data() + (a - c.first) * kBytesPerSampleFrame,
                    size_t(b - a) * kBytesPerSampleFrame);
        if (b < c.first + c.samples())
            break;
        soundBytes_ -= int64_t(c.pcm.size());
        sounds_.pop_front();
    }
    soundPos_ = to;
    wakeDecoderLocked();
    return bytes;
}

}  // namespace

std::unique_ptr<Playback> createPlayback(const PlaybackOptions& options, QObject* parent)
{
    return std::make_unique<FfPlayback>(options, parent);
}

}  // namespace zib::av
