/*
 * Plays scripted clips back through the Reader interface and records every reader, encoder and
 * grab call as a FakeEvent in the owning FakeLibrary. FakeClip::regular builds a clip whose frame
 * colours and sample values follow frameColour and soundSample, so tests can predict what comes
 * out. FakeReader walks a copy of the clip's samples and passes the ones in range to the sinks.
 * FakeEncoder validates each call, moves from Created to Writing on beginWrite and to Ended on
 * endWrite, and keeps the first real failure as a sticky status. Every object appends to the
 * library's events through addEvent, so the library must outlive its readers and encoders.
 */
#include "av/zibav_fake.h"

#include <algorithm>
#include <atomic>

namespace zib::av {

Color32 FakeClip::frameColour(int64_t k)
{
    // Frame k maps to the first two channel arguments, with 0x40 as the third; for example, k =
    // 300 gives 44, 1 and 0x40.
    return color32(int(k & 0xFF), int((k >> 8) & 0xFF), 0x40);
}

int16_t FakeClip::soundSample(int64_t i, int ch)
{
    // Values form a saw that repeats every 20,000 frames, and the right channel mirrors the left;
    // for example, i = 25000 gives v = -5000, so left is -5000 and right is 5000.
    const int v = int(i % 20000) - 10000;
    return int16_t(ch == 0 ? v : -v);
}

FakeClip FakeClip::regular(int64_t duration, int width, int height, bool video, bool audio, int64_t audioStart)
{
    FakeClip c;
    c.hasVideo = video;
    c.hasAudio = audio;
    c.width = video ? width : 0;
    c.height = video ? height : 0;
    c.duration = duration;

    std::vector<FakeSample> pictures;
    if (video) {
        // A frame is added only while its time is below duration, so duration 0 yields no
        // pictures.
        for (int64_t k = 0;; ++k) {
            const int64_t t = ticksOfFrameNumber(k);
            if (t >= duration)
                break;
            FakeSample s;
            s.kind = FakeSample::Kind::Video;
            s.time = t;
            s.colour = frameColour(k);
            pictures.push_back(std::move(s));
        }
    }
    std::vector<FakeSample> sounds;
    if (audio) {
        constexpr int64_t kChunkFrames = kSampleRate / kFramesPerSecond;  // 1,470
        int64_t first = 0;
        for (int64_t n = 0;; ++n) {
            // Each chunk's time is computed from n rather than summed, so integer rounding does
            // not pile up; the last chunk starts before duration but may run past it.
            const int64_t t = audioStart + n * kChunkFrames * kTicksPerSecond / kSampleRate;
            if (t >= duration)
                break;
            FakeSample s;
            s.kind = FakeSample::Kind::Sound;
            s.time = t;
            s.pcm.resize(size_t(kChunkFrames) * kBytesPerSampleFrame);
            for (int64_t i = 0; i < kChunkFrames; ++i) {
                for (int ch = 0; ch < 2; ++ch) {
                    const uint16_t v = uint16_t(soundSample(first + i, ch));
                    // Each sample frame takes 4 bytes, left then right, each 16-bit value stored
                    // low byte first.
                    s.pcm[size_t(i * 4 + ch * 2)] = uint8_t(v & 0xFF);
                    s.pcm[size_t(i * 4 + ch * 2 + 1)] = uint8_t(v >> 8);
                }
            }
            first += kChunkFrames;
            sounds.push_back(std::move(s));
        }
    }
    // Interleave in time order, sound first on a tie, as a demuxer would.
    std::merge(std::make_move_iterator(sounds.begin()), std::make_move_iterator(sounds.end()),
               std::make_move_iterator(pictures.begin()), std::make_move_iterator(pictures.end()),
               std::back_inserter(c.samples),
               [](const FakeSample& a, const FakeSample& b) { return a.time < b.time; });
    return c;
}

namespace {

class FakeReader : public Reader {
public:
    // clip_ is a member value, so the reader keeps its own copy and later edits to
    // FakeLibrary::clips do not reach it.
    FakeReader(FakeLibrary& lib, std::string path, const FakeClip& clip) : lib_(lib), path_(std::move(path)), clip_(clip)
    {
    }
    ~FakeReader() override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::FreeReader;
        e.path = path_;
        lib_.addEvent(std::move(e));
    }

