/*
 * Offers the user fixed video and audio compressor tables, cut down once to the entries whose
 * FFmpeg encoder this build has. It also turns an index into those cut-down lists back into an
 * encoder name. The names shown and the indexes looked up come from the same cached vectors, so an
 * index stays valid for the whole run. Any index outside them falls back to uncompressed.
 */
#include "capture/session/codec_tables.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zib::capture {

namespace {

const CodecChoice kVideo[] = {
    {"Motion JPEG", "mjpeg"},
    {"MPEG-4 Part 2", "mpeg4"},
    {"Xvid MPEG-4", "libxvid"},
    {"Microsoft MPEG-4 V2", "msmpeg4v2"},
    {"H.264 (x264)", "libx264"},
    {"Huffyuv (lossless)", "huffyuv"},
    {"FFV1 (lossless)", "ffv1"},
};

const CodecChoice kAudio[] = {
    {"MP3 (LAME)", "libmp3lame"},
    {"MPEG Audio Layer 2", "mp2"},
    {"Microsoft ADPCM", "adpcm_ms"},
    {"IMA ADPCM", "adpcm_ima_wav"},
    {"G.711 A-law", "pcm_alaw"},
    {"G.711 mu-law", "pcm_mulaw"},
};

// Keeps table order and drops absent encoders, so indexes shift: without libxvid, index 2 is
// Microsoft MPEG-4 V2.
template <size_t N>
std::vector<CodecChoice> present(const CodecChoice (&table)[N])
{
    std::vector<CodecChoice> out;
    for (const CodecChoice& c : table)
        if (avcodec_find_encoder_by_name(c.encoder))
            out.push_back(c);
    return out;
}

}  // namespace

const std::vector<CodecChoice>& videoCompressors()
{
    static const std::vector<CodecChoice> t = present(kVideo);
    return t;
}

const std::vector<CodecChoice>& audioCompressors()
{
    static const std::vector<CodecChoice> t = present(kAudio);
    return t;
}

QStringList codecNames(const std::vector<CodecChoice>& table)
{
    QStringList out;
    for (const CodecChoice& c : table)
        out << QString::fromUtf8(c.name);
    return out;
}

std::string videoEncoderFor(int index)
{
    const auto& t = videoCompressors();
    return index >= 0 && index < int(t.size()) ? t[size_t(index)].encoder : kRawVideoEncoder;
}

std::string audioEncoderFor(int index)
{
    const auto& t = audioCompressors();
    return index >= 0 && index < int(t.size()) ? t[size_t(index)].encoder : kRawAudioEncoder;
}

}  // namespace zib::capture
