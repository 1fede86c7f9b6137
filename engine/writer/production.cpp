#include "engine/writer/production.h"

#include "engine/cut_info.h"
#include "engine/ending_roll.h"
#include "engine/logo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {

// Makes an empty, uniquely named hidden file beside `target`, with the same
// extension; "" when the folder cannot take it.
std::string makeTempBeside(const std::string& target, const std::string& extension)
{
    namespace fs = std::filesystem;
    const fs::path p(target);
    fs::path dir = p.parent_path();
    if (dir.empty())
        dir = ".";
    std::string leaf = ".";
    leaf += p.filename().string();
    leaf += ".XXXXXX";
    leaf += extension;
    const std::string name = (dir / leaf).string();
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = mkstemps(buf.data(), int(extension.size()));
    if (fd < 0)
        return {};
    // A finished movie gets the usual permissions, not those of a private file.
    (void)fchmod(fd, 0644);
    ::close(fd);
    return std::string(buf.data());
}

void removeFile(const std::string& path)
{
    if (!path.empty())
        std::remove(path.c_str());
}

bool isExistingFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Production::Production(av::Library& library) : library_(library) {}

void Production::cancel()
{
    cancel_.store(true);
    abortReader();
}

void Production::setReader(av::Reader* reader)
{
    std::lock_guard lock(readerMutex_);
    reader_ = reader;
    if (reader_ && cancel_.load())
        reader_->setAbort(true);
}

void Production::abortReader()
{
    std::lock_guard lock(readerMutex_);
    if (reader_)
        reader_->setAbort(true);
}

void Production::status(const std::string& text) const
{
    if (onStatus)
        onStatus(text);
}

int64_t Production::MovieLength(const std::vector<CutInfo*>& cuts)
{
    int64_t total = 0;
    for (const CutInfo* cut : cuts)
        if (cut)
            total = addTimeSaturated(total, subTimeSaturated(cut->end, cut->start));
    return total;
}