    bool hasVideo() const override { return clip_.hasVideo; }
    bool hasAudio() const override { return clip_.hasAudio; }
    int width() const override { return clip_.width; }
    int height() const override { return clip_.height; }
    int64_t duration() const override { return clip_.duration; }

    Status copy(int64_t start, int64_t end, const VideoSink& video, const SoundSink& sound) override
    {
        // Only the run is clamped to 0; the event below still records the caller's start.
        const Status st = run(std::max<int64_t>(start, 0), end, video, sound);
        FakeEvent e;
        e.kind = FakeEvent::Kind::Copy;
        e.path = path_;
        e.time = start;
        e.time2 = end;
        e.status = st;
        e.ok = st == Status::Ok;
        lib_.addEvent(std::move(e));
        return st;
    }

    void setAbort(bool on) override
    {
        // Atomic because another thread may call this while copy runs; copy checks it before every
        // sample.
        abort_.store(on);
        if (on) {
            FakeEvent e;
            e.kind = FakeEvent::Kind::Abort;
            e.path = path_;
            lib_.addEvent(std::move(e));
        }
    }
    bool aborted() const override { return abort_.load(); }
    std::string lastError() const override { return error_; }

private:
    Status run(int64_t start, int64_t end, const VideoSink& video, const SoundSink& sound)
    {
        // Checked after clamping, so start -5 with end -1 becomes 0 > -1 and is refused.
        if (end < start)
            return Status::InvalidArgument;
        // Sound gets one more frame of slack than video, so a chunk starting just after the last
        // frame still plays.
        const int64_t soundEnd = end + ticksOfFrameNumber(1);
        int handed = 0;
        Bitmap32 frame;
        for (const FakeSample& s : clip_.samples) {
            if (abort_.load())
                return Status::Aborted;
            // Checked before the kind filter, so with failAfterSamples 2 the copy breaks off at
            // the first sample after two were handed, whether or not that sample is in range.
            if (clip_.failAfterSamples >= 0 && handed >= clip_.failAfterSamples) {
                error_ = "fake clip breaks off";
                return clip_.failStatus;
            }
            if (s.kind == FakeSample::Kind::Video) {
                // Frames are kept when their time lies in [start, end], both ends included.
                if (!video || s.time < start || s.time > end)
                    continue;
                frame = Bitmap32(clip_.width, clip_.height, s.colour);
                ++handed;
                // Any nonzero reply from a sink stops the copy as Aborted.
                if (video(s.time, frame) != 0)
                    return Status::Aborted;
            } else {
                const int64_t len = int64_t(s.pcm.size() / kBytesPerSampleFrame) * kTicksPerSecond / kSampleRate;
                // A chunk is kept when it overlaps start, meaning it ends after start, and it
                // starts no later than soundEnd.
                if (!sound || s.pcm.empty() || s.time + len <= start || s.time > soundEnd)
                    continue;
                ++handed;
                if (sound(s.time, s.pcm.data(), int32_t(s.pcm.size())) != 0)
                    return Status::Aborted;
            }
        }
        return abort_.load() ? Status::Aborted : Status::Ok;
    }

    FakeLibrary& lib_;
    std::string path_;
    FakeClip clip_;
    std::atomic<bool> abort_{false};
    std::string error_;
};

class FakeEncoder : public Encoder {
public:
    FakeEncoder(FakeLibrary& lib, int format, int width, int height)
        : lib_(lib), format_(format), width_(width), height_(height)
    {
    }
    ~FakeEncoder() override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::FreeEncoder;
        lib_.addEvent(std::move(e));
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int format() const override { return format_; }

    Status beginWrite() override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::BeginWrite;
        // A sticky failure wins over the state check; once state_ leaves Created, a second
        // beginWrite gets WrongState.
        Status st = status_ != Status::Ok ? status_ : (state_ != State::Created ? Status::WrongState : Status::Ok);
        st = inject(e.kind, st);
        if (st == Status::Ok)
            state_ = State::Writing;
        return record(std::move(e), st);
    }

