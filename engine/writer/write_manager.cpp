#include "engine/writer/write_manager.h"

#include "engine/util_common.h"

#include <QPainter>

#include <cstring>
#include <stdexcept>

namespace zib {

WriteManager::WriteManager(av::Library& library, std::string musicDir)
    : library_(library), music_(std::move(musicDir))
{
}

WriteManager::~WriteManager()
{
    // Last source first; they write nothing more.
    while (!sources_.empty())
        sources_.pop_back();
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
    if (width > 0 && height > 0 && Bitmap32::sizeAllowed(width, height)) {
        sampleBuffer_.setSize(width, height);
        sampleBuffer_.clear(0);
        effects_.EffectInit(width, height);
    }
}

bool WriteManager::Open(const std::string& path)
{
    outputPath_ = path;
    encoder_.reset();
    std::string why;
    encoder_ = library_.createEncoder(format_, path, width_, height_, quality_, av::kFramesPerSecond, &why);
    if (!encoder_) {
        failed_ = true;
        error_ = "cannot create the encoder" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    outputFrame_.setSize(width_, height_);
    outputFrame_.clear(0);
    return true;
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
        // The encoder's own text says what happened, with the system's
        // reason; the status word stands in only when it has none.
        const std::string detail = encoder_ ? encoder_->lastError() : std::string();
        error_ = std::string(what) + " failed: " + (detail.empty() ? std::string(av::statusText(status)) : detail);
    }
    return false;
}

void WriteManager::BeginWrite()
{
    if (encoder_)
        checkEncoder(encoder_->beginWrite(), "starting the movie file");
}

int64_t WriteManager::frameTicks() const
{
    const int32_t fps = fps_ > 0 ? fps_ : kDefaultFps;
    return av::kTicksPerSecond / fps;
}

void WriteManager::NextSource()
{
    if (!sources_.empty()) {
        VideoManager& last = *sources_.back();
        last.Finish();
        int64_t position = outputPosition_ + last.lastWrittenTime() + frameTicks();
        outputPosition_ = ((position + 1) / 2) * 2;
    }
    sources_.push_back(std::make_unique<VideoManager>(*this));
    sources_.back()->setStartPosition(outputPosition_);
    currentIndex_ = int32_t(sources_.size()) - 1;
}

bool WriteManager::DropCurrentSource()
{
    if (sources_.empty() || currentIndex_ != int32_t(sources_.size()) - 1 || sources_.back()->gotFrame())
        return false;
    sources_.pop_back();
    // Back to where the source before it began: the next source follows
    // that one as if the dropped one had never been.
    outputPosition_ = sources_.empty() ? 0 : sources_.back()->startPosition();
    currentIndex_ = int32_t(sources_.size()) - 1;
    return true;
}

int64_t WriteManager::framesWritten() const
{
    int64_t n = 0;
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
    if (currentIndex_ == -1)
        NextSource();
    return CurrentSource();
}

void WriteManager::OnVideoSample(int64_t time, const Bitmap32& sample, bool bottomUp)
{
    VideoManager* source = sourceForSample();
    if (!source)
        return;
    if (sampleBuffer_.empty() || sample.empty()) {
        source->AddFrame(time, sample, bottomUp, flipOutput);
        return;
    }
    if (sample.width() == sampleBuffer_.width() && sample.height() == sampleBuffer_.height()) {
        // The usual case: the clip already has the movie's size.
        std::memcpy(sampleBuffer_.bits(), sample.bits(),
                    size_t(sample.width()) * size_t(sample.height()) * sizeof(Color32));
    } else {
        const IntRect r = FitRect(0, 0, sampleBuffer_.width(), sampleBuffer_.height(), sample.width(),
                                  sample.height(), true, false);
        sampleBuffer_.clear(0);
        QImage target = sampleBuffer_.view();
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(r.toQRect(), sample.constView());
    }
    source->AddFrame(time, sampleBuffer_, bottomUp, flipOutput);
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
    if (VideoManager* s = CurrentSource())
        s->Finish();
    if (!encoder_)
        return false;
    try {
        checkEncoder(encoder_->endWrite(), "finishing the movie file");
    } catch (const std::exception& e) {
        if (!failed_) {
            failed_ = true;
            error_ = std::string("finishing the movie file failed: ") + e.what();
        }
    }
    return !failed_;
}

}  // namespace zib
