// One source of the movie (one cut) and its frame queue.
//
// The writer (write_manager.h) hands a VideoManager the cut's frames and
// sound, each stamped with a time of the source's own timeline (clip time,
// 100 ns units).  The source keeps the frames in a queue and the sound in a
// byte buffer, lines the start of the sound up with the first frame, and
// writes each frame together with the sound up to that frame's time as soon
// as the buffered sound reaches past it.  Writing a frame means composing it
// (WriteFrame, frame_compose.cpp); writing sound means mixing in the
// background music and handing it to the encoder.
//
// Counting rules, with B = 176,400 bytes per second and 64-bit values, taken
// exactly (as if in unlimited precision) and truncated toward zero:
//   bytes(d)    = trunc(B x d / 10^7)      for a duration d in 100 ns
//   whole(n)    = n rounded up to whole 4-byte sample frames, so that the two
//                 channels of 16-bit stereo never swap
//   duration(n) = trunc(n x 10^7 / B)      for a byte count n
//   covered     = audio written + duration(pending bytes): the clip time up
//                 to which sound is at hand.
// Worked figures: bytes(333,333) = 5,879, whole = 5,880,
// duration(5,880) = 333,333; bytes(1,000,000) = 17,640.
//
// A source holds the frames before its out point: a frame at or past it is
// let go as it arrives, whether the clip has sound or not, so a cut of D
// seconds at 30 fps has 30 x D frames (a D-second picture cut lasts exactly
// D).  Only a first frame is never let go: a cut shorter than one frame
// still shows one.  When the source ends (the writer moves on to the next
// source, or ends the movie) Finish writes every frame still queued, with
// silence where the cut's own sound ran out, and the sound of the last frame
// up to where the next source begins; so the last frame of a clip, every
// frame of a clip without sound and the frames after a clip's sound ends all
// reach the movie, and the sound is as long as the pictures.
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace zib {

class FrameObjs;
class WriteManager;

// One queued frame.
class VideoFrame {
public:
    VideoFrame() = default;
    virtual ~VideoFrame();
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    // Copies source into the frame's own picture (with the source's draw
    // mode); a source that cannot be copied gives a picture of its size
    // (640 x 480 when that is unusable) cleared to 0.  False when the
    // picture ends up empty.  A bottom-up source is turned upright.
    virtual bool SetBitmap32(const Bitmap32& source);
    // Letterboxes the picture into target: target is cleared to 0 and the
    // picture stretched into the centred rectangle that fits inside it.
    void FitInto(Bitmap32& target) const;

    int64_t time = -1;           // clip time
    Bitmap32 picture;            // upright copy
    bool bottomUp = false;       // rows arrived bottom-up
    bool flipOnOutput = false;   // the writer's flip-output flag at arrival (informational)
};

using VideoFramePtr = std::unique_ptr<VideoFrame>;

class VideoManager {
public:
    explicit VideoManager(WriteManager& writer);
    // Frames and sound still waiting are dropped (see Finish).
    virtual ~VideoManager();
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // ---- counting rules (see above) ----
    static int64_t BytesOf(int64_t duration);
    static int64_t WholeFrames(int64_t bytes);
    static int64_t DurationOf(int64_t bytes);

    void SetStreams(bool hasVideo, bool hasAudio);
    // Stores the in and out points.  Frames before the in point are dropped,
    // and so are frames at or past the out point once a frame before it came
    // (an out point below 0 keeps them all).
    void SetRange(int64_t in, int64_t out);
    // Transition at the start of the source; effect 0 (or below) is none.
    void SetEffect(int32_t effect, int32_t seconds);
    // The cut's overlay objects (not owned); they are prepared here.
    void SetOverlay(FrameObjs* objects);

    // A video sample or rendered picture of the source.
    virtual void AddFrame(int64_t t, const Bitmap32& picture, bool bottomUp, bool flipOnOutput);
    // The same with a picture that the source keeps (no copy; an opaque one
    // is moved into the queue, any other is copied as above and given back
    // to the writer's pool).
    void AddFrame(int64_t t, Bitmap32&& picture, bool bottomUp, bool flipOnOutput);
    // A chunk of the source's 16-bit stereo sound.  A trailing part of less
    // than one 4-byte sample frame is dropped.
    void AddAudio(int64_t t, const uint8_t* data, int64_t length);

    // How long pictures wait for sound, in the source's own time.  When the
    // queued frames span this much the sound is taken to have stopped (a
    // damaged file, or a sound track shorter than the pictures): silence is
    // added so that the waiting frames go out, and sound that comes after
    // all is placed by its own time.  A clip of any frame rate gets the same
    // 3 s for its sound to arrive.
    static constexpr int64_t kMaxQueuedTicks = 30'000'000;
    // The same, by memory: queued pictures never hold more than this.
    static constexpr int64_t kMaxQueuedBytes = int64_t(1) << 30;

    // Ends the source: writes every queued frame, with silence appended
    // where the sound does not reach, then the sound of the last frame.  A
    // source that never got a frame writes nothing.  Called by the writer;
    // a second call does nothing.
    void Finish();

    // ---- composition (frame_compose.cpp) ----
    // Rotation and flips of the writer's current cut, letterbox, overlay
    // objects, OnFrameRendered, transition, OnWritePosition, flip for
    // output, the encoder write, and the writer's per-frame callback.
    void WriteFrame(VideoFrame& frame);
    // out becomes the transition from the previous frame to out at t of a
    // transition of length T (progress trunc(t / T x 1000) thousandths);
    // outside 0..1000, or with T <= 0, out stays as it is.
    void ApplyTransition(Bitmap32& out, int64_t t, int64_t T);
    // The progress of ApplyTransition, -1 when none is rendered.
    static int32_t TransitionProgress(int64_t t, int64_t T);

    // ---- state, read by the writer and by tests ----
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }
    int32_t effect() const { return effect_; }
    int32_t effectSeconds() const { return effectSeconds_; }
    int64_t inPoint() const { return inPoint_; }
    int64_t outPoint() const { return outPoint_; }
    // Movie time at which the source begins (set by the writer).
    int64_t startPosition() const { return startPosition_; }
    void setStartPosition(int64_t t) { startPosition_ = t; }
    // Span of the queued frames in source time (0 with fewer than two).
    int64_t queuedSpan() const { return queue_.size() < 2 ? 0 : queue_.back()->time - queue_.front()->time; }
    // Whether a frame was ever queued or written.
    bool gotFrame() const { return firstFrameTime_ != -1; }
    int64_t firstFrameTime() const { return firstFrameTime_; }
    int64_t audioStart() const { return audioStart_; }
    int64_t audioWritten() const { return audioWritten_; }
    // Relative time (frame time minus first frame time) of the last frame
    // written; 0 before any.
    int64_t lastWrittenTime() const { return lastWrittenTime_; }
    int64_t pendingBytes() const { return int64_t(pending_.size() - pendingHead_); }
    int64_t covered() const { return audioWritten_ + DurationOf(pendingBytes()); }
    size_t queuedFrames() const { return queue_.size(); }
    // The i-th frame waiting in the queue (null past its end).
    const VideoFrame* queuedFrame(size_t i) const { return i < queue_.size() ? queue_[i].get() : nullptr; }
    FrameObjs* overlay() const { return overlay_; }
    const Bitmap32& previousFrame() const { return previousFrame_; }
    int framesWritten() const { return framesWritten_; }

private:
    // Queues a frame that holds its picture (the common part of AddFrame).
    void addFrame(VideoFramePtr frame);
    void Flush();
    void WriteAudio(int64_t T);
    // Hands the first n pending bytes (n <= pending) to the mixer and the
    // encoder at the current audio-written time, and advances it.
    void writeSound(int64_t n);
    // The sound that arrived before the first frame is lined up with it.
    void alignSound();
    const uint8_t* pendingData() const { return pending_.data() + pendingHead_; }
    void dropPending(int64_t n);
    void insertSilence(int64_t n);
    void appendSilence(int64_t n);

    WriteManager& writer_;
    std::vector<uint8_t> pending_;  // bytes before pendingHead_ are spent
    size_t pendingHead_ = 0;
    std::deque<VideoFramePtr> queue_;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    int32_t effect_ = 0;
    int32_t effectSeconds_ = 0;
    int64_t inPoint_ = -1;
    int64_t outPoint_ = -1;
    int64_t startPosition_ = 0;
    int64_t queuedBytes_ = 0;
    int64_t firstFrameTime_ = -1;
    int64_t audioStart_ = -1;
    int64_t audioWritten_ = -1;
    int64_t lastWrittenTime_ = 0;
    int64_t lastAddedTime_ = -1;  // time of the last frame added (queued or written)
    FrameObjs* overlay_ = nullptr;
    Bitmap32 previousFrame_;
    int framesWritten_ = 0;
    bool soundByTime_ = false;  // the sound stopped once: chunks go by their time
    bool finished_ = false;
    std::vector<uint8_t> soundScratch_;
};

}  // namespace zib
