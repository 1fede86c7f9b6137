// The production run: a list of cuts becomes a movie file, without any
// window.  The production dialog runs it on a worker thread; tests run it
// directly.
//
//   Production p;                          // or Production p(fakeLibrary)
//   p.onStatus   = [](const std::string& text) { ... };   // the status texts
//   p.onProgress = [](int64_t pos, int64_t total) { ... };  // movie time / length
//   p.onFrameRendered = ...;  // per frame, after border and logo (elapsed time)
//   p.onWritePosition = ...;  // per frame, after the transition (preview)
//   ProductionResult r = p.run(cuts, settings);   // blocks until done
//   p.cancel();               // from any thread; run() then ends Cancelled
//
// The callbacks run on the thread that called run(), which composes the
// frames; each video cut is decoded on a thread of its own, a few frames
// ahead, and the encoder runs on a third (see WriteManager::setPipelined),
// so the three overlap.  Frames and sound keep their order.  The cuts are the ones
// to produce, in movie order (the caller leaves out unchecked ones); their
// overlay objects are prepared, and texts and balloons that start exactly at
// a video cut's start are moved to the time of its first frame.
//
// The movie is written to a temporary file in the output folder (without a
// name where the file system allows, see movie_file.h) and put at the output
// path only when it is complete, with the permissions that the user's umask
// gives.  A cancelled or failed run removes the temporary file and the
// temporary music file and leaves any file already at the output path alone.
//
// Cuts that cannot be used do not stop the run: a video cut whose file
// cannot be opened or yields no picture is left out and takes no time in the
// movie; a cut whose decoding breaks off keeps what was decoded; a music file
// that cannot be opened or decoded is passed over; a balloon whose picture
// cannot be found is not drawn.  The result names them all, so that the user
// can be told.  A movie in which not one picture could
// be written is a failure.
#pragma once

#include "av/zibav.h"
#include "engine/writer/write_manager.h"
#include "platform/bitmap32.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zib {

class CutInfo;
class LogoObj;

struct ProductionSettings {
    std::string outputPath;
    int32_t format = 0;   // 0 WMV, 1 FLV, 2 AVI, 3 MPG, 4 MP4
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitRate = 0;  // kbit/s
    std::vector<std::string> musicFiles;  // background music, in order
    float musicVolume = 1.0f;             // 0 to 2
    float clipVolume = 1.0f;              // 0 to 2
    // Decorations drawn on every frame after the overlay objects and before
    // the transition (not owned; null or empty: none).
    const Bitmap32* border = nullptr;  // stretched over the frame, its own draw mode
    const LogoObj* logo = nullptr;
    // Folder of the temporary music file; empty: the user's private
    // temporary folder.
    std::string tempDir;
};

struct ProductionResult {
    enum class Outcome { Ok, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    std::string path;     // the finished movie (Ok only)
    std::string message;  // what went wrong (Failed only; English, for logs)
    bool ok() const { return outcome == Outcome::Ok; }

    // A file that did not (wholly) make it into the movie, and why (English,
    // for details).
    struct Omission {
        std::string file;
        std::string reason;
    };
    std::vector<Omission> leftOut;       // video cuts not in the movie at all
    std::vector<Omission> cutShort;      // video cuts whose decoding broke off
    std::vector<Omission> musicLeftOut;  // background music passed over
    // A balloon of a cut in the movie whose picture could not be found (its
    // content file is missing or damaged): it is not in the movie.
    struct MissingBalloon {
        std::string contentPath;
        int cut = 0;      // the cut's place among the cuts produced, from 1
        int balloon = 0;  // the balloon's place in its cut, from 1
    };
    std::vector<MissingBalloon> balloonsLeftOut;
    // Failed because no cut gave a single picture.
    bool noPicture = false;

