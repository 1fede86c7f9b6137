/*
 * Turns a list of cuts and settings into a finished movie file. run() checks the format, creates a
 * MovieFile and sets up a WriteManager whose callbacks draw decorations, report progress and abort
 * the reader. It decodes background music into the writer's music file, then writes each cut:
 * video cuts through decodeCut, whose decode thread feeds the composition through a bounded queue,
 * and picture, cover and ending cuts through feedStill. Finally it ends the write, frees the
 * writer and commits the file, while early exits go through giveUp. cancel() may come from another
 * thread: it sets the flag and aborts the reader registered with setReader.
 */
#include "engine/writer/production.h"

#include "engine/cut_info.h"
#include "engine/ending_roll.h"
#include "engine/logo.h"
#include "engine/objects/obj_balloon.h"
#include "engine/writer/bounded_queue.h"
#include "engine/writer/movie_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {

bool isExistingFile(const std::string& path)
{
    std::error_code ec;
    // An empty path is rejected before the file system is asked, and the error_code form gives
    // false instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Production::Production(av::Library& library) : library_(library) {}

void Production::cancel()
{
    // The flag is set before the reader is aborted, so a reader registered later is aborted by
    // setReader itself.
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
    // The extension's first character, the dot, is dropped and the rest upper-cased: ".wmv" gives
    // "WMV".
    std::string name = ext.substr(1);
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void Production::DrawDecorations(Bitmap32& frame, const Bitmap32* border, const LogoObj* logo)
{
    // The border is stretched over the whole frame first, so the logo lands on top of it.
    if (border && !border->empty())
        frame.drawStretched(frame.boundsRect(), *border);
    if (logo)
        logo->Draw(frame);
}

bool Production::feedStill(WriteManager& writer, int32_t fps, int64_t D,
                           const std::function<const Bitmap32&(int64_t)>& render)
{
    // A non-positive rate falls back to the default, which also keeps the division by fps below
    // from being by zero.
    if (fps <= 0)
        fps = WriteManager::kDefaultFps;
    std::vector<uint8_t> silence;
    int64_t k = 0, t = 0, prev = 0;
    // Frame k is placed at k * kTicksPerSecond / fps, and t <= D lets a frame fall at D itself.
    // Each frame carries silence for the time since the previous one, so the sound keeps pace; the
    // first frame, at t = 0, covers a span of zero.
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
    // Any other kind, or a cut without a picture, adds nothing and still returns true, so the run
    // goes on.
    if ((cut.kind != CutKind::Picture && cut.kind != CutKind::Cover) || cut.picture.empty())
        return true;
    const int64_t D = subTimeSaturated(cut.end, cut.start);
    writer.NextSource();
    writer.SetSourceStreams(true, true);
    // A still cut is a source of its own that runs from 0 to D, whatever its start in the cut
    // list.
    writer.SetSourceRange(0, D);
    if (VideoManager* s = writer.CurrentSource())
        s->SetEffect(cut.transitionEffect, cut.transitionSeconds);
    // The picture is copied once, and the lambda returns that same bitmap for every frame.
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
    EndingRoll roll;
    MakeEndingRoll(roll, cut.endings, writer.width(), writer.height());
    Bitmap32 frame;
    return feedStill(writer, fps, D, [&](int64_t t) -> const Bitmap32& {
        // Each frame starts from a fresh copy of the cut's picture, because PlaceEndingRoll draws
        // onto it for time t.
        frame = cut.picture;
        PlaceEndingRoll(frame, roll, t, D);
        return frame;
    });
}

namespace {

// What the decode thread hands to the composition, in decode order.
struct DecodeEvent {
    enum class Kind { Picture, Sound, End } kind = Kind::End;
    int64_t time = 0;
    Bitmap32 picture;
    std::vector<uint8_t> pcm;
    av::Status status = av::Status::Ok;  // End: how the decode ended
};

// Between decode and composition: events in all, and of them pictures.
constexpr size_t kDecodeQueue = 8;
// At most 8 events wait, only 1 of them a picture, so the decoder stays one picture ahead while
// sound may run further ahead.
constexpr size_t kDecodePictures = 1;

}  // namespace

av::Status Production::decodeCut(WriteManager& writer, av::Reader& reader, int64_t start, int64_t end)
{
    // The decode runs on a thread of its own, a few events ahead; the
    // composition takes them here in exactly the order they were decoded.
    BoundedQueue<DecodeEvent> events(kDecodeQueue, kDecodePictures);
    std::atomic<bool> quit{false};
    // The thread captures events, quit and reader by reference. They outlive it because join()
    // below is reached once the End event arrives.
    std::thread decoder([&] {
        DecodeEvent last;
        try {
            last.status = reader.copyPictures(
                start, end, writer.pool(),
                [&](int64_t t, Bitmap32& picture) -> int {
                    if (quit.load() || cancel_.load())
                        return -1;
                    DecodeEvent e;
                    e.kind = DecodeEvent::Kind::Picture;
                    e.time = t;
                    e.picture = std::move(picture);
                    // Pictures count against the one-picture limit; sound is pushed without that
                    // flag.
                    events.push(std::move(e), true);
                    return 0;
                },
                [&](int64_t t, const uint8_t* pcm, int32_t bytes) -> int {
                    if (quit.load() || cancel_.load())
                        return -1;
                    DecodeEvent e;
                    e.kind = DecodeEvent::Kind::Sound;
                    e.time = t;
                    if (pcm && bytes > 0)
                        e.pcm.assign(pcm, pcm + bytes);
                    events.push(std::move(e));
                    return 0;
                },
                // A picture is converted only once there is room for it.
                [&] {
                    // Returns false once quit or a cancel is set, so the reader is told not to go
                    // on.
                    events.waitForRoom(true);
                    return !quit.load() && !cancel_.load();
                });
        } catch (const std::exception&) {
            // An exception on the decode thread becomes DecodeFailed. The End event is still
            // pushed, so the loop below sees an end.
            last.status = av::Status::DecodeFailed;
        }
        last.kind = DecodeEvent::Kind::End;
        events.push(std::move(last));
    });

    av::Status result = av::Status::Ok;
    for (;;) {
        DecodeEvent e = events.pop();
        if (e.kind == DecodeEvent::Kind::End) {
            result = e.status;
            break;
        }
        // After a stop the loop keeps popping, so a decode thread blocked in push can go on and
        // reach its End event.
        if (stopping(writer)) {
            // Cancelled or failed: the decode is told to stop; what it
            // still sends is dropped.
            quit.store(true);
            abortReader();
            // A dropped picture goes back to the writer's pool.
            writer.pool().give(std::move(e.picture));
            continue;
        }
        try {
            if (e.kind == DecodeEvent::Kind::Picture)
                writer.OnVideoSample(e.time, std::move(e.picture), false);
            else
                writer.OnAudioSample(e.time, e.pcm.data(), int32_t(e.pcm.size()));
        } catch (const std::exception&) {
        }
    }
    decoder.join();
    return result;
}

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement containing the searched text is
    // not replaced again: "a" to "aa" in "a" gives "aa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What a failure of the writer's encoder means for the user.
ProductionResult::Failure failureOf(av::Status s)
{
    switch (s) {
    // Write errors and lack of memory get failures of their own; every other status counts as an
    // encoding failure.
    case av::Status::WriteFailed: return ProductionResult::Failure::WriteFile;
    case av::Status::OutOfMemory: return ProductionResult::Failure::Memory;
    default: return ProductionResult::Failure::Encode;
    }
}

}  // namespace

ProductionResult Production::run(const std::vector<CutInfo*>& cuts, const ProductionSettings& settings)
{
    ProductionResult result;
    const std::string name = FormatName(settings.format);
    if (name.empty()) {
        result.message = "unknown output format " + std::to_string(settings.format);
        result.failure = ProductionResult::Failure::Settings;
        return result;
    }
    const std::string extension = av::formatExtension(settings.format);
    const int64_t movieLength = MovieLength(cuts);

    MovieFile movie;
    // create() writes the reason into result.message. Its errno goes into systemError for
    // ProductionFailureText.
    if (!movie.create(settings.outputPath, extension, &result.message)) {
        result.failure = ProductionResult::Failure::CreateFile;
        result.systemError = movie.systemError();
        return result;
    }
    // Messages name the user's file, not the name we write it under.
    auto named = [&](std::string text) {
        // Writer errors may name writePath, a hidden or /proc/self/fd name. Each occurrence is
        // replaced by the user's output path.
        replaceAll(text, movie.writePath(), settings.outputPath);
        return text;
    };

    // The writer goes before the temporary file is removed: freeing it
    // closes the encoder's file and deletes the music file.
    auto writer = std::make_unique<WriteManager>(library_, settings.tempDir);
    // Every failed or cancelled exit after the writer exists goes through here. The reader is
    // unregistered, then the writer freed, then the file discarded.
    auto giveUp = [&](ProductionResult::Outcome outcome, std::string message,
                      ProductionResult::Failure failure = ProductionResult::Failure::None, int systemError = 0) {
        result.message = named(std::move(message));
        result.failure = failure;
        result.systemError = systemError;
        setReader(nullptr);
        writer.reset();
        movie.discard();
        result.outcome = outcome;
        return result;
    };

    writer->flipOutput = settings.format == int32_t(av::Format::Wmv);
    // Decoding, composition and encoding overlap on three threads.
    writer->setPipelined(true);
    writer->setStopFlag(&cancel_);
    writer->OnFrameRendered = [&](WriteManager& sender, Bitmap32& frame) {
        // After a cancel the frame is left undecorated and the reader is aborted, which ends the
        // cut's decode.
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
        // A writer that has failed aborts the current reader, so the cut's decode ends early.
        if (sender.failed())
            abortReader();
        if (onFrameWritten)
            onFrameWritten(sender);
    };

    writer->SetOutput(settings.format, settings.width, settings.height, WriteManager::kDefaultFps, settings.bitRate);
    // The encoder writes to the temporary file's path, never to the output path.
    if (!writer->Open(movie.writePath()))
        return giveUp(ProductionResult::Outcome::Failed, writer->error(), ProductionResult::Failure::EncoderStart);
    auto writerFailed = [&] {
        return giveUp(ProductionResult::Outcome::Failed, writer->error(), failureOf(writer->failure()),
                      writer->systemError());
    };

    // Background music, decoded once into the writer's music file.  A file
    // that cannot be opened or decoded is passed over (and named).
    bool musicFailed = false;
    // Music files are tried in order until a cancel. A missing, unopenable or soundless file is
    // listed in musicLeftOut and skipped.
    for (size_t i = 0; i < settings.musicFiles.size() && !cancel_.load(); ++i) {
        const std::string& path = settings.musicFiles[i];
        if (!isExistingFile(path)) {
            result.musicLeftOut.push_back({path, "the file does not exist"});
            continue;
        }
        status("배경음악 ( " + std::to_string(i + 1) + " ) 을 준비 중 입니다...");
        std::string openError;
        std::unique_ptr<av::Reader> reader = library_.openReader(path, &openError);
        if (!reader || !reader->hasAudio()) {
            result.musicLeftOut.push_back({path, reader ? "the file has no sound" : openError});
            continue;
        }
        setReader(reader.get());
        WriteManager& w = *writer;
        // This is the music file's size before this song, kept so a song that breaks off can be
        // cut back to it.
        const int64_t before = w.music().musicBytes();
        av::SoundSink music = [&](int64_t t, const uint8_t* pcm, int32_t bytes) -> int {
            if (cancel_.load()) {
                abortReader();
                return -1;
            }
            try {
                // A failed append ends the whole production, unlike a bad song, which only leaves
                // that song out.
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
        // Music is decoded from 0 only up to the movie's length, with no picture sink.
        const av::Status r = reader->copy(0, movieLength, nullptr, music);
        setReader(nullptr);
        if (musicFailed)
            return giveUp(ProductionResult::Outcome::Failed, "cannot write the temporary music file",
                          ProductionResult::Failure::MusicFile);
        if (cancel_.load())
            break;
        if (r != av::Status::Ok) {
            // Half a song is not what was asked for: all of it goes.
            w.music().truncateBgm(before);
            const std::string why = reader->lastError();
            result.musicLeftOut.push_back({path, std::string(av::statusText(r)) + (why.empty() ? "" : ": " + why)});
        }
    }
    if (cancel_.load())
        return giveUp(ProductionResult::Outcome::Cancelled, {});

    // The volumes are set, and BeginWrite called, only once all music is in the music file.
    writer->SetBgmVolume(settings.musicVolume);
    writer->SetClipVolume(settings.clipVolume);
    writer->BeginWrite();

    const std::string making = "동영상을 " + name + "로 제작 중 입니다...";
    status(making);

    const size_t n = cuts.size();
    // stopping(*writer) is tested before each cut, so cuts after a cancel or writer failure are
    // not written.
    for (size_t i = 0; i < n && !stopping(*writer); ++i) {
        CutInfo* cut = cuts[i];
        if (!cut)
            continue;
        // The frame composition reads currentCut to orient this cut's frames; it is cleared after
        // the loop.
        writer->currentCut = cut;
        switch (cut->kind) {
        case CutKind::Video: {
            // A cut whose file cannot be opened, or that has no picture, is
            // left out and takes no time in the movie.
            std::string openError;
            std::unique_ptr<av::Reader> reader = library_.openReader(cut->sourceFile, &openError);
            if (!reader || !reader->hasVideo()) {
                result.leftOut.push_back({cut->sourceFile, reader ? "the file has no picture" : openError});
                break;
            }
            setReader(reader.get());
            writer->NextSource();
            if (VideoManager* s = writer->CurrentSource()) {
                // The overlay points into the cut's objects, which must stay alive while the cut
                // is written.
                s->SetOverlay(&cut->objects);
                s->SetEffect(cut->transitionEffect, cut->transitionSeconds);
            }
            writer->SetSourceStreams(reader->hasVideo(), reader->hasAudio());
            writer->SetSourceRange(cut->start, cut->end);
            status(making + "  ( " + std::to_string(i + 1) + " / " + std::to_string(n) + " )");
            const av::Status r = decodeCut(*writer, *reader, cut->start, cut->end);
            setReader(nullptr);
            // After a stop nothing more is recorded for this cut; the checks after the loop decide
            // the outcome.
            if (stopping(*writer))
                break;
            const std::string why = reader->lastError();
            const std::string failure = std::string(av::statusText(r)) + (why.empty() ? "" : ": " + why);
            if (!writer->CurrentSource() || !writer->CurrentSource()->gotFrame()) {
                // Not one picture came: the cut is not in the movie.
                writer->DropCurrentSource();
                result.leftOut.push_back({cut->sourceFile, r == av::Status::Ok ? "no picture in the range" : failure});
                break;
            }
            if (r != av::Status::Ok) {
                // It broke off: what was decoded stays, the run goes on.
                result.cutShort.push_back({cut->sourceFile, failure});
            }
            // The overlay was prepared for this cut: a balloon without its
            // picture was drawn as nothing.
            int number = 0;
            // Balloons are numbered from 1 in the order balloons() gives them. The cut is named by
            // its 1-based position in cuts, null entries included.
            for (const FrameObjPtr& obj : cut->objects.balloons()) {
                ++number;
                const auto* balloon = dynamic_cast<const BalloonFrameObj*>(obj.get());
                if (balloon && balloon->picture.empty())
                    result.balloonsLeftOut.push_back({balloon->contentPath, int(i + 1), number});
            }
            break;
        }
        case CutKind::Picture:
        case CutKind::Cover:
            // A stop during these cuts is caught by the loop's test before the next cut.
            MakePictureCut(*writer, WriteManager::kDefaultFps, *cut);
            break;
        case CutKind::Ending:
            MakeEndingCut(*writer, WriteManager::kDefaultFps, *cut);
            break;
        }
    }
    writer->currentCut = nullptr;

    // A cancel is checked both before and after Finish, because Finish writes the last queued
    // frames and a cancel can arrive meanwhile.
    if (cancel_.load())
        return giveUp(ProductionResult::Outcome::Cancelled, {});
    // The last source's queued frames go out before the count is taken.
    if (VideoManager* s = writer->CurrentSource(); s && !writer->failed())
        s->Finish();
    if (cancel_.load())
        return giveUp(ProductionResult::Outcome::Cancelled, {});
    if (writer->failed())
        return writerFailed();
    // Every cut was left out or gave no frame, so nothing is committed.
    if (writer->framesWritten() == 0) {
        result.noPicture = true;
        return giveUp(ProductionResult::Outcome::Failed, "the movie has no picture: no cut could be read",
                      ProductionResult::Failure::NoPicture);
    }

    status("동영상 제작을 완료 중 입니다...");
    if (!writer->EndWrite())
        return writerFailed();
    // The writer is freed before commit() moves the file onto the target.
    writer.reset();

    std::string commitError;
    if (!movie.commit(&commitError)) {
        // A failed commit leaves the file open in place; discard removes it now.
        movie.discard();
        result.outcome = ProductionResult::Outcome::Failed;
        result.message = commitError;
        result.failure = ProductionResult::Failure::PlaceFile;
        result.systemError = movie.systemError();
        return result;
    }
    status("동영상 제작을 완료하였습니다...");
    result.outcome = ProductionResult::Outcome::Ok;
    result.path = settings.outputPath;
    return result;
}

namespace {

const char* const kChooseAnotherFolder = "다른 폴더를 골라 다시 저장해 주십시오.";
const char* const kChooseAnotherName = "다른 이름으로 다시 저장해 주십시오.";
const char* const kTryOtherSettings = "설정에서 화면크기나 품질을 바꾸어 다시 시도해 주십시오.";
const char* const kCheckFreeSpace = "디스크에 빈 공간이 충분한지 확인해 주십시오.";

// A bare file name has "." as its folder.
std::string folderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// What went wrong, the folder or file it concerns on a line of its own, and
// what to do.
std::string say(const std::string& what, const std::string& path, const char* advice)
{
    // say("A", "/x", "B") gives "A", a newline, four spaces and "/x", then a newline and "B". An
    // empty path or a null advice leaves that part out.
    std::string text = what;
    if (!path.empty())
        text += "\n    " + path;
    if (advice)
        text += std::string("\n") + advice;
    return text;
}

// Reasons that lie with the disk, whatever was being done: nothing when the
// error number is none of them.
std::string diskReason(int err, const std::string& outputPath)
{
    // ENOSPC, EDQUOT, EFBIG, EROFS and EIO get texts of their own whatever failed. EFBIG names the
    // file itself, the others its folder.
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return say("디스크에 빈 공간이 부족합니다.", folderOf(outputPath),
                   "공간을 비운 후 다시 저장하거나 다른 디스크에 저장해 주십시오.");
    case EFBIG:
        return say("동영상 파일이 디스크에 둘 수 있는 크기를 넘었습니다.", outputPath,
                   "다른 디스크에 저장하거나 화면크기, 품질을 낮추어 주십시오.");
    case EROFS:
        return say("저장할 폴더가 읽기 전용이어서 파일을 만들 수 없습니다.", folderOf(outputPath),
                   kChooseAnotherFolder);
    case EIO:
        return say("디스크에 쓰는 중 오류가 났습니다.", folderOf(outputPath),
                   "디스크가 연결되어 있는지, 손상되지 않았는지 확인해 주십시오.");
    default:
        return {};
    }
}

}  // namespace

std::string ProductionFailureText(const ProductionResult& r, const std::string& outputPath)
{
    using Failure = ProductionResult::Failure;
    const int err = r.systemError;
    // A disk reason wins over the kind of failure, so a write failure with ENOSPC is reported as
    // lack of space.
    if (std::string disk = diskReason(err, outputPath); !disk.empty())
        return disk;
    switch (r.failure) {
    case Failure::Settings:
        return say("지원하지 않는 저장 형식입니다.", {}, "설정에서 저장 형식을 다시 골라 주십시오.");
    case Failure::CreateFile:
    case Failure::PlaceFile:
        // For create and place failures these error numbers pick the text. Any other falls to a
        // general text for each of the two.
        switch (err) {
        case EACCES:
        case EPERM:
            return say("저장할 폴더에 파일을 만들 권한이 없습니다.", folderOf(outputPath), kChooseAnotherFolder);
        case ENOENT:
        case ENOTDIR:
            return say("저장할 폴더가 없습니다.", folderOf(outputPath), kChooseAnotherFolder);
        case ENAMETOOLONG:
            return say("파일 이름이 너무 깁니다.", outputPath, "더 짧은 이름으로 다시 저장해 주십시오.");
        case EISDIR:
            return say("같은 이름의 폴더가 있어 그 이름으로 저장할 수 없습니다.", outputPath, kChooseAnotherName);
        default:
            break;
        }
        if (r.failure == Failure::CreateFile)
            return say("동영상 파일을 만들 수 없습니다.", outputPath, kChooseAnotherFolder);
        return say("완성된 동영상을 저장할 이름으로 옮기지 못했습니다.", outputPath, kChooseAnotherName);
    case Failure::EncoderStart:
        return say("동영상 압축(코덱)을 시작할 수 없습니다.", {}, kTryOtherSettings);
    case Failure::MusicFile:
        return say("배경음악을 준비할 임시 파일을 쓸 수 없습니다.", {}, kCheckFreeSpace);
    case Failure::WriteFile:
        return say("동영상 파일을 쓰는 중 오류가 나서 저장하지 못했습니다.", outputPath, kCheckFreeSpace);
    case Failure::Encode:
        return say("동영상을 압축하는 중 오류가 났습니다.", {}, kTryOtherSettings);
    case Failure::Memory:
        return say("메모리가 부족합니다.", {}, "다른 프로그램을 닫은 후 다시 시도해 주십시오.");
    case Failure::NoPicture:
        // NoPicture is plain text, with no path or advice.
        return "동영상에 넣을 화면을 하나도 읽을 수 없었습니다.";
    case Failure::None:
    case Failure::Other:
        break;
    }
    // None, Other and any value not listed end in this general text.
    return say("알 수 없는 오류가 났습니다.", {}, "저장할 폴더에 쓸 수 있는지, 디스크에 빈 공간이 충분한지 확인해 주십시오.");
}

}  // namespace zib
