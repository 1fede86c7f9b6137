/*
 * Runs the movie writer: it stores the output settings and creates the encoder, hands each sample
 * to the current source, and starts, ends and drops sources while keeping the output position.
 * Control flows from the caller's samples through sourceForSample into a VideoManager. The source
 * then calls back into writeVideo and writeAudio, which write to the encoder directly or through
 * the EncodeStage thread. Only the first failure is kept, through checkEncoder or takeStageStatus.
 * EndWrite finishes the last source, drains the stage and then ends the file.
 */
#include "engine/writer/write_manager.h"

#include "engine/util_common.h"

#include <QPainter>

#include <cstring>
#include <new>
#include <stdexcept>

namespace zib {

WriteManager::WriteManager(av::Library& library, std::string musicDir)
    : library_(library), music_(std::move(musicDir))
{
}

WriteManager::~WriteManager()
{
    // The encoder thread ends (what it still holds is written), then the
    // sources go, last first, writing nothing more.
    stage_.reset();
    while (!sources_.empty())
        sources_.pop_back();
    // The stage was built on a reference to *encoder_, so the encoder may go only after the stage
    // is gone.
    encoder_.reset();
    effects_.EffectRelease();
    // music_ deletes its file in its own destructor.
}

void WriteManager::SetOutput(int32_t format, int32_t width, int32_t height, int32_t fps, int32_t quality)
{
    format_ = format;
    width_ = width;
    height_ = height;
    fps_ = fps;
    quality_ = quality;
    // Without a usable size, any earlier sample size and effect setup stay in place; with none
    // set, OnVideoSample queues samples as they come.
    if (width > 0 && height > 0 && Bitmap32::sizeAllowed(width, height)) {
        // Samples are letterboxed to this size (into buffers of the pool).
        sampleWidth_ = width;
        sampleHeight_ = height;
        effects_.EffectInit(width, height);
    }
}

bool WriteManager::Open(const std::string& path)
{
    outputPath_ = path;
    encoder_.reset();
    std::string why;
    // The encoder always gets av::kFramesPerSecond, whatever fps_ holds.
    encoder_ = library_.createEncoder(format_, path, width_, height_, quality_, av::kFramesPerSecond, &why);
    if (!encoder_) {
        failed_ = true;
        error_ = "cannot create the encoder" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    // The old output buffer goes back to the pool before one of the new size is taken, so a second
    // Open does not hold two.
    pool_.give(std::move(output_));
    output_ = pool_.take(width_, height_);
    output_.clear(0);
    return true;
}

void WriteManager::takeStageStatus()
{
    // Once failed_ is set, later stage statuses are ignored and the first error text stands.
    if (!stage_ || failed_)
        return;
    const av::Status st = stage_->status();
    if (st == av::Status::Ok)
        return;
    failed_ = true;
    failure_ = st;
    systemError_ = stage_->systemError();
    const std::string detail = stage_->error();
    error_ = stage_->what() + " failed: " + (detail.empty() ? std::string(av::statusText(st)) : detail);
}

void WriteManager::writeVideo(int64_t movieTime, Bitmap32&& frame)
{
    // The frame stays as the last one written; the one before goes round.
    pool_.give(std::move(output_));
    // output_ keeps the frame even when nothing is written (no encoder, a failure, an empty
    // frame), so outputFrame() still shows the last composed picture.
    output_ = std::move(frame);
    if (!encoder_ || failed_ || output_.empty())
        return;
    if (stage_) {
        // Converted here, while the encoder's thread encodes the frame before.
        stage_->video(movieTime, encoder_->convertPicture(output_.bits(), false));
        takeStageStatus();
        return;
    }
    checkEncoder(encoder_->writeVideoFrame(movieTime, output_.bits(), false), "writing a frame");
}

void WriteManager::writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes)
{
    if (!encoder_ || failed_)
        return;
    if (stage_) {
        stage_->audio(time, pcm, bytes);
        takeStageStatus();
        return;
    }
    checkEncoder(encoder_->writeAudio(time, pcm, bytes), "writing sound");
}

bool WriteManager::AppendBgm(const uint8_t* data, int32_t length)
{
    return music_.appendBgm(data, length);
}

bool WriteManager::checkEncoder(av::Status status, const char* what)
{
    if (status == av::Status::Ok)
        return true;
    if (!failed_) {
        failed_ = true;
        failure_ = status;
        systemError_ = encoder_ ? encoder_->systemError() : 0;
        // The encoder's own text says what happened, with the system's
        // reason; the status word stands in only when it has none.
        const std::string detail = encoder_ ? encoder_->lastError() : std::string();
        error_ = std::string(what) + " failed: " + (detail.empty() ? std::string(av::statusText(status)) : detail);
    }
    return false;
}

void WriteManager::BeginWrite()
{
    if (!encoder_)
        return;
    // The stage is created only when beginWrite succeeds, setPipelined(true) came before, and no
    // stage exists yet.
    if (checkEncoder(encoder_->beginWrite(), "starting the movie file") && pipelined_ && !stage_)
        stage_ = std::make_unique<EncodeStage>(*encoder_, 1, stop_);
}

int64_t WriteManager::frameTicks() const
{
    const int32_t fps = fps_ > 0 ? fps_ : kDefaultFps;
    // For example, fps 30 gives 333,333 ticks; an fps of 0 or below falls back to kDefaultFps.
    return av::kTicksPerSecond / fps;
}

void WriteManager::NextSource()
{
    if (!sources_.empty()) {
        VideoManager& last = *sources_.back();
        // Finish must come first: it writes the frames still queued, which moves lastWrittenTime
        // forward.
        last.Finish();
        int64_t position = outputPosition_ + last.lastWrittenTime() + frameTicks();
        // Rounds up to an even count. For example, position 0, last frame at 2,000,000 and 333,333
        // ticks per frame give 2,333,333, which becomes (2,333,334 / 2) x 2 = 2,333,334.
        outputPosition_ = ((position + 1) / 2) * 2;
    }
    sources_.push_back(std::make_unique<VideoManager>(*this));
    sources_.back()->setStartPosition(outputPosition_);
    currentIndex_ = int32_t(sources_.size()) - 1;
}

bool WriteManager::DropCurrentSource()
{
    // Only the last source, and only before it queued or wrote a frame, can be taken back.
    if (sources_.empty() || currentIndex_ != int32_t(sources_.size()) - 1 || sources_.back()->gotFrame())
        return false;
    sources_.pop_back();
    // Back to where the source before it began: the next source follows
    // that one as if the dropped one had never been.
    outputPosition_ = sources_.empty() ? 0 : sources_.back()->startPosition();
    // When the list becomes empty this is -1 again, so the next sample starts a fresh source at
    // position 0.
    currentIndex_ = int32_t(sources_.size()) - 1;
    return true;
}

int64_t WriteManager::framesWritten() const
{
    int64_t n = 0;
    // Dropped sources are gone from the list and add nothing.
    for (const auto& s : sources_)
        n += s->framesWritten();
    return n;
}

VideoManager* WriteManager::CurrentSource()
{
    if (currentIndex_ < 0 || size_t(currentIndex_) >= sources_.size())
        return nullptr;
    return sources_[size_t(currentIndex_)].get();
}

void WriteManager::SetSourceStreams(bool hasVideo, bool hasAudio)
{
    if (VideoManager* s = CurrentSource())
        s->SetStreams(hasVideo, hasAudio);
}

void WriteManager::SetSourceRange(int64_t in, int64_t out)
{
    if (VideoManager* s = CurrentSource())
        s->SetRange(in, out);
}

VideoManager* WriteManager::sourceForSample()
{
    // Samples create a source only before the first one (index -1); after that they go to whatever
    // source is current.
    if (currentIndex_ == -1)
        NextSource();
    return CurrentSource();
}

void WriteManager::OnVideoSample(int64_t time, Bitmap32&& sample, bool bottomUp)
{
    VideoManager* source = sourceForSample();
    if (!source) {
        pool_.give(std::move(sample));
        return;
    }
    // The sample is passed through unchanged when no sample size is set, when it is empty, or when
    // it already has that size.
    if (sampleWidth_ <= 0 || sample.empty() || (sample.width() == sampleWidth_ && sample.height() == sampleHeight_)) {
        // The usual case: the clip already has the movie's size.
        source->AddFrame(time, std::move(sample), bottomUp, flipOutput);
        return;
    }
    Bitmap32 boxed = pool_.take(sampleWidth_, sampleHeight_);
    boxed.clear(0);
    const IntRect r = FitRect(0, 0, boxed.width(), boxed.height(), sample.width(), sample.height(), true, false);
    {
        QImage target = boxed.view();
        QPainter painter(&target);
        // Source mode replaces pixels instead of blending them, so the zero border stays wherever
        // the fitted rectangle does not reach.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(r.toQRect(), sample.constView());
    }
    pool_.give(std::move(sample));
    source->AddFrame(time, std::move(boxed), bottomUp, flipOutput);
}

void WriteManager::OnVideoSample(int64_t time, const Bitmap32& sample, bool bottomUp)
{
    // A copy that goes the way of a sample handed over.
    Bitmap32 copy = pool_.take(sample.width(), sample.height());
    // An empty sample yields the pool's buffer with nothing copied, which OnVideoSample then
    // queues as an empty picture.
    if (!sample.empty())
        std::memcpy(copy.bits(), sample.bits(), size_t(sample.width()) * size_t(sample.height()) * sizeof(Color32));
    OnVideoSample(time, std::move(copy), bottomUp);
}

void WriteManager::OnPicture(int64_t time, const Bitmap32& picture, bool bottomUp)
{
    if (VideoManager* source = sourceForSample())
        source->AddFrame(time, picture, bottomUp, flipOutput);
}

void WriteManager::OnAudioSample(int64_t time, const uint8_t* data, int32_t length)
{
    if (VideoManager* source = sourceForSample())
        source->AddAudio(time, data, length);
}

bool WriteManager::EndWrite()
{
    // The source is finished even without an encoder; its frames then reach writeVideo, which only
    // keeps them as the output frame.
    if (VideoManager* s = CurrentSource())
        s->Finish();
    if (!encoder_)
        return false;
    if (stage_) {
        // Everything handed over is written before the file is finished.
        stage_->finish();
        takeStageStatus();
        stage_.reset();
    }
    try {
        // endWrite may throw. bad_alloc becomes OutOfMemory and any other exception EncodeFailed,
        // unless an earlier failure already holds the error.
        checkEncoder(encoder_->endWrite(), "finishing the movie file");
    } catch (const std::exception& e) {
        if (!failed_) {
            failed_ = true;
            failure_ = dynamic_cast<const std::bad_alloc*>(&e) ? av::Status::OutOfMemory : av::Status::EncodeFailed;
            error_ = std::string("finishing the movie file failed: ") + e.what();
        }
    }
    return !failed_;
}

}  // namespace zib
