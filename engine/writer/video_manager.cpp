#include "engine/writer/video_manager.h"

#include "engine/writer/frame_compose.h"
#include "engine/objects/frame_obj.h"
#include "engine/writer/write_manager.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace zib {

namespace {

using Wide = __int128;

constexpr int64_t kB = av::kBytesPerSecond;
constexpr int64_t kTicks = av::kTicksPerSecond;

int64_t clampWide(Wide v)
{
    if (v > Wide(INT64_MAX))
        return INT64_MAX;
    if (v < Wide(INT64_MIN))
        return INT64_MIN;
    return int64_t(v);
}

int64_t pictureBytes(const Bitmap32& b)
{
    return int64_t(b.width()) * int64_t(b.height()) * int64_t(sizeof(Color32));
}

}  // namespace

// ---- VideoFrame ----------------------------------------------------------

VideoFrame::~VideoFrame() = default;

bool VideoFrame::SetBitmap32(const Bitmap32& source)
{
    try {
        // A buffer of the right size is overwritten whole by an opaque copy.
        if (picture.width() != source.width() || picture.height() != source.height() ||
            source.drawMode() != DrawMode::Opaque)
            picture.setSize(source.width(), source.height());
        if (!picture.empty()) {
            if (source.drawMode() == DrawMode::Opaque)
                std::memcpy(picture.bits(), source.bits(),
                            size_t(source.width()) * size_t(source.height()) * sizeof(Color32));
            else
                picture.draw(0, 0, source);
        }
    } catch (const std::exception&) {
        try {
            if (source.width() > 0 && source.height() != 0 && Bitmap32::sizeAllowed(source.width(), source.height()))
                picture.setSize(source.width(), source.height());
            else
                picture.setSize(640, 480);
            picture.clear(0);
        } catch (const std::exception&) {
            picture.setSize(0, 0);
        }
    }
    if (picture.empty())
        return false;
    if (bottomUp)
        FlipVertical(picture);
    return true;
}

// ---- counting rules --------------------------------------------------------

int64_t VideoManager::BytesOf(int64_t duration)
{
    return clampWide(Wide(kB) * duration / kTicks);
}

int64_t VideoManager::WholeFrames(int64_t bytes)
{
    constexpr int64_t f = av::kBytesPerSampleFrame;
    if (bytes <= 0)
        return bytes - bytes % f;  // toward zero; only a guard, counts are never negative here
    if (bytes > INT64_MAX - f)
        return INT64_MAX - INT64_MAX % f;
    return ((bytes + f - 1) / f) * f;
}

int64_t VideoManager::DurationOf(int64_t bytes)
{
    return clampWide(Wide(bytes) * kTicks / kB);
}

// ---- VideoManager ----------------------------------------------------------

VideoManager::VideoManager(WriteManager& writer) : writer_(writer) {}

VideoManager::~VideoManager()
{
    // Everything that could be written was written by the last Flush (or by
    // Finish); what is left is dropped, last frame first.
    while (!queue_.empty())
        queue_.pop_back();
}

void VideoManager::SetStreams(bool hasVideo, bool hasAudio)
{
    hasVideo_ = hasVideo;
    hasAudio_ = hasAudio;
}

void VideoManager::SetRange(int64_t in, int64_t out)
{
    inPoint_ = in;
    outPoint_ = out;
}

void VideoManager::SetEffect(int32_t effect, int32_t seconds)
{
    effect_ = effect;
    effectSeconds_ = seconds;
}

void VideoManager::SetOverlay(FrameObjs* objects)
{
    overlay_ = objects;
    if (overlay_)
        overlay_->Prepare();
}

void VideoManager::dropPending(int64_t n)
{
    pendingHead_ += size_t(n);
    if (pendingHead_ >= pending_.size()) {
        pending_.clear();
        pendingHead_ = 0;
    } else if (pendingHead_ > 65536 && pendingHead_ * 2 > pending_.size()) {
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingHead_));
        pendingHead_ = 0;
    }
}

void VideoManager::insertSilence(int64_t n)
{
    if (n <= 0)
        return;
    if (pendingHead_ >= size_t(n)) {
        pendingHead_ -= size_t(n);
        std::memset(pending_.data() + pendingHead_, 0, size_t(n));
        return;
    }
    pending_.insert(pending_.begin() + std::ptrdiff_t(pendingHead_), size_t(n), uint8_t(0));
}

