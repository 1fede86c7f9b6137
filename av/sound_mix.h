// Background music of a production: the decoded music collected in one
// private temporary file, read in a loop from one shared position and mixed
// into every chunk of a cut's own sound.
//
// Sound is 16-bit signed little-endian PCM (44.1 kHz stereo, 176,400 bytes per
// second), no header.  Each mixed sample is, in 32-bit floating point,
//   s = (music x musicVolume + clip x clipVolume) x 0.75
// truncated toward zero and held at the 16-bit limits (-32768..32767).
#pragma once

#include <cstdint>
#include <string>

namespace zib {

class MusicMix {
public:
    // The music file is made on the first appendBgm in dir (default: the
    // user's private temporary folder), with a unique name that no other user
    // can have taken, mode 0600.
    explicit MusicMix(std::string dir = {});
    // Closes and deletes the music file.
    ~MusicMix();
    MusicMix(const MusicMix&) = delete;
    MusicMix& operator=(const MusicMix&) = delete;

    static constexpr float kMaxVolume = 2.0f;
    // Stored limited to [0, 2].
    void setBgmVolume(float v);
    void setClipVolume(float v);
    float bgmVolume() const { return bgmVolume_; }
    float clipVolume() const { return clipVolume_; }

    // Adds decoded music at the end of the file (made on the first call).
    // False when the file cannot be made or written (the music then holds
    // what was written before).  A length <= 0 does nothing.
    bool appendBgm(const uint8_t* data, int64_t length);

    // Takes back the music from byte `size` on (whole samples), e.g. the
    // part of a file whose decoding broke off.
    void truncateBgm(int64_t size);

    // The next n bytes of music, looping the file; zeros when there is no
    // music.  One position serves every call; it starts at the beginning.
    void readBgm(uint8_t* buffer, int64_t n);

    // Mixes the next n bytes of music into buffer (n / 2 samples; an odd
    // last byte is left alone).
    void mixBgm(uint8_t* buffer, int64_t n);

    // One sample of the mix (exposed for tests).
    static int16_t mixSample(int16_t clip, int16_t music, float clipVolume, float musicVolume);

    bool hasMusic() const { return size_ > 0; }
    int64_t musicBytes() const { return size_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    int64_t pos_ = 0;
    float bgmVolume_ = 1.0f;
    float clipVolume_ = 1.0f;
};

}  // namespace zib
