// The AVI recorder on a disk that fills up: the file keeps what was written,
// cut back to its last whole chunk, with its index and a header that tells
// its true length; when not even that can be written, the recorder says so.
#include "tests/capture/camera_pictures.h"
#include "tests/capture/full_disk_file.h"
#include "tests/capture/media_probe.h"
#include "tests/capture/recorder_feed.h"
#include "tests/capture/recording_check.h"

#include "capture/capture_settings.h"
#include "capture/session/avi_recorder.h"
#include "capture/session/avi_repair.h"
#include "capture/session/recording_file.h"
#include "tests/common/event_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

using namespace zib::capture;
using namespace zib::capture::test;
using zib::test::kEventTimeoutMs;

namespace {

struct Recorded {
    std::string path;
    bool finished = false;
    std::string error;
    int pushed = 0;
    int64_t sizeWhenFull = -1;  // the file's size when the disk first refused it
};

// Records pictures into a file in the folder, made by the program's own
// opening function, on a disk of `capacity` bytes until the disk refuses
// more.  The picture for frame slot `missing` never comes.  Without
// `reservable` the disk's file system cannot take room ahead.
Recorded recordUntilFull(const std::string& folder, int64_t capacity, bool diskGone, const char* encoder = "mjpeg",
                         int missing = -1, bool reservable = true)
{
    Recorded out;
    const int fd = createNextFreeFile(folder, "video", "avi", &out.path);
    AviRecorder rec;
    const RecorderVideoInput in = cameraInput();
    std::string error;
    auto file = std::make_unique<FullDiskFile>(fd, capacity, diskGone, reservable);
    const FullDiskFile& disk = *file;
    if (!rec.open(std::move(file), encoder, in, "", nullptr, &error)) {
        ADD_FAILURE() << error;
        return out;
    }
    for (int n = 0; n < 5000 && !rec.failed(); ++n) {
        if (n == missing)
            continue;
        AVFrame* f = cameraPicture(n);
        rec.pushVideo(f, n, AVRational{1, 30});
        av_frame_free(&f);
        ++out.pushed;
        // One picture at a time, so that none is dropped.
        if (!QTest::qWaitFor([&] { return rec.videoFramesWritten() >= out.pushed || rec.failed(); },
                             kEventTimeoutMs)) {
            ADD_FAILURE() << "picture " << n << " was never written";
            break;
        }
    }
    out.finished = rec.finish(&out.error);
    out.sizeWhenFull = disk.sizeWhenFull();
    return out;
}

// The frame slot of picture n when the recorder dropped the camera's
// pictures in stretches of none to eight between them: slots 0, 1, 3, 6, 10 ...
int64_t slotAfterDrops(int n)
{
    const int64_t round = n / 9, step = n % 9;
    return n + round * 36 + step * (step - 1) / 2;
}

QByteArray contents(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(AviRecorder, AFullDiskKeepsAFileThatPlaysWithItsTrueLength)
{
    QTemporaryDir dir;
    const Recorded r = recordUntilFull(dir.path().toStdString(), 300000, false);
    const std::string& path = r.path;
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(QString::fromStdString(r.error), QStringLiteral("디스크 공간이 부족합니다."));

    QString errors;
    const auto streams = probe(path, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    // Some pictures made it, not all; the header counts exactly those.
    EXPECT_GT(v->frames, 5);
    EXPECT_LT(v->frames, r.pushed);
    EXPECT_EQ(v->headerFrames, v->frames);
    EXPECT_NEAR(v->duration, v->frames / 30.0, 1.0 / 30);
    // It ends in its index, one entry for each picture.
    const QByteArray bytes = contents(path);
    EXPECT_LE(bytes.size(), 300000);
    const qsizetype idx = bytes.size() - 8 - 16 * v->frames;
    ASSERT_GT(idx, 0);
    EXPECT_EQ(bytes.mid(idx, 4), "idx1");
}

TEST(AviRecorder, AFrameSlotWithoutAPictureIsNoKeyFrameInTheIndex)
{
    // The picture for slot 10 never came: the file shows picture 9 there
    // longer (an empty chunk).  Key pictures every 30, so the index must
    // mark slots 0, 31, 61 ..., not the 30th, 60th ... chunk.
    QTemporaryDir dir;
    const Recorded r = recordUntilFull(dir.path().toStdString(), 200000, false, "mpeg4", 10);
    EXPECT_FALSE(r.finished);
    const RecordingCheck check = checkRecording(r.path);
    ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
    EXPECT_TRUE(check.complaints.isEmpty()) << check.complaints.join('\n').toStdString();
    ASSERT_GT(check.pictures, 62);
    EXPECT_EQ(check.frameSlots, check.pictures + 1);
    EXPECT_EQ(check.headerFrames, check.frameSlots);
    EXPECT_EQ(check.keyPictures, 1 + (check.pictures - 1) / 30);
    EXPECT_TRUE(check.keyMismatches.isEmpty()) << check.keyMismatches.join('\n').toStdString();
    EXPECT_TRUE(check.seekProblems.isEmpty()) << check.seekProblems.join('\n').toStdString();
}

TEST(AviRecorder, ASeekIntoDroppedPicturesLandsOnTheKeyPictureBeforeThemWithEveryCompressor)
{
    // The recorder dropped pictures (its queue was full) in stretches of one
    // to eight while the sound went on.  With every compressor offered, in a
    // file finished as usual and in one a full disk ended: each picture
    // keeps its frame slot in both readers, a seek into any stretch lands on
    // the last key picture before it, and everything decodes cleanly.
    constexpr int kPictures = 60;
    const char* sound = avcodec_find_encoder_by_name("libmp3lame") ? "libmp3lame" : kRawAudioEncoder;
    for (int v = -1; v < int(videoCompressors().size()); ++v) {
        for (const bool fullDisk : {false, true}) {
            RecorderFeed feed;
            feed.videoEncoder = v < 0 ? kRawVideoEncoder : videoCompressors()[size_t(v)].encoder;
            feed.audioEncoder = sound;
            feed.slotOf = slotAfterDrops;
            feed.picture = busyCameraPicture;
            SCOPED_TRACE(std::string(feed.videoEncoder) + (fullDisk ? ", ended by a full disk" : ", finished"));
            QTemporaryDir dir;
            std::string path;
            const int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &path);
            auto file = std::make_unique<FullDiskFile>(fd, INT64_MAX);
            FullDiskFile& disk = *file;
            AviRecorder rec;
            std::string error;
            ASSERT_TRUE(feed.open(rec, std::move(file), &error)) << error;
            int n = 0;
            while (n < kPictures && feed.feed(rec, n))
                ++n;
            ASSERT_EQ(n, kPictures);
            if (fullDisk) {
                disk.fillUp();
                while (feed.feed(rec, n))
                    ++n;
            }
            EXPECT_EQ(rec.finish(&error), !fullDisk) << error;
            const RecordingCheck check = checkRecording(path);
            ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
            EXPECT_TRUE(check.complaints.isEmpty()) << check.complaints.join('\n').toStdString();
            EXPECT_TRUE(check.keyMismatches.isEmpty()) << check.keyMismatches.join('\n').toStdString();
            EXPECT_TRUE(check.seekProblems.isEmpty()) << check.seekProblems.join('\n').toStdString();
            // What was in the writer's buffers when the disk filled is not.
            EXPECT_GE(check.pictures, kPictures / 2);
            for (int i = 0; i < check.pictures; ++i)
                ASSERT_EQ(check.pictureSlots[size_t(i)], slotAfterDrops(i)) << "picture " << i;
            EXPECT_EQ(check.headerFrames, check.frameSlots);
            expectSameWithSecondReader(path, check);
        }
    }
}

TEST(AviRecorder, AnXvidRecordingStaysWholeWhileOtherXvidRecordingsStart)
{
    // Xvid's encoders share tables of the library that it builds anew
    // whenever one is opened.  Other recordings with Xvid start one after
    // another while one records: its pictures all decode cleanly.
    if (!avcodec_find_encoder_by_name("libxvid"))
        GTEST_SKIP() << "no Xvid in this build";
    constexpr int kOthers = 60;
    QTemporaryDir dir;
    RecorderFeed feed;
    feed.videoEncoder = "libxvid";
    feed.picture = busyCameraPicture;
    std::string path;
    const int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &path);
    AviRecorder rec;
    std::string error;
    ASSERT_TRUE(feed.open(rec, std::make_unique<RecordingFile>(fd), &error)) << error;
    std::atomic<int> started{0};
    std::thread others([&] {
        for (int i = 0; i < kOthers; ++i) {
            std::string otherPath, otherError;
            const int otherFd = createNextFreeFile(dir.path().toStdString(), "other", "avi", &otherPath);
            AviRecorder other;
            EXPECT_TRUE(feed.open(other, std::make_unique<RecordingFile>(otherFd), &otherError)) << otherError;
            other.finish(&otherError);
            started = i + 1;
        }
    });
    bool fed = true;
    for (int n = 0; fed && started < kOthers; ++n)
        fed = feed.feed(rec, n);
    others.join();
    ASSERT_TRUE(fed);
    ASSERT_TRUE(rec.finish(&error)) << error;
    const RecordingCheck check = checkRecording(path);
    ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
    EXPECT_GT(check.pictures, 0);
    EXPECT_TRUE(check.complaints.isEmpty()) << check.complaints.size() << " complaints, the first: "
                                            << check.complaints.mid(0, 5).join('\n').toStdString();
    EXPECT_TRUE(check.keyMismatches.isEmpty()) << check.keyMismatches.join('\n').toStdString();
}

TEST(AviRecorder, WhenNotEvenTheIndexCanBeWrittenItSaysSo)
{
    QTemporaryDir dir;
    const Recorded r = recordUntilFull(dir.path().toStdString(), 300000, true);
    const std::string& path = r.path;
    EXPECT_FALSE(r.finished);
    const QString error = QString::fromStdString(r.error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("디스크 공간이 부족합니다."))) << r.error;
    EXPECT_TRUE(error.contains(QString::fromUtf8(kUnfinishedFileText))) << r.error;
    // What is there is cut back to whole chunks.
    EXPECT_LE(contents(path).size(), 300000);
}

