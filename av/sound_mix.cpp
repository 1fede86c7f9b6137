#include "av/sound_mix.h"

#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zib {

namespace {

float limitVolume(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, 0.0f, MusicMix::kMaxVolume);
}

}  // namespace

MusicMix::MusicMix(std::string dir) : dir_(std::move(dir)) {}

MusicMix::~MusicMix()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void MusicMix::setBgmVolume(float v) { bgmVolume_ = limitVolume(v); }
void MusicMix::setClipVolume(float v) { clipVolume_ = limitVolume(v); }

bool MusicMix::appendBgm(const uint8_t* data, int64_t length)
{
    if (!data || length <= 0)
        return length == 0;
    if (fd_ < 0) {
        if (!path_.empty())
            return false;  // making the file failed before
        const std::string dir = dir_.empty() ? userTempDir() : dir_;
        std::string path = dir.empty() ? std::string() : makePrivateTempFile(dir, "zibbgm-", ".wa");
        if (path.empty())
            return false;
        path_ = std::move(path);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0)
            return false;
    }
    int64_t done = 0;
    while (done < length) {
        const ssize_t w = ::pwrite(fd_, data + done, size_t(length - done), off_t(size_ + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += w;
    }
    // Keep whole samples only, so a short write cannot shift later sound by a byte.
    size_ += done & ~int64_t(1);
    return done == length;
}

void MusicMix::truncateBgm(int64_t size)
{
    size &= ~int64_t(1);
    if (size < 0 || size >= size_)
        return;
    size_ = size;
    if (fd_ >= 0 && ::ftruncate(fd_, off_t(size_)) != 0) {
        // The bytes past size_ are never read; the file is removed at the end.
    }
    if (pos_ > size_)
        pos_ = 0;
}

void MusicMix::readBgm(uint8_t* buffer, int64_t n)
{
    if (!buffer || n <= 0)
        return;
    int64_t filled = 0;
    if (fd_ >= 0 && size_ > 0) {
        while (filled < n) {
            if (pos_ >= size_)
                pos_ = 0;
            const int64_t want = std::min(n - filled, size_ - pos_);
            const ssize_t r = ::pread(fd_, buffer + filled, size_t(want), off_t(pos_));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;  // an unreadable file gives silence for the rest
            filled += r;
            pos_ += r;
        }
    }
    std::memset(buffer + filled, 0, size_t(n - filled));
}

int16_t MusicMix::mixSample(int16_t clip, int16_t music, float clipVolume, float musicVolume)
{
    const float a = float(clip) * clipVolume;
    float s = float(music) * musicVolume + a;
    s = s * 0.75f;
    // Held at the 16-bit limits; the comparison also keeps the float->int
    // conversion inside its defined range.
    if (s >= 32767.0f)
        return 32767;
    if (s <= -32768.0f)
        return -32768;
    return int16_t(std::trunc(s));
}

void MusicMix::mixBgm(uint8_t* buffer, int64_t n)
{
    if (!buffer || n <= 0)
        return;
    std::vector<uint8_t> music(static_cast<size_t>(n));
    readBgm(music.data(), n);
    const int64_t samples = n / 2;
    for (int64_t i = 0; i < samples; ++i) {
        const size_t o = size_t(i) * 2;
        const int16_t c = int16_t(uint16_t(buffer[o] | (buffer[o + 1] << 8)));
        const int16_t m = int16_t(uint16_t(music[o] | (music[o + 1] << 8)));
        const uint16_t s = uint16_t(mixSample(c, m, clipVolume_, bgmVolume_));
        buffer[o] = uint8_t(s & 0xFF);
        buffer[o + 1] = uint8_t(s >> 8);
    }
}

}  // namespace zib
