// What ffprobe says of a movie file: container, streams, size, rate, the
// frames counted by decoding them, and where picture and sound meet.  Shared
// by the tests that produce movies.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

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

// A path as one option value inside a filter graph: escaped once for the
// option and once more for the graph.
inline QString filterGraphValue(const QString& value)
{
    auto escape = [](const QString& s, const QString& specials) {
        QString out;
        for (const QChar c : s) {
            if (c == '\\' || specials.contains(c))
                out += '\\';
            out += c;
        }
        return out;
    };
    return escape(escape(value, ":='"), "[],;'");
}

// Where a picture that turns bright meets a sound that turns loud: the time
// of the first frame whose mean luma passes 150 of 255, and of the first
// sample that passes 0.3 of full scale after at least 0.1 s below it, both in
// seconds on the file's own timeline, as a player keeps it (each stream at
// its own timestamps, the encoder's priming taken off where the file says
// so).  -1 when there is none.
struct FlashAndBeep {
    double flash = -1, beep = -1;
    double videoStart = -1;  // the first frame
};

inline bool probeFlashAndBeep(const QString& ffprobe, const QString& file, FlashAndBeep& out)
{
    const QString graph = "movie=" + filterGraphValue(file) +
                          ":s=dv+da[v][a];[v]signalstats[out0];"
                          "[a]asettb=1/44100,silencedetect=n=0.3:d=0.1[out1]";
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
                      "frame=media_type,pts_time:frame_tags=lavfi.signalstats.YAVG,lavfi.silence_end", "-of",
                      "json"});
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    out = FlashAndBeep{};
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& v : root["frames"].toArray()) {
        const QJsonObject f = v.toObject();
        const QJsonObject tags = f["tags"].toObject();
        if (f["media_type"] == "video") {
            const double t = f["pts_time"].toString().toDouble();
            if (out.videoStart < 0)
                out.videoStart = t;
            if (out.flash < 0 && tags["lavfi.signalstats.YAVG"].toString().toDouble() > 150)
                out.flash = t;
        } else if (out.beep < 0 && tags.contains("lavfi.silence_end")) {
            out.beep = tags["lavfi.silence_end"].toString().toDouble();
        }
    }
    return true;
}

// The level of each channel of a movie's sound as FFmpeg's astats measures
// it over the part from `from` to `to` seconds (counted from the sound's
// first sample): RMS and peak in dB of full scale.
struct SoundLevels {
    std::vector<double> rms, peak;  // one per channel
};

inline bool probeSoundLevels(const QString& ffprobe, const QString& file, double from, double to,
                             SoundLevels& out)
{
    const QString graph = "amovie=" + filterGraphValue(file) +
                          QString(",asetpts=PTS-STARTPTS,atrim=start=%1:end=%2,"
                                  "astats=metadata=1:reset=0:measure_overall=none:"
                                  "measure_perchannel=RMS_level+Peak_level")
                              .arg(from)
                              .arg(to);
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-f", "lavfi", "-i", graph, "-show_entries", "frame_tags", "-of", "json"});
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    const QJsonArray frames = QJsonDocument::fromJson(p.readAllStandardOutput()).object()["frames"].toArray();
    if (frames.isEmpty())
        return false;
    // The figures of the last frame cover the whole part.
    const QJsonObject tags = frames.last().toObject()["tags"].toObject();
    out = SoundLevels{};
    for (int c = 1;; ++c) {
        const QString key = QString("lavfi.astats.%1.").arg(c);
        if (!tags.contains(key + "RMS_level"))
            break;
        out.rms.push_back(tags[key + "RMS_level"].toString().toDouble());
        out.peak.push_back(tags[key + "Peak_level"].toString().toDouble());
    }
    return !out.rms.empty();
}

}  // namespace zib::test
