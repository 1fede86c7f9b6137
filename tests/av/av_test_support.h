// Shared helpers of the media tests: where the clips are, a scratch folder,
// and decoding a range into memory.
#pragma once

#include "av/zibav.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zib::avtest {

// One frame of a 30 fps clip, in media time.
inline constexpr int64_t kFrame = av::kTicksPerSecond / 30;

// The clips made at build time: $ZIB_TEST_DATA, or <build>/testdata next to
// the test program's folder.
inline std::string testData()
{
    if (const char* d = std::getenv("ZIB_TEST_DATA"); d && *d)
        return d;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "testdata").string();
}

inline std::string clip(const std::string& name)
{
    return testData() + "/" + name;
}

#define ZIB_REQUIRE_CLIP(path)                                                                   \
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing test clip " << (path)                 \
                                               << " (build the testclips target)"

struct Decoded {
    av::Status status = av::Status::Ok;
    std::vector<int64_t> frameTimes;
    std::vector<Bitmap32> frames;  // when kept
    std::vector<int64_t> soundTimes;
    std::vector<int32_t> soundBytes;
    std::vector<uint8_t> pcm;

    int64_t soundStart() const { return soundTimes.empty() ? av::kNoTime : soundTimes.front(); }
    // End of the sound: its start plus its length.
    int64_t soundEnd() const
    {
        return soundTimes.empty() ? av::kNoTime
                                  : soundTimes.front() + int64_t(pcm.size()) * av::kTicksPerSecond / av::kBytesPerSecond;
    }
};

inline Decoded decode(av::Reader& r, int64_t start, int64_t end, bool video = true, bool sound = true,
                      bool keepFrames = false)
{
    Decoded d;
    av::VideoSink vs;
    av::SoundSink ss;
    if (video) {
        vs = [&](int64_t t, const Bitmap32& f) {
            d.frameTimes.push_back(t);
            if (keepFrames)
                d.frames.push_back(f);
            return 0;
        };
    }
    if (sound) {
        ss = [&](int64_t t, const uint8_t* pcm, int32_t n) {
            d.soundTimes.push_back(t);
            d.soundBytes.push_back(n);
            d.pcm.insert(d.pcm.end(), pcm, pcm + n);
            return 0;
        };
    }
    d.status = r.copy(start, end, vs, ss);
    return d;
}

// Runs a program (no shell) and returns what it printed; exit status in *rc.
std::string runProgram(const std::vector<std::string>& args, int* rc = nullptr);

// ffprobe's value of one entry, e.g. probe(path, "v:0", "stream=codec_name").
std::string probe(const std::string& path, const std::string& select, const std::string& entries);

// Everything the media tests ask ffprobe about a file, from one run (frames
// counted): the format name and, per stream, codec_type, codec_name, width,
// height, r_frame_rate, nb_read_frames, sample_rate and channels.
struct ProbeResult {
    std::string formatName;
    std::vector<std::map<std::string, std::string>> streams;
    // The first stream of a type ("video", "audio"); empty when none.
    std::map<std::string, std::string> first(const std::string& type) const
    {
        for (const auto& s : streams)
            if (auto it = s.find("codec_type"); it != s.end() && it->second == type)
                return s;
        return {};
    }
};
ProbeResult probeAll(const std::string& path);

}  // namespace zib::avtest
