// What the capture program's media tests read of a file with ffprobe, and
// with GStreamer's AVI demuxer, a second reader that shares no code with the
// library that wrote the file.
#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace zib::capture::test {

struct Stream {
    QString type, codec;
    int width = 0, height = 0, frames = 0;
    QString pixelFormat, profile;
    int sampleRate = 0, channels = 0;
    int headerFrames = 0;   // the count the file's header gives
    double duration = 0;    // seconds, as the header gives them
};

// The streams of a file as ffprobe reads them; errors (any complaint of the
// reader) go to *errors.
inline std::vector<Stream> probe(const std::string& file, QString* errors = nullptr)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                        "stream=codec_type,codec_name,width,height,nb_read_frames,pix_fmt,profile,sample_rate,"
                        "channels,nb_frames,duration",
                        "-of", "json", QString::fromStdString(file)});
    p.waitForFinished(-1);
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    std::vector<Stream> out;
    const QJsonArray streams = QJsonDocument::fromJson(p.readAllStandardOutput()).object()["streams"].toArray();
    for (const QJsonValue& v : streams) {
        const QJsonObject o = v.toObject();
        Stream st{o["codec_type"].toString(), o["codec_name"].toString(), o["width"].toInt(),
                  o["height"].toInt(), o["nb_read_frames"].toString().toInt()};
        st.pixelFormat = o["pix_fmt"].toString();
        st.profile = o["profile"].toString();
        st.sampleRate = o["sample_rate"].toString().toInt();
        st.channels = o["channels"].toInt();
        st.headerFrames = o["nb_frames"].toString().toInt();
        st.duration = o["duration"].toString().toDouble();
        out.push_back(st);
    }
    return out;
}

inline const Stream* streamOf(const std::vector<Stream>& s, const char* type)
{
    for (const Stream& x : s)
        if (x.type == type)
            return &x;
    return nullptr;
}

// The pictures of a file as GStreamer's AVI demuxer hands them on.
struct GstPictures {
    QString error;          // the demuxer refused the file, in its words
    QStringList warnings;   // what it warned of while it read
    int pictures = 0;       // buffers with a picture (an empty chunk gives none)
    int keyPictures = 0;    // of which the index marks these as key frames
    double endSeconds = 0;  // where the last picture ends: its time plus its duration
    std::vector<double> times;  // per picture: its time in seconds
};

namespace detail {

// A time as GStreamer prints it (h:mm:ss.nnnnnnnnn) in seconds; -1 for
// none.
inline double gstSeconds(const QString& text)
{
    static const QRegularExpression time(R"(^(\d+):(\d\d):(\d\d)\.(\d{9})$)");
    const QRegularExpressionMatch m = time.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toLongLong() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toInt() +
           m.captured(4).toLongLong() / 1e9;
}

}  // namespace detail

// Reads the file's first picture stream from start to end with GStreamer's
// demuxer (gst-launch-1.0 ... avidemux ... fakesink), as a player that plays
// it through does, and gathers what every buffer says of itself.
inline GstPictures gstPictures(const std::string& file)
{
    GstPictures out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tests point the cache folders into folders of their own; a shared
    // list of GStreamer's plugins spares every run the search for them.
    if (!env.contains("GST_REGISTRY"))
        env.insert("GST_REGISTRY", QDir::tempPath() + QString("/zib-tests-gst-registry-%1.bin").arg(::getuid()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // gst-launch-1.0 joins its arguments into one description; the quotes
    // keep a path with spaces whole.
    p.start("gst-launch-1.0", {"-v", "filesrc", "location=\"" + QString::fromStdString(file) + "\"", "!", "avidemux",
                               "name=d", "d.video_0", "!", "fakesink", "silent=false"});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        out.error = "gst-launch-1.0 did not run: " + p.errorString();
        return out;
    }
    // A buffer: "... chain ******* (fakesink0:sink) (1234 bytes, dts: ...,
    // pts: 0:00:01.000000000, duration: 0:00:00.033333333, ..., flags:
    // 00002000 delta-unit, ...)".
    static const QRegularExpression buffer(
        R"(chain.*\((\d+) bytes, dts: ([^,]*), pts: ([^,]*), duration: ([^,]*), .*flags: ([0-9a-fA-F]+))");
    constexpr unsigned kDeltaUnit = 0x2000;  // GST_BUFFER_FLAG_DELTA_UNIT
    QStringList errors;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("ERROR:")) {
            errors << line;
            continue;
        }
        if (line.startsWith("WARNING:")) {
            out.warnings << line;
            continue;
        }
        const QRegularExpressionMatch m = buffer.match(line);
        if (!m.hasMatch() || m.captured(1).toLongLong() == 0)
            continue;
        ++out.pictures;
        if (!(m.captured(5).toUInt(nullptr, 16) & kDeltaUnit))
            ++out.keyPictures;
        // An AVI file gives each picture the time it is decoded at; the
        // demuxer leaves the time it is shown open where the compression
        // may show pictures in another order.
        double time = detail::gstSeconds(m.captured(2));
        if (time < 0)
            time = detail::gstSeconds(m.captured(3));
        const double duration = detail::gstSeconds(m.captured(4));
        if (time < 0 || duration < 0)
            out.warnings << "a picture without its time: " + line;
        else
            out.endSeconds = std::max(out.endSeconds, time + duration);
        out.times.push_back(time);
    }
    if (!errors.isEmpty() || p.exitCode() != 0)
        out.error = errors.isEmpty() ? QString("gst-launch-1.0 ended with %1").arg(p.exitCode()) : errors.join('\n');
    return out;
}

}  // namespace zib::capture::test
