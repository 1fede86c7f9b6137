// What the capture program's media tests read of a file with ffprobe.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <string>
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

}  // namespace zib::capture::test
