// Background music: volumes, the mix of one sample, the looping music file.
#include "av/sound_mix.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace zib {
namespace {

std::vector<uint8_t> samplesToBytes(const std::vector<int16_t>& s)
{
    std::vector<uint8_t> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        b[i * 2] = uint8_t(uint16_t(s[i]) & 0xFF);
        b[i * 2 + 1] = uint8_t(uint16_t(s[i]) >> 8);
    }
    return b;
}

std::vector<int16_t> bytesToSamples(const std::vector<uint8_t>& b)
{
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(uint16_t(b[i * 2] | b[i * 2 + 1] << 8));
    return s;
}

TEST(MusicMix, VolumesAreLimited)
{
    MusicMix mix;
    EXPECT_EQ(mix.bgmVolume(), 1.0f);
    EXPECT_EQ(mix.clipVolume(), 1.0f);
    const struct {
        float in, out;
    } cases[] = {{2.5f, 2.0f}, {-1.0f, 0.0f}, {1.5f, 1.5f}, {0.0f, 0.0f}, {2.0f, 2.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {std::numeric_limits<float>::infinity(), 2.0f}};
    for (const auto& c : cases) {
        mix.setBgmVolume(c.in);
        mix.setClipVolume(c.in);
        EXPECT_EQ(mix.bgmVolume(), c.out) << c.in;
        EXPECT_EQ(mix.clipVolume(), c.out) << c.in;
    }
}

// s = (music x music volume + clip x clip volume) x 0.75, truncated toward
// zero, held at the 16-bit limits.
TEST(MusicMix, OneSample)
{
    const struct {
        int16_t clip, music;
        float cv, mv;
        int16_t want;
    } cases[] = {
        {1000, 0, 1, 0, 750},           {1000, 400, 1, 0, 750},        {0, 1000, 0, 1, 750},
        {1000, 1000, 1, 1, 1500},       {-1001, 0, 1, 0, -750},        {1001, 0, 1, 0, 750},
        {1000, 0, 2, 0, 1500},          {0, -1000, 0, 2, -1500},       {1000, 1000, 0, 0, 0},
        {30000, 30000, 1, 1, 32767},    {-30000, -30000, 1, 1, -32768}, {32767, 32767, 2, 2, 32767},
        {-32768, -32768, 2, 2, -32768}, {20000, 0, 2, 0, 30000},        {-32768, 0, 1, 0, -24576},
        {3, 0, 1, 0, 2},                {-3, 0, 1, 0, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicMix::mixSample(c.clip, c.music, c.cv, c.mv), c.want)
            << c.clip << " " << c.music << " " << c.cv << " " << c.mv;
}

TEST(MusicMix, WithoutMusicTheClipIsScaled)
{
    MusicMix mix;
    EXPECT_FALSE(mix.hasMusic());
    // A chunk of 5,880 bytes mixes 2,940 samples.
    std::vector<int16_t> clip(2940);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = int16_t(int(i * 37 % 40000) - 20000);
    std::vector<uint8_t> buf = samplesToBytes(clip);
    buf.push_back(0x7B);  // an odd byte at the end stays as it is
    for (float volume : {0.0f, 1.0f, 2.0f}) {
        std::vector<uint8_t> b = buf;
        mix.setClipVolume(volume);
        mix.mixBgm(b.data(), int64_t(b.size()));
        EXPECT_EQ(b.back(), 0x7B);
        b.pop_back();
        const std::vector<int16_t> out = bytesToSamples(b);
        ASSERT_EQ(out.size(), 2940u);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], MusicMix::mixSample(clip[i], 0, volume, 1.0f)) << i;
    }
    std::vector<uint8_t> silence(16, 0xAA);
    mix.readBgm(silence.data(), int64_t(silence.size()));
    EXPECT_EQ(silence, std::vector<uint8_t>(16, 0));
}

// Music shorter than the movie is heard again and again, from one position
// that runs on across the calls.
TEST(MusicMix, MusicLoopsFromOnePosition)
{
    QTemporaryDir dir;
    MusicMix mix(dir.path().toStdString());
    std::vector<int16_t> music(100);
    for (size_t i = 0; i < music.size(); ++i)
        music[i] = int16_t(i * 100 - 5000);
    const std::vector<uint8_t> bytes = samplesToBytes(music);
    ASSERT_TRUE(mix.appendBgm(bytes.data(), 120));  // in two pieces
    ASSERT_TRUE(mix.appendBgm(bytes.data() + 120, int64_t(bytes.size()) - 120));
    EXPECT_EQ(mix.musicBytes(), 200);

    // Five times the music, read in uneven pieces.
    std::vector<uint8_t> got;
    for (int n : {6, 194, 250, 2, 348, 200}) {
        std::vector<uint8_t> piece(static_cast<size_t>(n));
        mix.readBgm(piece.data(), n);
        got.insert(got.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(got.size(), 1000u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], bytes[i % bytes.size()]) << i;

    // Mixed with volumes: music 2, clip 0 gives 1.5 x the music.
    mix.setBgmVolume(2.0f);
    mix.setClipVolume(0.0f);
    std::vector<uint8_t> clip(400, 0x11);
    mix.mixBgm(clip.data(), int64_t(clip.size()));
    const std::vector<int16_t> out = bytesToSamples(clip);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], MusicMix::mixSample(0x1111, music[i % music.size()], 0.0f, 2.0f)) << i;
}

// The music file is private, uniquely named and gone when the mix is.
TEST(MusicMix, MusicFileIsPrivateAndRemoved)
{
    QTemporaryDir dir;
    std::string p1, p2;
    {
        MusicMix a(dir.path().toStdString()), b(dir.path().toStdString());
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(a.appendBgm(data, 8));
        ASSERT_TRUE(b.appendBgm(data, 8));
        p1 = a.path();
        p2 = b.path();
        EXPECT_NE(p1, p2);
        struct stat st {};
        ASSERT_EQ(::stat(p1.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(std::filesystem::path(p1).parent_path(), std::filesystem::path(dir.path().toStdString()));
    }
    EXPECT_FALSE(std::filesystem::exists(p1));
    EXPECT_FALSE(std::filesystem::exists(p2));

    // A folder that cannot take the file: no music, silence, no crash.
    MusicMix bad((dir.path() + "/missing/folder").toStdString());
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(bad.appendBgm(data, 4));
    EXPECT_FALSE(bad.hasMusic());
    std::vector<uint8_t> out(8, 0xAA);
    bad.readBgm(out.data(), 8);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
}

}  // namespace
}  // namespace zib