void VideoManager::appendSilence(int64_t n)
{
    if (n > 0)
        pending_.insert(pending_.end(), size_t(n), uint8_t(0));
}

void VideoManager::alignSound()
{
    if (firstFrameTime_ < audioStart_) {
        // The sound begins later: silence in front.
        const int64_t n = WholeFrames(BytesOf(audioStart_ - firstFrameTime_));
        insertSilence(n);
        audioStart_ = clampWide((Wide(audioStart_) * kB - Wide(n) * kTicks) / kB);
        audioWritten_ = audioStart_;
    } else {
        // The sound begins earlier or together: its head is dropped.
        const int64_t n = std::min(WholeFrames(BytesOf(firstFrameTime_ - audioStart_)), pendingBytes());
        dropPending(n);
        if (pendingBytes() == 0 && n > 0) {
            // All of it lay before the first frame: the next chunk is the first.
            audioStart_ = -1;
            audioWritten_ = -1;
            return;
        }
        audioStart_ = clampWide((Wide(n) * kTicks + Wide(audioStart_) * kB) / kB);
        audioWritten_ = audioStart_;
    }
}

void VideoManager::AddFrame(int64_t t, const Bitmap32& picture, bool bottomUp, bool flipOnOutput)
{
    if (inPoint_ != -1 && t < inPoint_)
        return;
    auto frame = std::make_unique<VideoFrame>();
    frame->time = t;
    frame->bottomUp = bottomUp;
    frame->flipOnOutput = flipOnOutput;
    // A buffer that goes round, when the copy is a plain one.
    if (picture.drawMode() == DrawMode::Opaque && !picture.empty())
        frame->picture = writer_.pool().take(picture.width(), picture.height());
    if (!frame->SetBitmap32(picture))
        return;
    addFrame(std::move(frame));
}

void VideoManager::AddFrame(int64_t t, Bitmap32&& picture, bool bottomUp, bool flipOnOutput)
{
    if (inPoint_ != -1 && t < inPoint_) {
        writer_.pool().give(std::move(picture));
        return;
    }
    if (picture.empty() || picture.drawMode() != DrawMode::Opaque || picture.masterAlpha() != 255) {
        // Drawn into a picture of its own, as a shared one would be.
        AddFrame(t, static_cast<const Bitmap32&>(picture), bottomUp, flipOnOutput);
        writer_.pool().give(std::move(picture));
        return;
    }
    auto frame = std::make_unique<VideoFrame>();
    frame->time = t;
    frame->bottomUp = bottomUp;
    frame->flipOnOutput = flipOnOutput;
    frame->picture = std::move(picture);
    if (bottomUp)
        FlipVertical(frame->picture);
    addFrame(std::move(frame));
}

void VideoManager::addFrame(VideoFramePtr frame)
{
    const int64_t t = frame->time;
    if (firstFrameTime_ != -1 && firstFrameTime_ < outPoint_ && t >= outPoint_) {
        // The cut ends here: a frame at or past its out point belongs after
        // it, whether the clip's sound would reach that far or not.
        writer_.pool().give(std::move(frame->picture));
        return;
    }
    // Silence for a source without sound covers the gap since the frame
    // before this one.
    const int64_t prev = lastAddedTime_ == -1 ? t : lastAddedTime_;
    lastAddedTime_ = t;

    if (firstFrameTime_ == -1 && effect_ > 0 && effectSeconds_ > 0) {
        // The transition of this source starts from what the movie shows now
        // (the frames reach the encoder upright, so it is upright too).  A
        // source without a transition keeps no copy of it.
        previousFrame_ = writer_.outputFrame();
    }
    const bool first = firstFrameTime_ == -1 && queue_.empty();
    queuedBytes_ += pictureBytes(frame->picture);
    queue_.push_back(std::move(frame));

    if (hasAudio_) {
        if (first) {
            firstFrameTime_ = t;
            if (overlay_)
                overlay_->ShiftStart(inPoint_, t);
            if (audioStart_ != -1)
                alignSound();
        }
    } else {
        if (first) {
            firstFrameTime_ = t;
            audioStart_ = t;
            audioWritten_ = t;
            if (overlay_)
                overlay_->ShiftStart(inPoint_, t);
        }
        if (t > prev)
            appendSilence(WholeFrames(BytesOf(t - prev)));
    }
    if ((queuedSpan() >= kMaxQueuedTicks || queuedBytes_ > kMaxQueuedBytes) && firstFrameTime_ != -1) {
        // The sound does not come: silence up to the newest frame lets the
        // ones before it go out.
        if (audioStart_ == -1) {
            audioStart_ = firstFrameTime_;
            audioWritten_ = firstFrameTime_;
        }
        const int64_t newest = queue_.back()->time;
        if (covered() < newest)
            appendSilence(WholeFrames(BytesOf(newest - covered())));
        soundByTime_ = true;
    }
    Flush();
}