TEST(AviRecorder, WhenTheIndexHasNoRoomTheLastPicturesMakeRoomForIt)
{
    // A recording whose writing broke off just after a whole picture, on a
    // disk with no room beyond it: the index can only go where the last
    // pictures were.
    QTemporaryDir dir;
    std::string path;
    int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &path);
    {
        AviRecorder rec;
        const RecorderVideoInput in = cameraInput();
        std::string error;
        ASSERT_TRUE(rec.open(fd, "mjpeg", in, "", nullptr, &error)) << error;
        for (int n = 0; n < 20; ++n) {
            AVFrame* f = cameraPicture(n);
            rec.pushVideo(f, n, AVRational{1, 30});
            av_frame_free(&f);
            ASSERT_TRUE(QTest::qWaitFor([&] { return rec.videoFramesWritten() >= n + 1; }, kEventTimeoutMs));
        }
        ASSERT_TRUE(rec.finish(&error)) << error;
    }
    QByteArray bytes = contents(path);
    const qsizetype idx = bytes.lastIndexOf("idx1");
    ASSERT_GT(idx, 0);
    bytes.truncate(idx);
    bytes.replace(4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    FullDiskFile file(fd, bytes.size());
    std::string error;
    EXPECT_TRUE(repairAvi(file, &error)) << error;
    file.close();
    QString errors;
    const auto streams = probe(path, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_LT(v->frames, 20);
    EXPECT_GE(v->frames, 18);
    EXPECT_EQ(v->headerFrames, v->frames);
    EXPECT_LE(contents(path).size(), bytes.size());
}

TEST(AviRecorder, AFullDiskKeepsEveryPictureThatReachedItOrSaysHowMuchWent)
{
    // H.264 of the camera's pictures, most of them small, on a small disk:
    // the index's 16 bytes a picture are the room of many pictures.  Where
    // the file system takes room ahead, room for the index is kept as the
    // file grows, and a full disk costs nothing of what reached it; where it
    // cannot, the last pictures make room for the index, and the error says
    // how much of the end went.
    constexpr int64_t kRoom = 512 << 10;
    for (const bool reservable : {true, false}) {
        SCOPED_TRACE(reservable ? "room kept ahead" : "no room kept ahead");
        QTemporaryDir dir;
        std::string path;
        const int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &path);
        auto file = std::make_unique<FullDiskFile>(fd, kRoom, false, reservable);
        const FullDiskFile& disk = *file;
        RecorderFeed feed;
        feed.videoEncoder = "libx264";
        AviRecorder rec;
        std::string error;
        ASSERT_TRUE(feed.open(rec, std::move(file), &error)) << error;
        for (int n = 0; feed.feed(rec, n); ++n) {
        }
        EXPECT_FALSE(rec.finish(&error));
        const RecordingCheck check = checkRecording(path);
        ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        EXPECT_TRUE(check.complaints.isEmpty()) << check.complaints.join('\n').toStdString();
        EXPECT_TRUE(check.keyMismatches.isEmpty()) << check.keyMismatches.join('\n').toStdString();
        EXPECT_EQ(check.headerFrames, check.frameSlots);
        EXPECT_LE(QFile(QString::fromStdString(path)).size(), kRoom);
        const int64_t reached = disk.sizeWhenFull();
        ASSERT_GT(reached, 0);
        if (reservable) {
            EXPECT_EQ(error, kDiskFullText);
            EXPECT_EQ(rec.secondsCut(), 0);
            // Every picture whose chunk had reached the disk is there.
            EXPECT_GE(check.lastChunkEnd, reached - check.largestChunk - 9) << check.pictures << " pictures";
        } else {
            const std::string prefix = std::string(kDiskFullText) + " ";
            ASSERT_EQ(error.substr(0, prefix.size()), prefix) << error;
            const std::string said = error.substr(prefix.size());
            const size_t number = said.find_first_of("0123456789");
            ASSERT_NE(number, std::string::npos) << said;
            const double seconds = std::stod(said.substr(number));
            EXPECT_GT(seconds, 0);
            EXPECT_EQ(said, droppedRecordingText(seconds));
            EXPECT_EQ(droppedRecordingText(rec.secondsCut()), said);
            // Pictures that had reached the disk went.
            EXPECT_LT(check.lastChunkEnd, reached - check.largestChunk - 9) << check.pictures << " pictures";
        }
    }
}
