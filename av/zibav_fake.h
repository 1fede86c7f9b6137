// A recording stand-in for the FFmpeg library, for tests of the code that
// uses zibav (the movie writer, the production run, thumbnails).
//
// Readers play scripted clips: FakeLibrary::clips maps a path to a FakeClip,
// a list of video and sound samples in decode order; any other path fails to
// open.  Encoders check their arguments the way the real ones do and record
// every call as a FakeEvent in FakeLibrary::events, so a test can look at
// what would have gone into the movie.  Failures can be injected per call.
#pragma once

#include "av/zibav.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zib::av {

struct FakeSample {
    enum class Kind { Video, Sound };
    Kind kind = Kind::Video;
    int64_t time = 0;
    Color32 colour = 0xFF000000;  // video: the whole frame has this colour
    std::vector<uint8_t> pcm;     // sound: a multiple of 4 bytes
};

struct FakeClip {
    bool hasVideo = true;
    bool hasAudio = true;
    int width = 64;
    int height = 48;
    int64_t duration = 0;
    std::vector<FakeSample> samples;  // decode order
    // When >= 0, copy fails with failStatus after handing over this many
    // samples (a file that breaks off in the middle).
    int failAfterSamples = -1;
    Status failStatus = Status::DecodeFailed;

    // A clip of `duration` ticks: frames at ticksOfFrameNumber(k) for every k
    // with time < duration, frame k coloured frameColour(k); sound (when
    // audio) in chunks of 1/30 s (5,880 bytes) starting at audioStart,
    // covering [audioStart, duration), sample values from soundSample.
    static FakeClip regular(int64_t duration, int width = 64, int height = 48, bool video = true,
                            bool audio = true, int64_t audioStart = 0);
    // The colour of frame k of a regular clip: red = k & 255, green = k >> 8.
    static Color32 frameColour(int64_t k);
    // The value of channel ch (0 left, 1 right) of sample frame i (counted
    // from the clip's audio start) of a regular clip.
    static int16_t soundSample(int64_t i, int ch);
};

struct FakeEvent {
    enum class Kind {
        OpenReader,     // path; ok = opened
        Copy,           // path, time = start, time2 = end, status = result
        Abort,          // path (setAbort(true))
        FreeReader,     // path
        CreateEncoder,  // path, format, width, height, kbps, fps; ok = created
        BeginWrite,     // status
        WriteVideo,     // time, frame upright (when FakeLibrary::recordPixels), bottomUp, status
        WriteAudio,     // time, pcm, status
        EndWrite,       // status
        FreeEncoder,
        Grab,           // path, time (kNoTime for grabFrame), ok
    };
    Kind kind = Kind::OpenReader;
    std::string path;
    int64_t time = 0;
    int64_t time2 = 0;
    int format = 0, width = 0, height = 0, kbps = 0, fps = 0;
    bool ok = true;
    bool bottomUp = false;
    Status status = Status::Ok;
    Bitmap32 frame;
    std::vector<uint8_t> pcm;
};

class FakeLibrary : public Library {
public:
    std::map<std::string, FakeClip> clips;
    // Read them once the production is over; while it runs, events are only
    // added through addEvent (abort comes from other threads).
    std::vector<FakeEvent> events;
    void addEvent(FakeEvent e);
    bool recordPixels = true;

    // Encoder failure injection: createEncoder returns null when failCreate;
    // the call of kind failOn (BeginWrite, WriteVideo, WriteAudio or EndWrite)
    // fails with failStatus once failAfter calls of that kind have succeeded.
    bool failCreate = false;
    FakeEvent::Kind failOn = FakeEvent::Kind::OpenReader;  // none
    int failAfter = 0;
    Status failStatus = Status::WriteFailed;
    // The system's error number that the injected failure reports
    // (Encoder::systemError), e.g. ENOSPC for a full disk.
    int failErrno = 0;

    std::unique_ptr<Reader> openReader(const std::string& path, std::string* error = nullptr) override;
    std::unique_ptr<Encoder> createEncoder(int format, const std::string& path, int width, int height, int kbps,
                                           int fps = kFramesPerSecond, std::string* error = nullptr) override;
    bool grabFrame(const std::string& path, Bitmap32& out) override;
    bool grabFrameAt(const std::string& path, int64_t time, Bitmap32& out) override;

    // Helpers for checks.
    std::vector<const FakeEvent*> eventsOf(FakeEvent::Kind kind) const;
    int count(FakeEvent::Kind kind) const;
    // Every byte written with WriteAudio calls that succeeded, in order.
    std::vector<uint8_t> writtenSound() const;

private:
    std::mutex eventsMutex_;
};

}  // namespace zib::av
