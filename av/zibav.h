// zibav: the audio/video library of the suite, on FFmpeg.
//
// What it offers:
//   - Reader: opens a local media file (only plain files, never a URL or a
//     device) and decodes a time range [start, end], handing every picture
//     and every chunk of sound to two callbacks on the calling thread.
//   - Encoder: writes a movie in one of the five output formats at a constant
//     30 frames per second, from 32-bit frames and 16-bit stereo sound.
//   - Frame grabs: one picture of a file (its first frame, or the frame at a
//     time).
//
// Times are signed 64-bit counts of 100 ns ("ticks").  A file's time 0 is the
// start time of its picture stream (of its sound stream when it has no
// pictures), so a file whose first timestamp is not zero still starts at 0
// here, and sound that begins later than the pictures keeps its distance (see
// streamTicks, the one conversion used everywhere).
//
// Pictures are Bitmap32, rows top-down, opaque (alpha 255).  Sound is always
// 44,100 Hz stereo signed 16-bit little-endian, interleaved, 176,400 bytes per
// second; every byte count handed over is a whole number of 4-byte frames, so
// the channels never swap.
//
// Everything is reached through the abstract Library, Reader and Encoder, so
// that the engine can be tested with the recording fake (zibav_fake.h).
// ffmpegLibrary() is the real one.  Handles are std::unique_ptr: destroying a
// Reader or an Encoder releases it (an encoder destroyed without endWrite
// closes what it can and leaves an incomplete file).
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zib::av {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMs = 10'000;
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerSampleFrame = 4;  // one 16-bit sample per channel
constexpr int kBytesPerSecond = kSampleRate * kBytesPerSampleFrame;  // 176,400
constexpr int kFramesPerSecond = 30;

// "No timestamp" (FFmpeg's AV_NOPTS_VALUE has the same value).
constexpr int64_t kNoTime = INT64_MIN;
// Largest media time this library ever produces: 1000 hours.  Timestamps from
// files are clamped into [0, kMaxTicks] before any arithmetic on them, so a
// damaged file cannot cause a negative or huge gap or an overflow.
constexpr int64_t kMaxTicks = int64_t(1000) * 3600 * kTicksPerSecond;

// The conversion of a stream timestamp to media time: (pts - startTime) in
// the stream's time base tbNum/tbDen, as ticks, rounded to nearest and clamped
// to [0, kMaxTicks].  startTime == kNoTime counts as 0; pts == kNoTime, or a
// time base that is not positive, gives kNoTime.
int64_t streamTicks(int64_t pts, int64_t startTime, int tbNum, int tbDen);

// Ticks -> the number of a frame at 30 fps (rounded to nearest; negative
// times give 0), and the time of frame n (truncated, so frame 1 is 333,333).
int64_t frameNumberOfTicks(int64_t ticks);
int64_t ticksOfFrameNumber(int64_t frame);

// The output formats: index, container, video codec, audio codec.
//   0 WMV ".wmv" asf/wmv2/wmav2     1 FLV ".flv" flv/flv1/mp3
//   2 AVI ".avi" avi/mpeg4/mp3      3 MPG ".mpg" mpeg/mpeg1video/mp2
//   4 MP4 ".mp4" mp4/h264/aac
enum class Format : int { Wmv = 0, Flv = 1, Avi = 2, Mpg = 3, Mp4 = 4 };
constexpr int kFormatCount = 5;
// ".wmv" etc.; "" for an index outside 0..4.
const char* formatExtension(int format);

// Accepted encoder settings.  Sizes must be even (4:2:0 pictures).
constexpr int kMinSide = 16;
constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 4096;
// The longest hole the encoder fills (with the last picture or silence); a
// frame or a chunk of sound that would leave a longer one is refused.
constexpr int64_t kMaxFillTicks = int64_t(10) * 60 * kTicksPerSecond;
constexpr int kMinKbps = 50;
constexpr int kMaxKbps = 50'000;

enum class Status : int {
    Ok = 0,
    Aborted,          // setAbort or a callback's non-zero answer stopped the decode
    InvalidArgument,  // a bad size, format, time range, pointer or byte count
    WrongState,       // e.g. a frame written before beginWrite or after endWrite
    OpenFailed,       // the file cannot be opened or is not a media file
    NoStream,         // no stream of the needed kind
    DecodeFailed,     // the file broke off or is damaged in the middle of a range
    EncodeFailed,     // the encoder refused a frame or could not be set up
    WriteFailed,      // the output file could not be created or written
    OutOfMemory,
};
// An English word or two for logs ("ok", "aborted", "decode failed", ...).
const char* statusText(Status s);

// Callbacks of Reader::copy.  Both run on the thread that called copy, in
// decode order.  Return 0 to go on; any other value stops the decode, and
// copy then returns Status::Aborted.  The frame is only valid during the
// call (the reader reuses it): copy it to keep it.
using VideoSink = std::function<int(int64_t time, const Bitmap32& frame)>;
// pcm: bytes of 44.1 kHz stereo s16; bytes is a positive multiple of 4.
using SoundSink = std::function<int(int64_t time, const uint8_t* pcm, int32_t bytes)>;
// Pictures by ownership (Reader::copyPictures): the sink may keep the
// picture by moving it out; whatever it leaves goes back to the pool.
using PictureSink = std::function<int(int64_t time, Bitmap32& picture)>;
// Called before each picture is taken from the pool; returns once the sink
// has room for one, so that no picture is converted only to wait there.
// False stops the decode (Aborted).
using PictureRoom = std::function<bool()>;

class PicturePool;

class Reader {
public:
    virtual ~Reader() = default;

    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // Picture size of the video stream (0 x 0 without video).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Length of the file in ticks, from time 0 to where its last picture or
    // sound ends, whatever the container counts its own length from; 0 when
    // unknown.
    virtual int64_t duration() const = 0;

    // Decodes [start, end] (ticks, media time).  Video: every frame whose time
    // lies in [start, end], the first being exactly the first frame at or after
    // start even when start lies between key frames; frames are not skipped or
    // repeated.  Sound: from start on, continuous (gaps inside the file's sound
    // are filled with silence), ending at least one video frame (1/30 s) past
    // end so that the picture's last frame is covered (sound that stops
    // before the pictures is carried on as silence to just past the last
    // frame delivered); sound of a file whose audio begins later than start
    // begins at its own time (the caller lines it up).  Sound timestamps that
    // jump ahead by more than 5 s are taken as broken and not filled.  A null sink skips that stream (its packets are not decoded).
    // start < 0 counts as 0; end < start gives InvalidArgument; an end past the
    // file's end simply runs to the end.
    // Returns Ok at the end of the range or file, Aborted, or a failure
    // (DecodeFailed when the file breaks off or is corrupt inside the range).
    // copy may be called more than once on one reader.
    virtual Status copy(int64_t start, int64_t end, const VideoSink& video, const SoundSink& sound) = 0;

    // The same decode, each picture delivered in a bitmap taken from `pool`
    // that the sink may keep: no copy per frame where the reader can
    // convert straight into it (the FFmpeg reader does).  The form here
    // copies each frame of copy() into a pool bitmap.  room, when given, is
    // asked before each picture.
    virtual Status copyPictures(int64_t start, int64_t end, PicturePool& pool, const PictureSink& video,
                                const SoundSink& sound, const PictureRoom& room = {});

    // Thread-safe, and allowed from inside a callback: a running copy stops
    // before the next sample is handed over; a later copy returns Aborted at
    // once until setAbort(false).
    virtual void setAbort(bool on = true) = 0;
    virtual bool aborted() const = 0;

    // Text of the last failure ("" when none), for logs.
    virtual std::string lastError() const = 0;
};

class Encoder {
public:
    virtual ~Encoder() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int format() const = 0;

    // Creates the file and writes its header.
    virtual Status beginWrite() = 0;
    // A width x height frame of 0xAARRGGBB pixels (alpha ignored), rows
    // contiguous, top row first, or bottom row first when bottomUp (the
    // writer leaves WMV frames bottom-up; either way the movie comes out
    // upright).  time is media time: the frame's number is time at 30 fps
    // rounded to nearest; a number already written is dropped (returns Ok), a
    // gap is filled by repeating the last frame written (or this one when it
    // is the first; a hole longer than kMaxFillTicks gives InvalidArgument).
    // The pixels are copied before the call returns.
    virtual Status writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp = false) = 0;
    // A frame converted ahead of its write, so that a caller can convert the
    // next frame on its own thread while the encoder works on this one:
    // convertPicture touches nothing of the file and may run on any thread,
    // also beside the writes; writeConvertedFrame then writes the picture as
    // writeVideoFrame writes pixels (a picture that could not be converted
    // gives OutOfMemory; one of another encoder, InvalidArgument).  The
    // forms here keep an upright copy of the pixels for writeVideoFrame.
    class ConvertedPicture {
    public:
        virtual ~ConvertedPicture() = default;
    };
    virtual std::unique_ptr<ConvertedPicture> convertPicture(const Color32* pixels, bool bottomUp = false) const;
    virtual Status writeConvertedFrame(int64_t time, std::unique_ptr<ConvertedPicture> picture);
    // 44.1 kHz stereo s16 sound at media time `time`.  bytes must be a
    // multiple of 4 (InvalidArgument otherwise, nothing written).  Sound is
    // laid back to back; a chunk that starts more than 1 ms after the end of
    // the sound so far is preceded by silence up to its time (InvalidArgument
    // when that is more than kMaxFillTicks).  It is buffered to the codec's
    // frame size.
    virtual Status writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes) = 0;
    // Flushes buffered sound (padded with silence to a whole codec frame) and
    // the encoders, writes the trailer and closes the file.  A file into
    // which no picture was written is not finished: NoStream, and the file
    // is left incomplete for the caller to remove.
    virtual Status endWrite() = 0;

    // The first failure of the file so far (Ok when none).  Once writing has
    // failed, later calls do nothing and return that status.  Refused calls
    // (WrongState, InvalidArgument) are returned but do not count here.
    virtual Status status() const = 0;
    virtual std::string lastError() const = 0;
    // The system's error number (errno) behind status(): ENOSPC when the
    // disk is full, EIO, ...; 0 when there is no failure or it came from
    // the encoder itself (a refused frame, memory).
    virtual int systemError() const { return 0; }
};

