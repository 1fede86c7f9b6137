// AviRecorder: writes one AVI file from captured pictures and sound.
//
// The capture threads hand over decoded frames; a writer thread of the
// recorder converts, encodes and writes them, so that neither the capture
// threads nor the user-interface thread wait for the encoder or the disk.
// Pictures get their place in the file from their capture time; a picture
// that comes while too many are still waiting is dropped (the file then
// shows the previous one longer), sound is never dropped.
//
// The file is written through the descriptor it is given (created by the
// caller), never opened by name.  Room on the disk for its index is kept
// beyond its end as it grows.  When writing fails part way (a full disk),
// the file is cut back to its last whole chunk and finished with its index
// and header, so that what was recorded plays with its true length.
#pragma once

#include "capture/session/error_text.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
struct AVFrame;
}

namespace zib::capture {

class RecordingFile;

constexpr const char* kUnfinishedFileText = "녹화 파일을 마무리하지 못했습니다.";

struct RecorderVideoInput {
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational frameRate{30, 1};
};

struct RecorderAudioInput {
    int sampleRate = 44100;
    int channels = 2;
    AVSampleFormat format = AV_SAMPLE_FMT_S16;
};

class AviRecorder {
public:
    AviRecorder();
    ~AviRecorder();
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    // Sets up the encoders (FFmpeg encoder names; "rawvideo" records packed
    // 4:2:2, "pcm_s16le" plain sound), writes the file header through fd and
    // starts the writer.  audio == nullptr records no sound.  On failure the
    // error says why; fd is closed by the recorder in every case.
    bool open(int fd, const std::string& videoEncoder, const RecorderVideoInput& video,
              const std::string& audioEncoder, const RecorderAudioInput* audio, std::string* error);
    bool open(std::unique_ptr<RecordingFile> file, const std::string& videoEncoder, const RecorderVideoInput& video,
              const std::string& audioEncoder, const RecorderAudioInput* audio, std::string* error);

    // Called from the capture threads.  time is the frame's capture time in
    // timeBase (any origin: the first picture is time 0 of the file).
    void pushVideo(const AVFrame* frame, int64_t time, AVRational timeBase);
    void pushAudio(const AVFrame* frame);

    // Writes what is waiting, ends the streams and the file, closes it.
    // False with the reason when any part of the file could not be written;
    // the reason tells how much of the end went when the index had no room
    // (droppedRecordingText), and ends in kUnfinishedFileText when not even
    // the index and header of what was written could be.
    bool finish(std::string* error);

    bool failed() const { return failed_.load(); }
    // Called once, on the writer thread, when writing fails (disk full).
    std::function<void(const std::string& error)> onFailure;

    int64_t videoFramesWritten() const { return videoFrames_.load(); }
    int64_t videoFramesDropped() const { return dropped_.load(); }
    // After finish(): the pictures the file holds, and the seconds of its
    // end that went to make room for the index (0 when none did).
    int64_t picturesInFile() const { return pictures_; }
    double secondsCut() const { return secondsCut_; }

private:
    struct Impl;
    struct Job;
    void run();
    void fail(const std::string& error);

    std::unique_ptr<Impl> d_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job*> jobs_;
    int videoJobs_ = 0;
    bool finishing_ = false;
    std::thread writer_;
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> videoFrames_{0};
    std::atomic<int64_t> dropped_{0};
    int64_t pictures_ = 0;
    double secondsCut_ = 0;
    std::string error_;
};

// The user's words for an FFmpeg error code; FFmpeg's own text goes to the
// log.
std::string avErrorText(int err);

}  // namespace zib::capture
