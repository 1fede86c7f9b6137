// The AVI recorder on a disk that fills up: the file keeps what was written,
// cut back to its last whole chunk, with its index and a header that tells
// its true length; when not even that can be written, the recorder says so.
#include "tests/capture/media_probe.h"

#include "capture/session/avi_recorder.h"
#include "capture/session/recording_file.h"
#include "tests/common/event_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
}

using namespace zib::capture;
using namespace zib::capture::test;
using zib::test::kEventTimeoutMs;

namespace {

// A file on a disk with room for `capacity` bytes: a write that would go
// beyond it writes what fits and then fails with ENOSPC.  Space freed by
// cutting the file back can be used again.  With `diskGone`, nothing at all
// is written after the first refusal.
class FullDiskFile : public RecordingFile {
public:
    FullDiskFile(int fd, int64_t capacity, bool diskGone)
        : RecordingFile(fd), capacity_(capacity), diskGone_(diskGone)
    {
    }
    ssize_t write(const void* data, size_t size) override
    {
        const size_t n = room(seek(0, SEEK_CUR), size);
        return n ? RecordingFile::write(data, n) : refuse();
    }
    ssize_t writeAt(const void* data, size_t size, int64_t offset) override
    {
        const size_t n = room(offset, size);
        return n ? RecordingFile::writeAt(data, n, offset) : refuse();
    }

private:
    size_t room(int64_t at, size_t size) const
    {
        if (refused_ && diskGone_)
            return 0;
        return size_t(std::clamp<int64_t>(capacity_ - at, 0, int64_t(size)));
    }
    ssize_t refuse()
    {
        refused_ = true;
        errno = ENOSPC;
        return -1;
    }
    int64_t capacity_;
    bool diskGone_;
    bool refused_ = false;
};

// Packed 4:2:2 camera pictures with a pattern that moves.
AVFrame* cameraPicture(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUYV422;
    f->width = 320;
    f->height = 240;
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            row[2 * x] = uint8_t(x / 2 + y / 3 + n * 7);
            row[2 * x + 1] = uint8_t(x & 1 ? 96 + y / 2 : 160 - x / 3);
        }
    }
    return f;
}

struct Recorded {
    bool finished = false;
    std::string error;
    int pushed = 0;
};

// Records pictures through a file on a disk of `capacity` bytes until the
// disk refuses more.
Recorded recordUntilFull(const std::string& path, int64_t capacity, bool diskGone)
{
    Recorded out;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    AviRecorder rec;
    RecorderVideoInput in;
    in.width = 320;
    in.height = 240;
    in.format = AV_PIX_FMT_YUYV422;
    std::string error;
    if (!rec.open(std::make_unique<FullDiskFile>(fd, capacity, diskGone), "mjpeg", in, "", nullptr, &error)) {
        ADD_FAILURE() << error;
        return out;
    }
    for (int n = 0; n < 300 && !rec.failed(); ++n) {
        AVFrame* f = cameraPicture(n);
        rec.pushVideo(f, n, AVRational{1, 30});
        av_frame_free(&f);
        ++out.pushed;
        // One picture at a time, so that none is dropped.
        if (!QTest::qWaitFor([&] { return rec.videoFramesWritten() >= n + 1 || rec.failed(); }, kEventTimeoutMs)) {
            ADD_FAILURE() << "picture " << n << " was never written";
            break;
        }
    }
    out.finished = rec.finish(&out.error);
    return out;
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
    const std::string path = dir.filePath("full.avi").toStdString();
    const Recorded r = recordUntilFull(path, 300000, false);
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

TEST(AviRecorder, WhenNotEvenTheIndexCanBeWrittenItSaysSo)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("gone.avi").toStdString();
    const Recorded r = recordUntilFull(path, 300000, true);
    EXPECT_FALSE(r.finished);
    const QString error = QString::fromStdString(r.error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("디스크 공간이 부족합니다."))) << r.error;
    EXPECT_TRUE(error.contains(QString::fromUtf8(kUnfinishedFileText))) << r.error;
    // What is there is cut back to whole chunks.
    EXPECT_LE(contents(path).size(), 300000);
}
