// Checks of the movies the editor produces: clips made with the ffmpeg
// program, what ffprobe says of a movie, the movie decoded again (frames and
// sound), and the strength of a tone in the sound.
#pragma once

#include "av/zibav.h"
#include "platform/bitmap32.h"
#include "tests/common/movie_probe.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace zib::test {

inline QString findProgram(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Runs a program (no shell); true when it ended with 0.
inline bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120'000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ffmpeg with quiet output and the given arguments.
inline bool ffmpeg(const QStringList& args)
{
    const QString program = findProgram("ffmpeg");
    return !program.isEmpty() &&
           runTool(program, QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + args);
}

// ffprobe from the path on the file.
inline bool probeMovie(const QString& file, MovieProbe& out)
{
    const QString ffprobe = findProgram("ffprobe");
    return !ffprobe.isEmpty() && test::probeMovie(ffprobe, file, out);
}

// A movie decoded again: frames (with their times) and the sound as 16-bit
// stereo samples at 44,100 Hz from the movie's start.
struct DecodedMovie {
    bool ok = false;
    std::vector<int64_t> times;
    std::vector<Bitmap32> frames;
    std::vector<int16_t> samples;  // interleaved left, right

    // The frame shown at a movie time (the last one at or before it).
    const Bitmap32* frameAt(int64_t t) const
    {
        const Bitmap32* shown = nullptr;
        for (size_t i = 0; i < times.size(); ++i)
            if (times[i] <= t)
                shown = &frames[i];
        return shown;
    }
};

inline DecodedMovie decodeMovie(const QString& path)
{
    DecodedMovie d;
    std::unique_ptr<av::Reader> r = av::ffmpegLibrary().openReader(path.toStdString());
    if (!r)
        return d;
    int64_t firstSound = av::kNoTime;
    const av::Status s = r->copy(
        0, int64_t(600) * av::kTicksPerSecond,
        [&](int64_t t, const Bitmap32& f) {
            d.times.push_back(t);
            d.frames.push_back(f);
            return 0;
        },
        [&](int64_t t, const uint8_t* pcm, int32_t n) {
            if (firstSound == av::kNoTime) {
                firstSound = t;
                // Silence in front of late sound keeps the sample times true.
                d.samples.resize(size_t(std::max<int64_t>(0, t) * 44'100 / av::kTicksPerSecond) * 2, 0);
            }
            for (int32_t i = 0; i + 1 < n; i += 2)
                d.samples.push_back(int16_t(uint16_t(pcm[i]) | uint16_t(pcm[i + 1]) << 8));
            return 0;
        });
    d.ok = s == av::Status::Ok;
    return d;
}

// Amplitude (0 .. 1 of full scale) of a tone in the left channel over
// [from, from + length) seconds, by a Goertzel filter.
inline double toneLevel(const std::vector<int16_t>& stereo, double from, double length, double frequency)
{
    const size_t first = size_t(from * 44'100), count = size_t(length * 44'100);
    if ((first + count) * 2 > stereo.size() || count == 0)
        return 0;
    const double w = 2 * std::numbers::pi * frequency / 44'100, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = stereo[(first + i) * 2] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(count);
}

}  // namespace zib::test
