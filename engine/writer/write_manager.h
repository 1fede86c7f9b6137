// The movie writer: a sequence of sources (one per cut) becomes one movie file
// through a zibav encoder.
//
// A source is either a clip of a video file that zibav decodes, or a still
// picture, cover or ending that the production renders frame by frame.  The
// writer holds the output settings, the encoder, one VideoManager per source,
// the running output position, the background music and two frame buffers.
// It knows nothing of windows: whoever runs it attaches itself through three
// events:
//   OnFrameRendered(sender, frame)        per written frame, after the cut's
//                                         overlays, before its transition
//                                         (border picture and logo go here);
//   OnWritePosition(sender, frame, time)  after the transition, before the
//                                         write (progress and preview);
//   OnFrameWritten(sender)                after the write (cancel checks).
// An empty event is not called.  Everything runs on the thread that feeds the
// writer; it needs no application object.
//
// Use, in order: SetOutput, Open, AppendBgm/SetBgmVolume/SetClipVolume,
// BeginWrite, then per source NextSource, SetSourceStreams, SetSourceRange
// (and SetOverlay/SetEffect on CurrentSource()) and the samples, then
// EndWrite.  The first source starts at movie time 0; each later one one
// frame after the previous source's last written frame, rounded up to an
// even tick count.
//
// Encoder failures (cannot create, cannot write, disk full) are kept: failed()
// turns true with the first one and error() tells what it was; later writes
// do nothing.
//
// Pictures move through the writer by ownership: decoded samples handed over
// with OnVideoSample(Bitmap32&&) are queued as they are (letterboxed into a
// buffer of the pool only when their size differs), composed in place and
// handed to the encoder; buffers go back to pool() when done with.  With
// setPipelined(true) the encoder runs on a thread of its own (EncodeStage):
// composing the next frame overlaps encoding this one; the order of frames
// and sound, and what is written, stay the same.
#pragma once

#include "av/picture_pool.h"
#include "av/sound_mix.h"
#include "av/zibav.h"
#include "engine/writer/encode_stage.h"
#include "engine/writer/video_manager.h"
#include "platform/bitmap32.h"
#include "transitions/zibeffect.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zib {

class CutInfo;

class WriteManager {
public:
    using FrameRenderedEvent = std::function<void(WriteManager& sender, Bitmap32& frame)>;
    using WritePositionEvent = std::function<void(WriteManager& sender, Bitmap32& frame, int64_t movieTime)>;
    using FrameWrittenEvent = std::function<void(WriteManager& sender)>;

    static constexpr int32_t kDefaultFps = 30;
    static constexpr int32_t kDefaultQuality = 1000;

    // musicDir: folder of the temporary music file (empty: the user's
    // private temporary folder).
    explicit WriteManager(av::Library& library, std::string musicDir = {});
    // Drops the sources with whatever they still hold, frees the encoder
    // (a file not ended stays incomplete) and deletes the music file.
    virtual ~WriteManager();
    WriteManager(const WriteManager&) = delete;
    WriteManager& operator=(const WriteManager&) = delete;

    // Stores the settings; with a positive size the sample buffer is sized
    // and cleared and the transition engine set up for that size.
    void SetOutput(int32_t format, int32_t width, int32_t height, int32_t fps, int32_t quality);
    // Creates the encoder (frame rate always 30).  False when it cannot be
    // made; the reason is in error().  On success the output frame is sized
    // and cleared to 0.
    bool Open(const std::string& path);

    // Background music.
    bool AppendBgm(const uint8_t* data, int32_t length);
    void SetBgmVolume(float v) { music_.setBgmVolume(v); }
    void SetClipVolume(float v) { music_.setClipVolume(v); }
    void MixBgm(uint8_t* buffer, int64_t n) { music_.mixBgm(buffer, n); }
    MusicMix& music() { return music_; }

    // Before BeginWrite: encode on a thread of its own.
    void setPipelined(bool on) { pipelined_ = on; }
    // A flag that, once set, drops what waits for the encoder thread (the
    // production's cancel); not owned.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    bool pipelined() const { return pipelined_; }
    void BeginWrite();

    // Ends the current source (its queued frames are written, see
    // VideoManager::Finish), moves the output position on and starts a new
    // source.
    void NextSource();
    // Takes back the current source when it never received a picture (a
    // cut that yielded nothing): it is removed and takes no time in the
    // movie; the next source follows the one before it.  False, changing
    // nothing, when the current source has a picture or is not the last.
    bool DropCurrentSource();
    VideoManager* CurrentSource();
    void SetSourceStreams(bool hasVideo, bool hasAudio);
    void SetSourceRange(int64_t in, int64_t out);

