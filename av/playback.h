// Playback: the one media player of the editor.  The preview player, the
// object dialogs' preview and music listening all play through it.
//
// A Playback opens one local media file, decodes it on a thread of its own
// into a short queue of 32-bit pictures (and 44.1 kHz stereo s16 sound) and
// hands the pictures to the user-interface thread in step with a clock: every
// picture shown is announced by frameShown(time) on the thread that owns the
// Playback, so composition and drawing always happen there.
//
// Times are zibav's media times (100 ns ticks, the picture stream's start as
// 0, the same conversion as zibav's Reader), so a position read here and
// handed to the Reader of a production names the same frame: a range marked
// from frame a to frame b is cut from frame a to frame b.
//
// Seeking: KeyFrame lands on the key frame at or before the time (quick, for
// scrubbing); Exact lands on the first frame at or after the time, as the
// Reader's copy does (the last frame when the time lies beyond it).  After
// every seek the frame it lands on is shown at once, also while paused; a
// paused playback keeps showing its last frame.
//
// The clock: sound goes out through Qt Multimedia's audio sink and is kept in
// step with the clock; without an audio device the clock runs silently on the
// system's steady clock.  Tests hand in a ManualClock and call pump() (or
// waitForFrame) after moving it, so that what is shown is decided by the test,
// not by the machine's speed.
#pragma once

#include "av/zibav.h"
#include "platform/bitmap32.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zib::av {

enum class SeekMode { KeyFrame, Exact };

// The clock a playback follows: media time that runs while started.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual int64_t now() const = 0;
    virtual bool running() const = 0;
    virtual void start() = 0;          // runs on from now()
    virtual void stop() = 0;           // holds at now()
    virtual void set(int64_t time) = 0;  // jumps; keeps running or holding
};

// The system's steady clock (the silent clock).
class SystemClock final : public PlaybackClock {
public:
    int64_t now() const override;
    bool running() const override { return running_; }
    void start() override;
    void stop() override;
    void set(int64_t time) override;

private:
    using Steady = std::chrono::steady_clock;
    int64_t base_ = 0;
    Steady::time_point since_{};
    bool running_ = false;
};

// A clock that only moves when told: tests drive playback with it.
class ManualClock final : public PlaybackClock {
public:
    int64_t now() const override { return now_; }
    bool running() const override { return running_; }
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    void set(int64_t time) override { now_ = time; }
    // Moves the time on by dt, but only while running (as real time would).
    void advance(int64_t dt)
    {
        if (running_)
            now_ += dt;
    }

private:
    int64_t now_ = 0;
    bool running_ = false;
};

class Playback : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Paused, Playing, Ended };

    using QObject::QObject;
    ~Playback() override = default;

    // Opens a file (closing the one before), decodes its first picture and
    // leaves it paused on it.  False, closed, with *error set, when the file
    // cannot be opened or nothing in it can be decoded.
    virtual bool open(const std::string& path, std::string* error = nullptr) = 0;
    virtual void close() = 0;
    bool isOpen() const { return state() != State::Closed; }
    virtual const std::string& path() const = 0;

    virtual State state() const = 0;
    bool playing() const { return state() == State::Playing; }
    // Runs the clock from the shown frame on; nothing without a file.  At
    // the end it stays at the end.
    virtual void play() = 0;
    // Holds the clock; the last frame stays shown.
    virtual void pause() = 0;
    // Seeks (clamped to [0, duration]); the frame it lands on is shown as
    // soon as it is decoded.  Playing goes on from there, paused stays paused.
    virtual void seek(int64_t time, SeekMode mode) = 0;

    // The media time of the shown frame (of the clock for a file without
    // pictures); the duration once the end was reached.
    virtual int64_t position() const = 0;
    // Length of the file in ticks, as the Reader measures it; for a file
    // whose length cannot be found, as far as it has been read so far (0
    // before anything was).
    virtual int64_t duration() const = 0;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;

    // The frame shown last, kept while paused (empty before the first).
    virtual const Bitmap32& frame() const = 0;
    // Its media time (kNoTime when none).
    virtual int64_t frameTime() const = 0;

    // Shows what is due now: after a seek its frame, while playing the last
    // frame whose time the clock has reached; announces the end.  A timer
    // calls it while playing; tests call it after moving a manual clock.
    virtual void pump() = 0;
    // Waits (at most timeoutMs, pumping) until the frame of the last open or
    // seek is shown and, while playing, every frame due at the clock's time
    // is decoded and shown.  False when the wait ran out.
    virtual bool waitForFrame(int timeoutMs) = 0;

    // Sound in the playback's format (44.1 kHz stereo s16) for the clock's
    // time, `bytes` (a multiple of 4) of it into out, silence where there is
    // none.  The audio sink pulls this; with sound set to Pulled a test or a
    // benchmark does.  Returns the bytes written.
    virtual int64_t pullSound(uint8_t* out, int64_t bytes) = 0;

signals:
    // A frame was shown: frame() and frameTime() hold it.
    void frameShown(qint64 time);
    // Playback reached the end of the file and stopped there.
    void ended();
};

struct PlaybackOptions {
    enum class Sound {
        Auto,    // through the default audio device; silent when there is none
        Off,     // no sound; the sound stream is not decoded
        Pulled,  // decoded and handed to whoever calls pullSound
    };
    Sound sound = Sound::Auto;
    // The clock; null gives the system clock.
    std::shared_ptr<PlaybackClock> clock;
    // Pictures decoded ahead (2..64).
    int queuedFrames = 6;
};

// The playback on FFmpeg.
std::unique_ptr<Playback> createPlayback(const PlaybackOptions& options = {}, QObject* parent = nullptr);

// What the editor's windows create when they are handed no playback: the
// FFmpeg one by default; tests may put a factory of fakes in its place.
using PlaybackFactory = std::unique_ptr<Playback> (*)();
PlaybackFactory setPlaybackFactory(PlaybackFactory factory);
std::unique_ptr<Playback> makePlayback();

}  // namespace zib::av
