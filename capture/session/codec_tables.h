// The compressors the capture program records with: fixed, ordered tables of
// FFmpeg encoders, of which those present in this build are offered.  Index
// -1 means uncompressed (packed 4:2:2 pictures, 16-bit PCM sound).
#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace zib::capture {

struct CodecChoice {
    const char* name;     // shown to the user
    const char* encoder;  // FFmpeg encoder name
};

// The entries of each table whose encoder this build has, in table order.
const std::vector<CodecChoice>& videoCompressors();
const std::vector<CodecChoice>& audioCompressors();
QStringList codecNames(const std::vector<CodecChoice>& table);

// The encoder for an index (-1 and indexes outside the table: uncompressed).
std::string videoEncoderFor(int index);
std::string audioEncoderFor(int index);

constexpr const char* kRawVideoEncoder = "rawvideo";
constexpr const char* kRawAudioEncoder = "pcm_s16le";

}  // namespace zib::capture
