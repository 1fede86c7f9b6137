/*
 * A Playback for tests in which clips registered by path stand in for files, and a ManualClock
 * decides time. The counters and the seeks list record what was asked. Each frame is a solid
 * colour from FakeClip::frameColour, numbered with zibav's frame/tick conversion, and show() emits
 * frameShown for it. A Scope installs a factory of these fakes with its clip map, restores the
 * previous factory when it ends, and remembers the last fake made.
 */
#include "av/playback_fake.h"

#include "av/zibav_fake.h"

#include <QPointer>

#include <algorithm>
#include <cstring>

namespace zib::av {

FakePlayback::FakePlayback(QObject* parent) : Playback(parent), clock_(std::make_shared<ManualClock>()) {}

int64_t FakePlayback::lastFrame() const
{
    // Without a length the last frame is 0. Otherwise the count steps down until the frame starts
    // before the length, so a frame that starts exactly at the length is not counted.
    if (clip_.duration <= 0)
        return 0;
    // The frames whose time lies before the length.
    int64_t k = clip_.duration * kFramesPerSecond / kTicksPerSecond;
    while (k > 0 && ticksOfFrameNumber(k) >= clip_.duration)
        --k;
    return k;
}

bool FakePlayback::open(const std::string& path, std::string* error)
{
    // Closing first means a failed open leaves the fake closed.
    close();
    ++opens;
    auto it = clips.find(path);
    if (it == clips.end()) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    clip_ = it->second;
    path_ = path;
    state_ = State::Paused;
    // An opened clip is paused at 0 on frame 0, or on no frame for a clip without video.
    clock_->stop();
    clock_->set(0);
    if (clip_.video)
        show(0);
    return true;
}

void FakePlayback::close()
{
    // Closing a closed fake does not count in closes.
    if (state_ == State::Closed)
        return;
    ++closes;
    state_ = State::Closed;
    path_.clear();
    clip_ = FakePlaybackClip();
    frame_ = Bitmap32();
    shown_ = -1;
    clock_->stop();
    clock_->set(0);
}

void FakePlayback::play()
{
    // Only a paused fake starts, so Ended stays at the end.
    if (state_ != State::Paused)
        return;
    ++plays;
    state_ = State::Playing;
    clock_->start();
}

void FakePlayback::pause()
{
    if (state_ != State::Playing)
        return;
    ++pauses;
    state_ = State::Paused;
    clock_->stop();
}

void FakePlayback::seek(int64_t time, SeekMode mode)
{
    if (state_ == State::Closed)
        return;
    // The seek is recorded as asked, before it is clamped.
    seeks.push_back({time, mode});
    time = std::clamp<int64_t>(time, 0, std::max<int64_t>(clip_.duration, 0));
    if (state_ == State::Ended)
        state_ = State::Paused;
    int64_t k;
    // An Exact seek starts from the estimate, steps down while the previous frame is still at or
    // after the time, then steps up to the first frame at or after it. Capping at lastFrame lands
    // a time beyond the end on the last frame.
    if (mode == SeekMode::Exact) {
        // The first frame at or after the time.
        k = frameNumberOfTicks(time);
        while (k > 0 && ticksOfFrameNumber(k - 1) >= time)
            --k;
        while (ticksOfFrameNumber(k) < time)
            ++k;
        k = std::min(k, lastFrame());
    } else {
        // A KeyFrame seek takes the last frame at or before the time, then rounds down to a
        // multiple of keyInterval (1 when that is 0 or less). For example, frame 17 with an
        // interval of 5 gives 15.
        k = frameNumberOfTicks(time);
        while (k > 0 && ticksOfFrameNumber(k) > time)
            --k;
        k = std::min(k, lastFrame());
        k -= k % std::max(1, clip_.keyInterval);
    }
    // With video the clock jumps to the landed frame's time, so playing goes on from the frame
    // shown.
    if (clip_.video) {
        show(k);
        clock_->set(ticksOfFrameNumber(k));
    } else {
        clock_->set(time);
    }
}

int64_t FakePlayback::position() const
{
    switch (state_) {
    case State::Closed: return 0;
    case State::Ended: return clip_.duration;
    default: break;
    }
    if (clip_.video && shown_ >= 0)
        return ticksOfFrameNumber(shown_);
    return std::clamp<int64_t>(clock_->now(), 0, clip_.duration);
}

void FakePlayback::pump()
{
    if (state_ != State::Playing)
        return;
    const int64_t now = clock_->now();
    if (clip_.video) {
        // Only frames the clock has reached are shown, and never an earlier one than shown_.
        int64_t k = std::min(frameNumberOfTicks(now), lastFrame());
        while (k > 0 && ticksOfFrameNumber(k) > now)
            --k;
        if (k > shown_)
            show(k);
    }
    // The clock stops before ended is emitted, so a handler sees a held clock.
    if (now >= clip_.duration) {
        state_ = State::Ended;
        clock_->stop();
        emit ended();
    }
}

int64_t FakePlayback::pullSound(uint8_t* out, int64_t bytes)
{
    // Rounding down keeps whole sample frames, and a negative request writes nothing and returns
    // 0.
    bytes = bytes / kBytesPerSampleFrame * kBytesPerSampleFrame;
    if (bytes > 0)
        std::memset(out, 0, size_t(bytes));
    return std::max<int64_t>(bytes, 0);
}

void FakePlayback::show(int64_t frame)
{
    shown_ = frame;
    if (frame_.width() != clip_.width || frame_.height() != clip_.height)
        frame_.setSize(clip_.width, clip_.height);
    frame_.clear(FakeClip::frameColour(frame));
    emit frameShown(ticksOfFrameNumber(frame));
}

// ---- the scope ----------------------------------------------------------------

namespace {
// Owned by the live Scope and copied into each fake the factory makes; it is null when no Scope
// exists.
std::map<std::string, FakePlaybackClip>* gClips = nullptr;
// A QPointer, so last() gives null once that fake is destroyed.
QPointer<FakePlayback> gLast;
PlaybackFactory gPrevious = nullptr;

std::unique_ptr<Playback> makeFake()
{
    auto p = std::make_unique<FakePlayback>();
    if (gClips)
        p->clips = *gClips;
    gLast = p.get();
    return p;
}
}  // namespace

FakePlayback::Scope::Scope(std::map<std::string, FakePlaybackClip> clips)
{
    gClips = new std::map<std::string, FakePlaybackClip>(std::move(clips));
    gPrevious = setPlaybackFactory(&makeFake);
}

FakePlayback::Scope::~Scope()
{
    // The factory in place before the Scope comes back, and the clips go with it.
    setPlaybackFactory(gPrevious);
    delete gClips;
    gClips = nullptr;
    gLast = nullptr;
}

FakePlayback* FakePlayback::Scope::last() const { return gLast.data(); }

}  // namespace zib::av