std::string Production::FormatName(int32_t format)
{
    std::string ext = av::formatExtension(format);
    if (ext.empty())
        return {};
    std::string name = ext.substr(1);
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void Production::DrawDecorations(Bitmap32& frame, const Bitmap32* border, const LogoObj* logo)
{
    if (border && !border->empty())
        frame.drawStretched(frame.boundsRect(), *border);
    if (logo)
        logo->Draw(frame);
}

bool Production::feedStill(WriteManager& writer, int32_t fps, int64_t D,
                           const std::function<const Bitmap32&(int64_t)>& render)
{
    if (fps <= 0)
        fps = WriteManager::kDefaultFps;
    std::vector<uint8_t> silence;
    int64_t k = 0, t = 0, prev = 0;
    while (t <= D) {
        if (stopping(writer))
            return false;
        const int64_t n = VideoManager::WholeFrames(VideoManager::BytesOf(t - prev));
        silence.assign(size_t(n), 0);
        writer.OnPicture(t, render(t), false);
        writer.OnAudioSample(t, silence.data(), int32_t(n));
        ++k;
        prev = t;
        t = k * av::kTicksPerSecond / fps;
    }
    return true;
}

bool Production::MakePictureCut(WriteManager& writer, int32_t fps, const CutInfo& cut)
{
    if ((cut.kind != CutKind::Picture && cut.kind != CutKind::Cover) || cut.picture.empty())
        return true;
    const int64_t D = subTimeSaturated(cut.end, cut.start);
    writer.NextSource();
    writer.SetSourceStreams(true, true);
    writer.SetSourceRange(0, D);
    if (VideoManager* s = writer.CurrentSource())
        s->SetEffect(cut.transitionEffect, cut.transitionSeconds);
    const Bitmap32 picture = cut.picture;
    return feedStill(writer, fps, D, [&](int64_t) -> const Bitmap32& { return picture; });
}

bool Production::MakeEndingCut(WriteManager& writer, int32_t fps, const CutInfo& cut)
{
    if (cut.kind != CutKind::Ending || cut.picture.empty())
        return true;
    const int64_t D = subTimeSaturated(cut.end, cut.start);
    writer.NextSource();
    writer.SetSourceStreams(true, true);
    writer.SetSourceRange(0, D);
    if (VideoManager* s = writer.CurrentSource())
        s->SetEffect(cut.transitionEffect, cut.transitionSeconds);
    Bitmap32 roll;
    MakeEndingRoll(roll, cut.endings, writer.width(), writer.height());
    Bitmap32 frame;
    return feedStill(writer, fps, D, [&](int64_t t) -> const Bitmap32& {
        frame = cut.picture;
        PlaceEndingRoll(frame, roll, t, D);
        return frame;
    });
}

ProductionResult Production::run(const std::vector<CutInfo*>& cuts, const ProductionSettings& settings)
{
    ProductionResult result;
    const std::string name = FormatName(settings.format);
    if (name.empty()) {
        result.message = "unknown output format " + std::to_string(settings.format);
        return result;
    }
    const std::string extension = av::formatExtension(settings.format);
    const int64_t movieLength = MovieLength(cuts);

    const std::string tempPath = makeTempBeside(settings.outputPath, extension);
    if (tempPath.empty()) {
        result.message = "cannot create a file beside " + settings.outputPath;
        return result;
    }

    // The writer goes before the temporary file is removed: freeing it
    // closes the encoder's file and deletes the music file.
    auto writer = std::make_unique<WriteManager>(library_, settings.tempDir);
    auto giveUp = [&](ProductionResult::Outcome outcome, std::string message) {
        setReader(nullptr);
        writer.reset();
        removeFile(tempPath);
        result.outcome = outcome;
        result.message = std::move(message);
        return result;
    };

    writer->flipOutput = settings.format == int32_t(av::Format::Wmv);
    writer->OnFrameRendered = [&](WriteManager& sender, Bitmap32& frame) {
        if (cancel_.load()) {
            abortReader();
            return;
        }
        DrawDecorations(frame, settings.border, settings.logo);
        if (onFrameRendered)
            onFrameRendered(sender, frame);
    };
    writer->OnWritePosition = [&](WriteManager& sender, Bitmap32& frame, int64_t time) {
        if (onProgress)
            onProgress(time, movieLength);
        if (onWritePosition)
            onWritePosition(sender, frame, time);
    };
    writer->OnFrameWritten = [&](WriteManager& sender) {
        if (sender.failed())
            abortReader();
        if (onFrameWritten)
            onFrameWritten(sender);
    };

    writer->SetOutput(settings.format, settings.width, settings.height, WriteManager::kDefaultFps, settings.bitRate);
    if (!writer->Open(tempPath))
        return giveUp(ProductionResult::Outcome::Failed, writer->error());

    // Background music, decoded once into the writer's music file.
    bool musicFailed = false;
    for (size_t i = 0; i < settings.musicFiles.size() && !cancel_.load(); ++i) {
        const std::string& path = settings.musicFiles[i];
        if (!isExistingFile(path))
            continue;
        status("배경음악 ( " + std::to_string(i + 1) + " ) 을 준비 중 입니다...");
        std::unique_ptr<av::Reader> reader = library_.openReader(path);
        if (!reader)
            continue;
        setReader(reader.get());
        WriteManager& w = *writer;
        av::SoundSink music = [&](int64_t t, const uint8_t* pcm, int32_t bytes) -> int {
            if (cancel_.load()) {
                abortReader();
                return -1;
            }
            try {
                if (!w.AppendBgm(pcm, bytes)) {
                    musicFailed = true;
                    abortReader();
                    return -1;
                }
                if (onProgress)
                    onProgress(t, movieLength);
            } catch (const std::exception&) {
            }
            return 0;
        };
        reader->copy(0, movieLength, nullptr, music);
        setReader(nullptr);
        reader.reset();
        if (musicFailed)
            return giveUp(ProductionResult::Outcome::Failed, "cannot write the temporary music file");
    }
    if (cancel_.load())
        return giveUp(ProductionResult::Outcome::Cancelled, {});

    writer->SetBgmVolume(settings.musicVolume);
    writer->SetClipVolume(settings.clipVolume);
    writer->BeginWrite();

    const std::string making = "동영상을 " + name + "로 제작 중 입니다...";
    status(making);

    const size_t n = cuts.size();
    for (size_t i = 0; i < n && !stopping(*writer); ++i) {
        CutInfo* cut = cuts[i];
        if (!cut)
            continue;
        writer->currentCut = cut;
        switch (cut->kind) {
        case CutKind::Video: {
            std::string openError;
            std::unique_ptr<av::Reader> reader = library_.openReader(cut->sourceFile, &openError);
            // A cut whose file is gone or unreadable would silently drop out
            // of the movie; the user is told instead.
            if (!reader)
                return giveUp(ProductionResult::Outcome::Failed,
                              "cannot open " + cut->sourceFile +
                                  (openError.empty() ? std::string() : ": " + openError));
            setReader(reader.get());
            writer->NextSource();
            if (VideoManager* s = writer->CurrentSource()) {
                s->SetOverlay(&cut->objects);
                s->SetEffect(cut->transitionEffect, cut->transitionSeconds);
            }
            writer->SetSourceStreams(reader->hasVideo(), reader->hasAudio());
            writer->SetSourceRange(cut->start, cut->end);
            status(making + "  ( " + std::to_string(i + 1) + " / " + std::to_string(n) + " )");
            WriteManager& w = *writer;
            av::VideoSink video = [&](int64_t t, const Bitmap32& frame) -> int {
                if (stopping(w)) {
                    abortReader();
                    return -1;
                }
                try {
                    w.OnVideoSample(t, frame, false);
                } catch (const std::exception&) {
                }
                return 0;
            };
            av::SoundSink sound = [&](int64_t t, const uint8_t* pcm, int32_t bytes) -> int {
                if (stopping(w)) {
                    abortReader();
                    return -1;
                }
                try {
                    w.OnAudioSample(t, pcm, bytes);
                } catch (const std::exception&) {
                }
                return 0;
            };
            const av::Status r = reader->copy(cut->start, cut->end, video, sound);
            setReader(nullptr);
            reader.reset();
            // A source that breaks off in the middle is a failed production,
            // not a shorter movie.
            if (r != av::Status::Ok && r != av::Status::Aborted && !cancel_.load() && !writer->failed())
                return giveUp(ProductionResult::Outcome::Failed,
                              "cannot decode " + cut->sourceFile + ": " + av::statusText(r));
            break;
        }
        case CutKind::Picture:
        case CutKind::Cover:
            MakePictureCut(*writer, WriteManager::kDefaultFps, *cut);
            break;
        case CutKind::Ending:
            MakeEndingCut(*writer, WriteManager::kDefaultFps, *cut);
            break;
        }
    }
    writer->currentCut = nullptr;

    if (cancel_.load())
        return giveUp(ProductionResult::Outcome::Cancelled, {});
    if (writer->failed())
        return giveUp(ProductionResult::Outcome::Failed, writer->error());

    status("동영상 제작을 완료 중 입니다...");
    if (!writer->EndWrite())
        return giveUp(ProductionResult::Outcome::Failed, writer->error());
    writer.reset();

    std::error_code ec;
    std::filesystem::rename(tempPath, settings.outputPath, ec);
    if (ec) {
        removeFile(tempPath);
        result.outcome = ProductionResult::Outcome::Failed;
        result.message = "cannot move the movie to " + settings.outputPath + ": " + ec.message();
        return result;
    }
    status("동영상 제작을 완료하였습니다...");
    result.outcome = ProductionResult::Outcome::Ok;
    result.path = settings.outputPath;
    return result;
}

}  // namespace zib