    // A decoded video sample: letterboxed smoothly into the output size,
    // then queued.  A sample without a source makes one.
    virtual void OnVideoSample(int64_t time, const Bitmap32& sample, bool bottomUp);
    // The same with a sample the writer may keep (no copy when it has the
    // output size); what it does not keep goes back to the pool.
    void OnVideoSample(int64_t time, Bitmap32&& sample, bool bottomUp);
    // A rendered picture, queued at its own size (letterboxed when written).
    virtual void OnPicture(int64_t time, const Bitmap32& picture, bool bottomUp);
    void OnAudioSample(int64_t time, const uint8_t* data, int32_t length);

    int64_t GetAudioBytesPerSecond() const { return audioBytesPerSecond_; }

    // Ends the current source, then the file.  False when the encoder failed
    // at any point (or there is none); the reason is in error().
    bool EndWrite();

    // Frames written so far, over all sources.
    int64_t framesWritten() const;

    // ---- pictures and the encoder (used by the sources) ----
    // Buffers of pictures that go round; shared with the decode thread.
    av::PicturePool& pool() { return pool_; }
    // A buffer of the output size (pixels unspecified).
    Bitmap32 takeFrame() { return pool_.take(width_, height_); }
    // Hands a composed frame to the encoder (upright rows); it becomes the
    // output frame, the movie's last written frame.
    void writeVideo(int64_t movieTime, Bitmap32&& frame);
    // Hands sound to the encoder.
    void writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes);

    // ---- the encoder's state ----
    bool hasEncoder() const { return encoder_ != nullptr; }
    av::Encoder* encoder() { return encoder_.get(); }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // The encoder's status and the system's error number behind the first
    // failure (Ok and 0 when none, or when the encoder could not be made).
    av::Status failure() const { return failure_; }
    int systemError() const { return systemError_; }
    // Records a failed encoder call (the first failure wins).  True when
    // the status is Ok.
    bool checkEncoder(av::Status status, const char* what);

    // ---- settings and state ----
    int32_t format() const { return format_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t fps() const { return fps_; }
    int32_t quality() const { return quality_; }
    const std::string& outputPath() const { return outputPath_; }
    int64_t outputPosition() const { return outputPosition_; }
    int32_t currentSourceIndex() const { return currentIndex_; }
    size_t sourceCount() const { return sources_.size(); }
    VideoManager* source(size_t i) { return i < sources_.size() ? sources_[i].get() : nullptr; }
    // The last written frame (cleared to 0 by Open until the first write).
    Bitmap32& outputFrame() { return output_; }
    EffectEngine& effects() { return effects_; }
    // One frame at the writer's frame rate, trunc(10^7 / fps).
    int64_t frameTicks() const;

    // The cut being written (not owned); its rotation and flips apply.
    const CutInfo* currentCut = nullptr;
    // The WMV setting of the production.  Rows reach the encoder upright
    // whatever it says (the encoder puts each format's rows in its order), so
    // no pixel is moved for it.
    bool flipOutput = false;

    FrameRenderedEvent OnFrameRendered;
    WritePositionEvent OnWritePosition;
    FrameWrittenEvent OnFrameWritten;

private:
    VideoManager* sourceForSample();
    void takeStageStatus();

    av::Library& library_;
    av::PicturePool pool_{6};  // outlives every picture handed out below
    std::unique_ptr<av::Encoder> encoder_;
    std::unique_ptr<EncodeStage> stage_;  // goes before the encoder
    bool pipelined_ = false;
    const std::atomic<bool>* stop_ = nullptr;
    int32_t format_ = 0;
    std::string outputPath_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t fps_ = kDefaultFps;
    int32_t quality_ = kDefaultQuality;
    int32_t audioBytesPerSecond_ = av::kBytesPerSecond;
    int64_t outputPosition_ = 0;
    int32_t currentIndex_ = -1;
    std::vector<std::unique_ptr<VideoManager>> sources_;
    MusicMix music_;
    EffectEngine effects_;
    int32_t sampleWidth_ = 0, sampleHeight_ = 0;  // samples are letterboxed to this
    Bitmap32 output_;
    bool failed_ = false;
    std::string error_;
    av::Status failure_ = av::Status::Ok;
    int systemError_ = 0;
};

}  // namespace zib
