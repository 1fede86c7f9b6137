// Opening a media file for reading: the one way the suite hands a file to
// FFmpeg's demuxers (production, thumbnails, playback).
//
// Paths come from project files, file lists and other programs, so the
// opener trusts nothing but the file it actually opened:
//   - the path is opened once, without blocking (a pipe or device put in its
//     place cannot hang the program), and the opened file must be a regular,
//     non-empty file;
//   - FFmpeg reads that descriptor through our own I/O context: no URL, no
//     protocol, no second open of the name;
//   - only media container formats are accepted; playlists and lists that
//     name further files (hls, dash, concat, image sequences ...) are
//     refused, and no demuxer may open another file or address;
//   - the stream information is read with the decoders' picture limit set,
//     so a header that claims a huge picture costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace zib::av {

// The largest picture taken from a source: the encoder's largest frame.
constexpr int kMaxSourceSide = 4096;
constexpr int64_t kMaxSourcePixels = int64_t(kMaxSourceSide) * kMaxSourceSide;

// True when a picture of w x h is small enough to be decoded and used.
bool sourcePictureAllowed(int w, int h);

// Closes the demuxer, then our I/O context and the file.
struct MediaInputDeleter {
    void operator()(AVFormatContext* ctx) const;
};
using MediaInput = std::unique_ptr<AVFormatContext, MediaInputDeleter>;

// An opened demuxer with its stream information read, or null with *error
// set (an English text naming the path and the reason).
MediaInput openMediaFile(const std::string& path, std::string* error = nullptr);

// The descriptor a MediaInput reads, for a look at the raw bytes with pread
// (it never moves the demuxer's position); -1 for anything else.
int mediaInputDescriptor(const AVFormatContext* ctx);

// The demuxer names accepted, comma-separated (FFmpeg's format_whitelist
// syntax).
const char* acceptedMediaFormats();

}  // namespace zib::av
