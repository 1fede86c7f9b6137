// Clips as users bring them that state their length oddly, made with the
// ffmpeg program: cuts of recordings and streams whose first timestamp lies
// 1000 s in (MP4, MKV, MOV and TS count it differently), and Matroska files
// written through a pipe, which state no length at all.  Each holds 10 s of
// moving pictures at 30 per second and a tone.  Shared by the media tests and
// the editor's.
#pragma once

#include "tests/av/numbered_clips.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zib::testclips {

struct LateClip {
    const char* name;
    bool late;    // the first timestamp is 1000 s
    bool piped;   // written through a pipe: no length stated
    const char* format;
};

inline const LateClip kLateClips[] = {
    {"late.mp4", true, false, "mp4"},     {"late.mkv", true, false, "matroska"},
    {"late.mov", true, false, "mov"},     {"late.ts", true, false, "mpegts"},
    {"piped.mkv", false, true, "matroska"}, {"piped_late.mkv", true, true, "matroska"},
};

// ffmpeg with `args` into `path`; with `piped` its output goes through a
// pipe to the file, as a recording that streams out (or is cut short)
// leaves it.
inline bool makeClip(const QString& path, QStringList args, bool piped = false)
{
    const QString ffmpeg = ffmpegProgram();
    if (ffmpeg.isEmpty())
        return false;
    args = QStringList{"-nostdin", "-v", "error", "-y"} + args;
    args << (piped ? QStringLiteral("-") : path);
    QProcess p;
    p.start(ffmpeg, args);
    if (!p.waitForStarted(60'000))
        return false;
    p.closeWriteChannel();
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (!piped)
        return true;
    QFile f(path);
    return !out.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

inline bool makeLateClip(const QString& path, const LateClip& clip)
{
    // The sources end by themselves: an output length given to ffmpeg would
    // be written into the file.
    QStringList args = {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:d=10", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=44100:d=10", "-c:v", "libx264", "-preset", "veryfast",
                        "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2"};
    if (clip.late)
        args << "-output_ts_offset" << "1000";
    args << "-f" << clip.format;
    return makeClip(path, args, clip.piped);
}

// A raw H.264 stream: no length stated and no timestamps to look up at its
// end.  It holds more than is looked through for the last timestamps (over
// 16 MiB of noise that does not compress: 4.5 s, 135 frames at 30 per
// second), so its length is found only by playing it.
inline bool makeUnmeasuredClip(const QString& path)
{
    return makeClip(path, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:d=4.5,noise=alls=100:allf=t+u",
                           "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-f", "h264"});
}

}  // namespace zib::testclips