    // What failed (Failed only), for the user's message.
    enum class Failure {
        None,
        Settings,      // an output format that is not made
        CreateFile,    // the movie's file cannot be made beside the target
        EncoderStart,  // the encoder cannot be set up for these settings
        MusicFile,     // the temporary music file cannot be written
        WriteFile,     // writing the movie's file failed
        Encode,        // the encoder refused the pictures or the sound
        Memory,        // out of memory
        NoPicture,     // no cut gave a single picture (noPicture)
        PlaceFile,     // the finished movie cannot be put at the target
        Other,         // anything else (an unexpected error)
    };
    Failure failure = Failure::None;
    // The system's error number behind the failure (ENOSPC, EACCES, ...),
    // 0 when there is none.
    int systemError = 0;
    bool complete() const
    {
        return leftOut.empty() && cutShort.empty() && musicLeftOut.empty() && balloonsLeftOut.empty();
    }
};

// Why a production failed, in Korean for the user's message: what went
// wrong, the folder or file it concerns on a line of its own ("    /path")
// where it matters, and what to do.  outputPath is the movie asked for.
std::string ProductionFailureText(const ProductionResult& result, const std::string& outputPath);

class Production {
public:
    explicit Production(av::Library& library = av::ffmpegLibrary());
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;

    // Status texts, in order: "배경음악 ( i ) 을 준비 중 입니다..." per music
    // file, "동영상을 WMV로 제작 중 입니다...", per video cut the same text
    // with "  ( i / n )", "동영상 제작을 완료 중 입니다...",
    // "동영상 제작을 완료하였습니다...".
    std::function<void(const std::string& text)> onStatus;
    // Movie time of the frame written (and, while the music is decoded, the
    // music's time) against the movie length.
    std::function<void(int64_t position, int64_t total)> onProgress;
    // Per written frame, after the border and the logo were drawn.
    WriteManager::FrameRenderedEvent onFrameRendered;
    // Per written frame, after the transition, before the write.
    WriteManager::WritePositionEvent onWritePosition;
    // Per written frame, after the write.
    WriteManager::FrameWrittenEvent onFrameWritten;

    ProductionResult run(const std::vector<CutInfo*>& cuts, const ProductionSettings& settings);

    // Thread-safe.  The decode that runs stops at its next sample; picture
    // cuts stop at their next frame.  A cancel before run() makes it end at
    // once.
    void cancel();
    bool cancelRequested() const { return cancel_.load(); }

    // Sum of end minus start of the cuts.
    static int64_t MovieLength(const std::vector<CutInfo*>& cuts);
    // "WMV", "FLV", "AVI", "MPG", "MP4"; "" for another index.
    static std::string FormatName(int32_t format);
    // The border stretched over the whole frame, then the logo.
    static void DrawDecorations(Bitmap32& frame, const Bitmap32* border, const LogoObj* logo);

    // Frames of a picture or cover cut (kinds 1 and 2 with a picture): the
    // picture at 0, 1/fps, 2/fps, ... up to the cut's duration, each with
    // the silence since the previous one.  False when it stopped early.
    bool MakePictureCut(WriteManager& writer, int32_t fps, const CutInfo& cut);
    // The same for an ending cut (kind 3): the ending roll rising over the
    // cut's picture.
    bool MakeEndingCut(WriteManager& writer, int32_t fps, const CutInfo& cut);

private:
    bool stopping(const WriteManager& writer) const { return cancel_.load() || writer.failed(); }
    void setReader(av::Reader* reader);
    void abortReader();
    void status(const std::string& text) const;
    // Decodes [start, end] of the reader on a thread of its own and feeds
    // its pictures and sound to the writer here, in decode order.
    av::Status decodeCut(WriteManager& writer, av::Reader& reader, int64_t start, int64_t end);
    // Frames at 0, 1/fps, ... up to D; render(frame time) gives the picture.
    bool feedStill(WriteManager& writer, int32_t fps, int64_t D, const std::function<const Bitmap32&(int64_t)>& render);

    av::Library& library_;
    std::atomic<bool> cancel_{false};
    std::mutex readerMutex_;
    av::Reader* reader_ = nullptr;  // the reader being decoded, for cancel()
};

}  // namespace zib
