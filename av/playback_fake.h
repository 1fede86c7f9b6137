// A scripted stand-in for the playback, for tests of the windows that play
// media (the preview player, the object dialogs).
//
// Clips are registered by path with a length and a picture size; any other
// path fails to open.  A clip has a frame every 1/30 s (frame k at
// ticksOfFrameNumber(k), coloured FakeClip::frameColour(k)) and a key frame
// every keyInterval frames.  The clock is a ManualClock the test moves; seeks
// land at once (KeyFrame on the key frame at or before the time, Exact on the
// first frame at or after it, the last frame past the end), and pump() shows
// the frame the clock has reached while playing and ends at the clip's length.
// Every call that changes something is counted, so tests can see what the
// window asked for.
#pragma once

#include "av/playback.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zib::av {

struct FakePlaybackClip {
    int64_t duration = 0;
    int width = 64;
    int height = 48;
    bool video = true;
    bool audio = true;
    int keyInterval = 10;
};

class FakePlayback final : public Playback {
public:
    explicit FakePlayback(QObject* parent = nullptr);

    // The clips that open, by path.
    std::map<std::string, FakePlaybackClip> clips;
    ManualClock& clock() { return *clock_; }
    std::shared_ptr<ManualClock> sharedClock() const { return clock_; }

    // What was asked.
    struct Seek {
        int64_t time;
        SeekMode mode;
    };
    std::vector<Seek> seeks;
    int opens = 0, closes = 0, plays = 0, pauses = 0;

    // Frame number shown (-1 when none).
    int64_t frameNumber() const { return shown_; }

    bool open(const std::string& path, std::string* error = nullptr) override;
    void close() override;
    const std::string& path() const override { return path_; }
    State state() const override { return state_; }
    void play() override;
    void pause() override;
    void seek(int64_t time, SeekMode mode) override;
    int64_t position() const override;
    int64_t duration() const override { return clip_.duration; }
    bool hasVideo() const override { return state_ != State::Closed && clip_.video; }
    bool hasAudio() const override { return state_ != State::Closed && clip_.audio; }
    int width() const override { return clip_.video ? clip_.width : 0; }
    int height() const override { return clip_.video ? clip_.height : 0; }
    const Bitmap32& frame() const override { return frame_; }
    int64_t frameTime() const override { return shown_ < 0 ? kNoTime : ticksOfFrameNumber(shown_); }
    void pump() override;
    bool waitForFrame(int) override
    {
        pump();
        return state_ != State::Closed;
    }
    int64_t pullSound(uint8_t* out, int64_t bytes) override;

    // The number of the last frame (frames lie before the length).
    int64_t lastFrame() const;

    // The default fake for windows that make their own playback: every
    // playback made through makePlayback() while a Scope lives
    // is a FakePlayback with these clips, and last() is the newest one.
    class Scope {
    public:
        explicit Scope(std::map<std::string, FakePlaybackClip> clips);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        FakePlayback* last() const;
    };

private:
    void show(int64_t frame);

    std::shared_ptr<ManualClock> clock_;
    FakePlaybackClip clip_;
    std::string path_;
    State state_ = State::Closed;
    Bitmap32 frame_;
    int64_t shown_ = -1;
};

}  // namespace zib::av