class Library {
public:
    virtual ~Library() = default;

    // A reader, or null when the file cannot be opened (missing, empty, not a
    // regular file, not an accepted media format, a picture larger than
    // 4096 x 4096, or without audio and video); *error gets the reason.  The
    // file is opened as media_open.h describes.
    virtual std::unique_ptr<Reader> openReader(const std::string& path, std::string* error = nullptr) = 0;
    // An encoder, or null on a bad format index, size (even, kMinSide to
    // kMaxWidth x kMaxHeight), bit rate (kMinKbps..kMaxKbps, in kbit/s) or
    // frame rate (must be 30), or a codec that cannot be set up.
    virtual std::unique_ptr<Encoder> createEncoder(int format, const std::string& path, int width, int height,
                                                   int kbps, int fps = kFramesPerSecond,
                                                   std::string* error = nullptr) = 0;
    // The first frame of the file, at its own size.  False (out emptied) on
    // failure.
    virtual bool grabFrame(const std::string& path, Bitmap32& out) = 0;
    // The first frame at or after `time` (ticks); a negative time means the
    // middle of the file.  A time past the end gives the last frame.
    virtual bool grabFrameAt(const std::string& path, int64_t time, Bitmap32& out) = 0;
};

// The FFmpeg library (stateless; safe to use from several threads, each with
// its own readers and encoders).
Library& ffmpegLibrary();

}  // namespace zib::av
