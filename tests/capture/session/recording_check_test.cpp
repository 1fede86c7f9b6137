// The media tests' check of a recording hears what its own reader and
// decoders say, and nothing that other threads' FFmpeg work says meanwhile
// (a test camera's filters that fall behind on a loaded machine).
#include "tests/capture/camera_pictures.h"
#include "tests/capture/recorder_feed.h"
#include "tests/capture/recording_check.h"

#include "capture/capture_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

using namespace zib::capture;
using namespace zib::capture::test;

namespace {

// A finished recording of a few pictures, as the program writes one.
std::string finishedRecording(const QTemporaryDir& dir)
{
    std::string path;
    const int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &path);
    RecorderFeed feed;
    feed.videoEncoder = "mpeg4";
    AviRecorder rec;
    std::string error;
    EXPECT_TRUE(feed.open(rec, std::make_unique<RecordingFile>(fd), &error)) << error;
    for (int n = 0; n < 40; ++n)
        EXPECT_TRUE(feed.feed(rec, n));
    EXPECT_TRUE(rec.finish(&error)) << error;
    return path;
}

// While it lives, another thread's FFmpeg work complains all the time.
class ComplainingThread {
public:
    ComplainingThread()
        : thread_([this] {
              while (!stop_.load()) {
                  av_log(nullptr, AV_LOG_WARNING, "time discontinuity detected elsewhere\n");
                  std::this_thread::yield();
              }
          })
    {
    }
    ~ComplainingThread()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(RecordingCheck, HearsItsOwnReadingAndNotOtherThreads)
{
    // What the other thread says is not printed either.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir;
    const std::string path = finishedRecording(dir);
    {
        ComplainingThread elsewhere;
        const RecordingCheck check = checkRecording(path);
        ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        EXPECT_TRUE(check.complaints.isEmpty()) << check.complaints.join('\n').toStdString();
        EXPECT_TRUE(check.seekProblems.isEmpty()) << check.seekProblems.join('\n').toStdString();
    }

    // A picture whose data is broken: the check's own decoder says so.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype picture = bytes.indexOf("00dc", bytes.indexOf("movi"));
    ASSERT_GT(picture, 0);
    for (qsizetype i = picture + 40; i < picture + 400; ++i)
        bytes[i] = char(0xFF - bytes[i]);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    {
        ComplainingThread elsewhere;
        const RecordingCheck check = checkRecording(path);
        EXPECT_FALSE(check.complaints.isEmpty());
        for (const QString& complaint : check.complaints)
            EXPECT_FALSE(complaint.contains("elsewhere")) << complaint.toStdString();
    }
    av_log_set_level(level);
}
