// Clips whose frames carry their own number as a colour, made with FFmpeg's
// test sources, so that a test can tell from a decoded picture which frame
// it is.  Shared by the playback tests and the editor's media tests.
//
// Frame n (30 per second) is a flat picture of red (n % 8) * 32 + 16, green
// (n / 8) * 32 + 16 and blue 128: numbers 0 to 63 survive any of the codecs
// with room to spare.  Key frames come every 10 frames (scene cuts make
// none of their own, although every frame changes colour).
#pragma once

#include "platform/bitmap32.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <string>

namespace zib::testclips {

struct NumberedClip {
    const char* name;  // file name
    QStringList codec;  // ffmpeg output options
};

// AVI (MPEG-4 part 2 with PCM: an MP3 encoder's delay would make the AVI
// muxer leave out frame time 1), WMV (WMV 8 with WMA), MPG (MPEG-1 system
// stream) and MP4 (H.264 with B-frames, AAC).
inline const NumberedClip kNumberedClips[] = {
    {"numbered.avi", {"-c:v", "mpeg4", "-q:v", "2", "-g", "10", "-bf", "0", "-sc_threshold", "1000000000", "-c:a",
                      "pcm_s16le", "-ac", "2"}},
    {"numbered.wmv", {"-c:v", "wmv2", "-b:v", "2000k", "-g", "10", "-sc_threshold", "1000000000", "-c:a", "wmav2",
                      "-ac", "2"}},
    {"numbered.mpg", {"-c:v", "mpeg1video", "-q:v", "2", "-g", "10", "-sc_threshold", "1000000000", "-c:a", "mp2",
                      "-ac", "2", "-f", "mpeg"}},
    {"numbered.mp4", {"-c:v", "libx264", "-crf", "10", "-g", "10", "-keyint_min", "10", "-sc_threshold", "0",
                      "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2"}},
};

inline QString ffmpegProgram() { return QStandardPaths::findExecutable("ffmpeg"); }

// Makes `path` with `frames` frames of width x height at 30 per second, and a
// 440 Hz tone that sounds only in the second half (silence before).
inline bool makeNumberedClip(const QString& path, const QStringList& codec, int frames = 60, int width = 96,
                             int height = 64)
{
    const QString ffmpeg = ffmpegProgram();
    if (ffmpeg.isEmpty())
        return false;
    const double seconds = frames / 30.0;
    const QString video = QStringLiteral("color=c=black:s=%1x%2:r=30:d=%3,format=rgb24,"
                                         "geq=r='mod(N\\,8)*32+16':g='floor(N/8)*32+16':b=128")
                              .arg(width)
                              .arg(height)
                              .arg(seconds, 0, 'f', 4);
    const QString sound = QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)*gte(t\\,%1):s=44100:d=%2")
                              .arg(seconds / 2, 0, 'f', 4)
                              .arg(seconds, 0, 'f', 4);
    QStringList args = {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound};
    args += codec;
    args << "-shortest" << path;
    QProcess p;
    p.start(ffmpeg, args);
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The frame number a decoded picture shows (its middle pixel), -1 when the
// colour is no number.
inline int frameNumberOf(const Bitmap32& picture)
{
    if (picture.empty())
        return -1;
    const Color32 c = picture.pixel(picture.width() / 2, picture.height() / 2);
    const double r = (redOf(c) - 16) / 32.0, g = (greenOf(c) - 16) / 32.0;
    const long ri = std::lround(r), gi = std::lround(g);
    if (std::abs(r - double(ri)) > 0.3 || std::abs(g - double(gi)) > 0.3 || ri < 0 || ri > 7 || gi < 0 || gi > 7)
        return -1;
    return int(gi * 8 + ri);
}

}  // namespace zib::testclips