    Status writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp) override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::WriteVideo;
        e.time = time;
        Status st = precheck();
        if (st == Status::Ok && (!pixels || time < 0 || time > kMaxTicks))
            st = Status::InvalidArgument;
        // This limits skipped frames: the number of frames between this one and the last accepted
        // one may not exceed the frame count of kMaxFillTicks. With lastFrame_ at -1, a first
        // frame far from zero can be refused.
        if (st == Status::Ok && frameNumberOfTicks(time) - lastFrame_ - 1 > frameNumberOfTicks(kMaxFillTicks))
            st = Status::InvalidArgument;
        if (st == Status::Ok)
            lastFrame_ = std::max(lastFrame_, frameNumberOfTicks(time));
        st = inject(e.kind, st);
        if (st == Status::Ok && lib_.recordPixels) {
            e.frame = Bitmap32(width_, height_);
            // Recorded as the movie would show it: upright.
            for (int y = 0; y < height_; ++y) {
                // With bottomUp, upright row y is read from source row height - 1 - y; for a
                // height of 48, row 0 comes from row 47.
                const Color32* row = pixels + size_t(bottomUp ? height_ - 1 - y : y) * size_t(width_);
                std::copy(row, row + width_, e.frame.scanLine(y));
            }
            e.bottomUp = bottomUp;
        }
        return record(std::move(e), st);
    }

    Status writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes) override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::WriteAudio;
        e.time = time;
        Status st = precheck();
        // Zero bytes is accepted even with a null pcm; otherwise the size must be whole sample
        // frames.
        if (st == Status::Ok && (bytes < 0 || bytes % kBytesPerSampleFrame != 0 || (bytes > 0 && !pcm) ||
                                 time < 0 || time > kMaxTicks))
            st = Status::InvalidArgument;
        st = inject(e.kind, st);
        if (st == Status::Ok && bytes > 0)
            e.pcm.assign(pcm, pcm + bytes);
        return record(std::move(e), st);
    }

    Status endWrite() override
    {
        FakeEvent e;
        e.kind = FakeEvent::Kind::EndWrite;
        Status st = precheck();
        if (st == Status::Ok && lastFrame_ < 0)
            st = Status::NoStream;  // no picture: no movie
        st = inject(e.kind, st);
        // Ended is set even on failure, so any later call is refused with WrongState or the sticky
        // status.
        state_ = State::Ended;
        return record(std::move(e), st);
    }

    Status status() const override { return status_; }
    std::string lastError() const override { return status_ == Status::Ok ? std::string() : statusText(status_); }
    int systemError() const override { return status_ == Status::Ok ? 0 : systemError_; }

private:
    enum class State { Created, Writing, Ended };

    Status precheck() const
    {
        if (status_ != Status::Ok)
            return status_;
        return state_ == State::Writing ? Status::Ok : Status::WrongState;
    }
    // Only calls that would otherwise succeed and match failOn are counted. With failAfter 2, the
    // first two pass and every later one fails. The default failOn, OpenReader, matches no encoder
    // call.
    Status inject(FakeEvent::Kind kind, Status st)
    {
        if (st != Status::Ok || kind != lib_.failOn)
            return st;
        if (okCalls_ >= lib_.failAfter) {
            // Only the first failure sets the error number, so a later one cannot overwrite it.
            if (status_ == Status::Ok)
                systemError_ = lib_.failErrno;
            return lib_.failStatus;
        }
        ++okCalls_;
        return st;
    }
    Status record(FakeEvent e, Status st)
    {
        // Refused calls are the caller's slips; they do not spoil the file.
        if (st != Status::Ok && st != Status::WrongState && st != Status::InvalidArgument && status_ == Status::Ok)
            status_ = st;
        e.status = st;
        e.ok = st == Status::Ok;
        lib_.addEvent(std::move(e));
        return st;
    }

    FakeLibrary& lib_;
    int format_, width_, height_;
    State state_ = State::Created;
    Status status_ = Status::Ok;
    int okCalls_ = 0;
    int64_t lastFrame_ = -1;
    int systemError_ = 0;
};

}  // namespace