void VideoManager::AddAudio(int64_t t, const uint8_t* data, int64_t length)
{
    length -= length % av::kBytesPerSampleFrame;
    if (length < 0 || (length > 0 && !data))
        return;
    if (soundByTime_ && audioStart_ != -1) {
        // Silence stood in for missing sound: this chunk goes where its time
        // says, after more silence or with its head dropped.
        constexpr int64_t kTolerance = av::kTicksPerMs;
        const int64_t at = covered();
        if (t > at + kTolerance) {
            appendSilence(WholeFrames(BytesOf(t - at)));
        } else if (t < at - kTolerance) {
            const int64_t skip = std::min(WholeFrames(BytesOf(at - t)), length);
            data += skip;
            length -= skip;
        }
    }
    const bool wasEmpty = pendingBytes() == 0;
    if (length > 0)
        pending_.insert(pending_.end(), data, data + length);
    if (audioStart_ == -1 && wasEmpty) {
        audioStart_ = t;
        audioWritten_ = t;
        if (firstFrameTime_ != -1)
            alignSound();
    }
    Flush();
}

void VideoManager::Flush()
{
    if (firstFrameTime_ == -1 || audioStart_ == -1)
        return;
    while (!queue_.empty()) {
        VideoFrame& frame = *queue_.front();
        if (frame.time != firstFrameTime_ && covered() <= frame.time)
            break;
        queuedBytes_ -= pictureBytes(frame.picture);
        WriteFrame(frame);
        WriteAudio(frame.time);
        writer_.pool().give(std::move(frame.picture));  // when composition did not take it
        queue_.pop_front();
    }
}

void VideoManager::WriteAudio(int64_t T)
{
    if (audioStart_ == -1 || covered() <= T)
        return;
    int64_t n = BytesOf(T - audioWritten_);
    if (n <= 0)
        return;
    n = std::min(WholeFrames(n), pendingBytes());
    writeSound(n);
}

void VideoManager::writeSound(int64_t n)
{
    if (n <= 0)
        return;
    const int64_t d = DurationOf(n);
    soundScratch_.assign(pendingData(), pendingData() + n);
    dropPending(n);
    writer_.MixBgm(soundScratch_.data(), n);
    writer_.writeAudio(writer_.outputPosition() + (audioWritten_ - audioStart_), soundScratch_.data(), n);
    audioWritten_ += d;
}

void VideoManager::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (firstFrameTime_ == -1)
        return;  // no picture ever came: nothing belongs to the movie
    if (audioStart_ == -1) {
        // The clip's sound never came (or all of it lay before the first
        // frame): the pictures go out with silence.
        audioStart_ = firstFrameTime_;
        audioWritten_ = firstFrameTime_;
    }
    const int64_t lastTime = queue_.empty() ? firstFrameTime_ + lastWrittenTime_ : queue_.back()->time;
    // The sound runs to the end of the last frame, where the next source
    // begins.
    const int64_t end = lastTime + writer_.frameTicks();
    if (covered() < end) {
        appendSilence(WholeFrames(BytesOf(end - covered())));
        while (covered() < end)
            appendSilence(av::kBytesPerSampleFrame);
    }
    Flush();
    if (end > audioWritten_)
        writeSound(std::min(WholeFrames(BytesOf(end - audioWritten_)), pendingBytes()));
    // Sound past the end of the last frame does not belong to the movie.
    pending_.clear();
    pendingHead_ = 0;
    // The transition's start picture is not needed any more (a source stays
    // in the writer's list until the end of the production).
    previousFrame_ = Bitmap32();
}

}  // namespace zib
