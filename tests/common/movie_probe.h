// What ffprobe says of a movie file: container, streams, size, rate, and the
// frames counted by decoding them.  Shared by the tests that produce movies.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zib::test {

struct MovieProbe {
    QString container, videoCodec, audioCodec;
    int width = 0, height = 0;
    double fps = 0;
    int frames = 0;  // counted by decoding
    double videoStart = 0, videoDuration = 0, audioStart = 0, audioDuration = 0;  // seconds
    int sampleRate = 0, channels = 0;
};

// "30000/1001" or "30" as a number.
inline double probeFraction(const QString& s)
{
    const QStringList p = s.split('/');
    if (p.size() == 2 && p[1].toDouble() != 0)
        return p[0].toDouble() / p[1].toDouble();
    return s.toDouble();
}

// Runs the given ffprobe on the file; false when it cannot be run or fails.
inline bool probeMovie(const QString& ffprobe, const QString& file, MovieProbe& out)
{
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-count_frames", "-show_format", "-show_streams", "-of", "json", file});
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    out.container = root["format"].toObject()["format_name"].toString();
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"] == "video") {
            out.videoCodec = s["codec_name"].toString();
            out.width = s["width"].toInt();
            out.height = s["height"].toInt();
            out.fps = probeFraction(s["r_frame_rate"].toString());
            out.frames = s["nb_read_frames"].toString().toInt();
            out.videoStart = s["start_time"].toString().toDouble();
            out.videoDuration = s["duration"].toString().toDouble();
        } else if (s["codec_type"] == "audio") {
            out.audioCodec = s["codec_name"].toString();
            out.audioStart = s["start_time"].toString().toDouble();
            out.audioDuration = s["duration"].toString().toDouble();
            out.sampleRate = s["sample_rate"].toString().toInt();
            out.channels = s["channels"].toInt();
        }
    }
    return true;
}

}  // namespace zib::test