std::unique_ptr<Reader> FakeLibrary::openReader(const std::string& path, std::string* error)
{
    FakeEvent e;
    e.kind = FakeEvent::Kind::OpenReader;
    e.path = path;
    auto it = clips.find(path);
    // A clip with neither video nor audio fails to open, just like a path that is not in clips.
    e.ok = it != clips.end() && (it->second.hasVideo || it->second.hasAudio);
    addEvent(e);
    if (!e.ok) {
        if (error)
            *error = "cannot open " + path;
        return nullptr;
    }
    return std::make_unique<FakeReader>(*this, path, it->second);
}

std::unique_ptr<Encoder> FakeLibrary::createEncoder(int format, const std::string& path, int width, int height,
                                                    int kbps, int fps, std::string* error)
{
    FakeEvent e;
    e.kind = FakeEvent::Kind::CreateEncoder;
    e.path = path;
    e.format = format;
    e.width = width;
    e.height = height;
    e.kbps = kbps;
    e.fps = fps;
    // Every limit must hold; for example, a width of 641 fails the even-size check even when it is
    // within range.
    e.ok = !failCreate && format >= 0 && format < kFormatCount && width >= kMinSide && height >= kMinSide &&
           width <= kMaxWidth && height <= kMaxHeight && width % 2 == 0 && height % 2 == 0 && kbps >= kMinKbps &&
           kbps <= kMaxKbps && fps == kFramesPerSecond && !path.empty();
    addEvent(e);
    if (!e.ok) {
        if (error)
            *error = "cannot create encoder for " + path;
        return nullptr;
    }
    return std::make_unique<FakeEncoder>(*this, format, width, height);
}

bool FakeLibrary::grabFrame(const std::string& path, Bitmap32& out)
{
    return grabFrameAt(path, kNoTime, out);
}

bool FakeLibrary::grabFrameAt(const std::string& path, int64_t time, Bitmap32& out)
{
    FakeEvent e;
    e.kind = FakeEvent::Kind::Grab;
    e.path = path;
    e.time = time;
    // out is emptied first, so a failed grab leaves an empty bitmap.
    out = Bitmap32();
    auto it = clips.find(path);
    const FakeSample* found = nullptr;
    if (it != clips.end() && it->second.hasVideo) {
        const FakeClip& c = it->second;
        // kNoTime asks for the first frame and any other negative time asks for the middle; for
        // example, time -1 on a clip of duration 1000 looks for the first frame at or after 500.
        const int64_t at = time == kNoTime ? 0 : (time < 0 ? c.duration / 2 : time);
        for (const FakeSample& s : c.samples) {
            if (s.kind != FakeSample::Kind::Video)
                continue;
            found = &s;  // the last frame when none is late enough
            if (s.time >= at)
                break;
        }
        if (found)
            out = Bitmap32(c.width, c.height, found->colour);
    }
    e.ok = found != nullptr;
    addEvent(std::move(e));
    return found != nullptr;
}

std::vector<const FakeEvent*> FakeLibrary::eventsOf(FakeEvent::Kind kind) const
{
    // The pointers point into events and are invalidated once addEvent makes the vector grow.
    std::vector<const FakeEvent*> out;
    for (const FakeEvent& e : events)
        if (e.kind == kind)
            out.push_back(&e);
    return out;
}

int FakeLibrary::count(FakeEvent::Kind kind) const
{
    // Reads events without taking the mutex, so call it only after all threads have stopped adding
    // events.
    return int(std::count_if(events.begin(), events.end(), [&](const FakeEvent& e) { return e.kind == kind; }));
}

std::vector<uint8_t> FakeLibrary::writtenSound() const
{
    std::vector<uint8_t> out;
    for (const FakeEvent& e : events)
        if (e.kind == FakeEvent::Kind::WriteAudio && e.ok)
            out.insert(out.end(), e.pcm.begin(), e.pcm.end());
    return out;
}

void FakeLibrary::addEvent(FakeEvent e)
{
    // Reader and encoder threads, and abort calls from other threads, append here, so the lock
    // keeps appends from interleaving.
    std::lock_guard lock(eventsMutex_);
    events.push_back(std::move(e));
}

}  // namespace zib::av
