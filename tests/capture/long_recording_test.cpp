// Recordings past 1 GiB, which the writer makes in several RIFF parts (the
// first "AVI ", then "AVIX" parts with their own standard indexes): after a
// kill the next start finishes them, after a full disk the recorder does.
// Either way every picture that reached the disk plays, with its key marks,
// and the headers give the whole length, as ffprobe and the decoder read it.
// The recorder is fed faster than real time, so that every compressor's
// recording passes 1 GiB within seconds.
#include "camera_pictures.h"
#include "capture_test_support.h"
#include "full_disk_file.h"
#include "recorder_feed.h"
#include "media_probe.h"
#include "recording_check.h"

#include "capture/session/avi_repair.h"
#include "capture/session/error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace zib::capture;
using namespace zib::capture::test;

namespace {

// The writer starts a new part once the one it writes passes this size.
constexpr int64_t kPartSize = int64_t(1) << 30;
// How far beyond it the recordings go.
constexpr int64_t kBeyond = int64_t(40) << 20;

// A compressor of each family.  Uncompressed pictures fill the file
// themselves; the others' pictures are small, so their file is filled by a
// tone of a high rate between pictures two seconds apart (the frame slots
// between hold no picture, as when a camera lags).
struct Family {
    const char* name;
    RecorderFeed feed;
};

std::vector<Family> families()
{
    std::vector<Family> out;
    RecorderFeed raw;
    raw.videoEncoder = "rawvideo";
    raw.audioEncoder = "pcm_s16le";
    raw.camera = smallCameraInput();
    raw.picture = smallDetailedPicture;
    out.push_back({"uncompressed", raw});
    // Pictures that stand alone, that refer to the one before, and that
    // the encoder holds back while it looks ahead.
    for (const char* encoder : {"mjpeg", "mpeg4", "libx264"}) {
        RecorderFeed compressed;
        compressed.videoEncoder = encoder;
        compressed.audioEncoder = "pcm_s16le";
        compressed.picture = busyCameraPicture;
        compressed.slotsPerPicture = 60;
        compressed.soundRate = 192000;
        if (avcodec_find_encoder_by_name(encoder))
            out.push_back({encoder, compressed});
    }
    return out;
}

// Removes the folders of runs that ended without removing them (a suite
// killed by its timeout or by hand leaves its gigabytes behind, and in
// memory they stay until the machine restarts). Each folder carries the
// number of the process that made it; a folder of a live one is left.
void removeFoldersOfEndedRuns(const QString& base)
{
    static const QRegularExpression ours("^grabbet-long-(\\d+)-");
    const QStringList names = QDir(base).entryList({"grabbet-long-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = ours.match(name);
        bool ok = false;
        const pid_t owner = pid_t(m.captured(1).toLongLong(&ok));
        if (!m.hasMatch() || !ok || owner <= 0)
            continue;
        if (::kill(owner, 0) == -1 && errno == ESRCH)
            QDir(base + "/" + name).removeRecursively();
    }
}

// Bytes of memory the system could still give (MemAvailable), or of all
// of it (MemTotal); 0 where it does not say.
int64_t memoryBytes(const char* field)
{
    QFile f("/proc/meminfo");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The memory one folder of recordings may take at once.
constexpr int64_t kFolderBytes = 4 * (kPartSize + kBeyond);

// One of the places in memory that the suites of every build on this machine
// share, held while the folder lives.  A file in memory is memory that no
// process can give back, so the folders there are counted across every
// program that runs these suites: a sanitized and a release run side by
// side would otherwise fill the machine's memory and get a recording killed.
class MemorySlot {
public:
    MemorySlot() = default;
    MemorySlot(const MemorySlot&) = delete;
    MemorySlot& operator=(const MemorySlot&) = delete;
    ~MemorySlot()
    {
        if (fd_ >= 0)
            ::close(fd_);  // the lock goes with it, also when the run is killed
    }
    bool take(const QString& base)
    {
        const int64_t places = memoryBytes("MemTotal") * 3 / 4 / kFolderBytes;
        for (int64_t i = 0; i < places; ++i) {
            const QByteArray name = QString("%1/grabbet-long.slot-%2").arg(base).arg(i).toLocal8Bit();
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                return true;
            }
            ::close(fd);
        }
        return false;
    }

private:
    int fd_ = -1;
};

// Where a folder of recordings goes: in memory where the machine has room
// for it beside the suites' other folders, so that writing them waits for
// no disk (the slot is then held); else in the temporary folder on disk.
QString recordingsTemplate(MemorySlot& slot)
{
    const QFileInfo shm("/dev/shm");
    const bool shmUsable = shm.isDir() && shm.isWritable();
    if (shmUsable)
        removeFoldersOfEndedRuns(shm.filePath());
    removeFoldersOfEndedRuns(QDir::tempPath());
    const bool inMemory = shmUsable && QStorageInfo(shm.filePath()).bytesAvailable() >= kFolderBytes &&
                          memoryBytes("MemAvailable") >= 2 * kFolderBytes && slot.take(shm.filePath());
    const QString base = inMemory ? shm.filePath() : QDir::tempPath();
    return QString("%1/grabbet-long-%2-XXXXXX").arg(base).arg(qint64(::getpid()));
}

// The slot outlives the folder: it is let go once the files are removed.
struct RecordingsFolder : MemorySlot, QTemporaryDir {
    RecordingsFolder() : QTemporaryDir(recordingsTemplate(*this)) {}
};

std::unique_ptr<RecordingsFolder> recordingsFolder() { return std::make_unique<RecordingsFolder>(); }

int64_t sizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Whether the file goes on in a second RIFF part after its first.
bool hasSecondPart(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI ")
        return false;
    return f.seek(8 + qint64(le32(head, 4))) && f.read(4) == "RIFF" && f.read(4).size() == 4 && f.read(4) == "AVIX";
}

// The standard indexes that the streams' super indexes name and that are not
// where they say, or that index no chunk (a part that holds no chunk of a
// stream has no index of it, which not every reader takes).
QStringList standardIndexProblems(const std::string& path)
{
    QStringList out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {"cannot be read"};
    const QByteArray head = f.read(1 << 20);
    for (qsizetype indx = head.indexOf("indx"); indx >= 0; indx = head.indexOf("indx", indx + 4)) {
        const uint32_t entries = le32(head, indx + 12);
        for (uint32_t i = 0; i < entries; ++i) {
            const qsizetype entry = indx + 32 + 16 * qsizetype(i);
            const int64_t at = int64_t(le32(head, entry)) | int64_t(le32(head, entry + 4)) << 32;
            const uint32_t size = le32(head, entry + 8);
            f.seek(at);
            const QByteArray chunk = f.read(16);
            if (chunk.size() < 16 || !chunk.startsWith("ix") || le32(chunk, 4) + 8 != size)
                out << QString("part %1 of the stream at %2").arg(i + 1).arg(indx);
            else if (le32(chunk, 12) == 0)
                out << QString("part %1 of the stream at %2 indexes no chunk").arg(i + 1).arg(indx);
        }
    }
    return out;
}

// What a recording past the first part must be, however it ended: in
// several parts (or, ended while the first was closed, in one), every chunk
// that had reached the disk (up to `reached` bytes) is there, ffprobe reads
// it without a complaint and with the length its headers give, and the
// decoder finds exactly the marked pictures to be key frames.
void expectWholeLongRecording(const std::string& path, int64_t reached, const Family& family, bool severalParts = true)
{
    SCOPED_TRACE(family.name);
    EXPECT_EQ(hasSecondPart(path), severalParts);
    const QStringList indexProblems = standardIndexProblems(path);
    EXPECT_TRUE(indexProblems.isEmpty()) << indexProblems.join('\n').toStdString();
    QString errors;
    const auto streams = probe(path, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    const Stream* a = streamOf(streams, "audio");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(v->duration, v->headerFrames / 30.0, 1.0 / 30);

    const RecordingCheck r = checkRecording(path);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_GE(r.lastChunkEnd, reached - r.largestChunk - 9) << "the file was " << reached << " bytes";
    EXPECT_TRUE(r.complaints.isEmpty()) << r.complaints.join('\n').toStdString();
    EXPECT_EQ(r.pictures, v->frames);
    // The length reaches the last picture, and the empty slots after it
    // that reached the disk.
    EXPECT_EQ(r.headerFrames, v->headerFrames);
    EXPECT_GE(r.headerFrames, r.frameSlots);
    EXPECT_LT(r.headerFrames, r.frameSlots + family.feed.slotsPerPicture);
    EXPECT_GT(r.keyPictures, 0);
    EXPECT_TRUE(r.keyMismatches.isEmpty()) << r.keyMismatches.join('\n').toStdString();
    EXPECT_TRUE(r.seekProblems.isEmpty()) << r.seekProblems.join('\n').toStdString();
    EXPECT_NEAR(r.soundHeaderSeconds, r.soundSeconds, 1 / r.frameRate);
    expectSameWithSecondReader(path, r);
}

// The program starts recording into the folder, lists the killed recording
// there and says that it finished it.
void startsFinishingIt(CaptureFixture& fx, const std::string& folder, const std::string& path)
{
    CaptureMessageCatcher catcher;
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + folder + "\n");
    ControlForm& form = fx.make();
    ASSERT_EQ(form.strip().count(), 1);
    EXPECT_EQ(form.strip().item(0).path, path);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text,
              QStringLiteral("마무리되지 않은 녹화 파일을 복구하여 목록에 넣었습니다. "
                             "저장하지 않으면 종료할 때 삭제됩니다."))
        << catcher.messages()[0].details.toStdString();
}

// Where the pieces that close a file's first part lie, and the first chunk
// of its second part.
struct FirstPartEnd {
    int64_t standardIndexes = -1;  // the first "ix" chunk, after the movie's chunks
    int64_t oldIndex = -1;         // "idx1"
    int64_t end = -1;              // of the part
    int64_t secondsFirstChunkEnd = -1;
};

FirstPartEnd firstPartEndOf(const std::string& path)
{
    FirstPartEnd out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray head = f.read(1 << 20);
    out.end = 8 + int64_t(le32(head, 4));
    const qsizetype movi = head.indexOf("movi");
    if (movi < 8 || head.mid(movi - 8, 4) != "LIST")
        return out;
    const int64_t movieEnd = movi + int64_t(le32(head, movi - 4));
    for (int64_t at = movi + 4; at + 8 <= movieEnd;) {
        f.seek(at);
        const QByteArray chunk = f.read(8);
        if (chunk.startsWith("ix")) {
            out.standardIndexes = at;
            break;
        }
        const uint32_t size = le32(chunk, 4);
        at += 8 + size + (size & 1);
    }
    f.seek(movieEnd);
    if (f.read(4) == "idx1")
        out.oldIndex = movieEnd;
    f.seek(out.end + 24);
    const QByteArray first = f.read(8);
    if (first.size() == 8) {
        const uint32_t size = le32(first, 4);
        out.secondsFirstChunkEnd = out.end + 32 + size + (size & 1);
    }
    return out;
}

// Where the standard indexes that close a later part (the RIFF chunk at
// `at`) begin, and where the part ends.
struct LaterPartEnd {
    int64_t standardIndexes = -1;
    int64_t end = -1;
};

LaterPartEnd laterPartEndOf(const std::string& path, int64_t at)
{
    LaterPartEnd out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return out;
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVIX" || head.mid(20, 4) != "movi")
        return out;
    out.end = at + 8 + int64_t(le32(head, 4));
    for (int64_t chunk = at + 24; chunk + 8 <= out.end;) {
        f.seek(chunk);
        const QByteArray c = f.read(8);
        if (c.size() < 8)
            break;
        if (c.startsWith("ix")) {
            out.standardIndexes = chunk;
            break;
        }
        const uint32_t size = le32(c, 4);
        chunk += 8 + size + (size & 1);
    }
    return out;
}

// A new file `to` with the first `bytes` of `from`, copied within the
// kernel.
bool copyStart(const std::string& from, const std::string& to, int64_t bytes)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (in >= 0 && out >= 0 && bytes > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(bytes), 0);
        if (n <= 0)
            break;
        bytes -= n;
    }
    ::close(in);
    ::close(out);
    return bytes == 0;
}

}  // namespace

TEST(LongRecordingKills, ARecordingPastTheFirstPartIsFinishedWholeAtTheNextStart)
{
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        CaptureFixture fx;
        const auto clips = recordingsFolder();
        const QString folder = clips->path();
        KilledRecording how;
        how.feed = family.feed;
        how.recordFolder = fx.recordFolder();
        how.enough = [](int, int fd) {
            struct stat st;
            return ::fstat(fd, &st) != 0 || st.st_size > kPartSize + kBeyond;
        };
        const std::string path = killedRecording(folder.toStdString(), how);
        const int64_t reached = sizeOf(path);

        startsFinishingIt(fx, folder.toStdString(), path);
        expectWholeLongRecording(path, reached, family);
        fx.form.reset();
    }
}

TEST(LongRecordingFullDisks, ADiskFullPastTheFirstPartKeepsEveryPictureThatReachedIt)
{
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        const auto dir = recordingsFolder();
        std::string path;
        const int fd = createNextFreeFile(dir->path().toStdString(), "video", "avi", &path);
        ASSERT_GE(fd, 0);
        auto file = std::make_unique<FullDiskFile>(fd, kPartSize + kBeyond);
        const FullDiskFile& disk = *file;
        AviRecorder rec;
        std::string error;
        ASSERT_TRUE(family.feed.open(rec, std::move(file), &error)) << error;
        for (int n = 0; family.feed.feed(rec, n); ++n) {
        }
        EXPECT_FALSE(rec.finish(&error));
        // The disk was full, and nothing else went.
        EXPECT_EQ(error, kDiskFullText);
        expectWholeLongRecording(path, disk.sizeWhenFull(), family);
        EXPECT_LE(sizeOf(path), kPartSize + kBeyond);
    }
}

TEST(LongRecordingPartEnds, AKillWhileTheFirstPartIsClosedLeavesAFileThatIsFinishedWhole)
{
    // Past 1 GiB the writer closes the first part: it ends the movie list
    // with the standard indexes, adds the old index, names the standard
    // indexes in the headers, gives the part its size and starts the second
    // part.  A kill can come anywhere in that; what it leaves is cut here
    // from an uncompressed recording killed a little later.
    const Family family = families().front();
    const auto clips = recordingsFolder();
    KilledRecording how;
    how.feed = family.feed;
    how.enough = [](int, int fd) {
        struct stat st;
        return ::fstat(fd, &st) != 0 || st.st_size > kPartSize + (int64_t(16) << 20);
    };
    const std::string killed = killedRecording(clips->path().toStdString(), how);
    const FirstPartEnd at = firstPartEndOf(killed);
    ASSERT_GT(at.standardIndexes, kPartSize);
    ASSERT_GT(at.oldIndex, at.standardIndexes);
    ASSERT_GT(at.end, at.oldIndex);
    ASSERT_GT(at.secondsFirstChunkEnd, at.end);
    // Where the kill cuts the file, and where the movie's chunks before the
    // cut end.
    const struct {
        const char* where;
        int64_t cut, chunksEnd;
        bool severalParts;
    } kills[] = {
        {"in the first standard index", at.standardIndexes + 20, at.standardIndexes, false},
        {"in the old index", at.oldIndex + 100, at.standardIndexes, false},
        {"in the second part's headers", at.end + 10, at.standardIndexes, false},
        {"in the second part's first chunk", at.end + 40, at.standardIndexes, false},
        {"after the second part's first chunk", at.secondsFirstChunkEnd, at.secondsFirstChunkEnd, true},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.where);
        const std::string path = clips->filePath("cut.avi").toStdString();
        ASSERT_TRUE(copyStart(killed, path, kill.cut));
        {
            RecordingFile file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_TRUE(aviUnfinished(file));
            std::string error;
            AviRepairOutcome outcome;
            ASSERT_TRUE(repairAvi(file, &error, &outcome)) << error;
            EXPECT_EQ(outcome.droppedSeconds, 0);
            EXPECT_FALSE(aviUnfinished(file));
        }
        expectWholeLongRecording(path, kill.chunksEnd, family, kill.severalParts);
        ::unlink(path.c_str());
    }
}

TEST(LongRecordingPartEnds, AKillRightAfterALaterPartIsClosedLeavesAFileThatIsFinishedWhole)
{
    // The writer closes a later part with its standard indexes and its size;
    // the next part's headers wait in its buffer for the chunks that follow
    // them, and the file's headers learn of the later parts only when it is
    // finished.  A kill meanwhile leaves a file that ends where its second
    // part does, as one killed a little later is cut here.
    const Family family = families().front();
    const auto clips = recordingsFolder();
    CaptureFixture fx;
    KilledRecording how;
    how.feed = family.feed;
    how.recordFolder = fx.recordFolder();
    how.enough = [](int, int fd) {
        struct stat st;
        return ::fstat(fd, &st) != 0 || st.st_size > 2 * kPartSize + (int64_t(16) << 20);
    };
    const std::string path = killedRecording(clips->path().toStdString(), how);
    const FirstPartEnd first = firstPartEndOf(path);
    const LaterPartEnd second = laterPartEndOf(path, first.end);
    ASSERT_GT(second.standardIndexes, first.end);
    ASSERT_GT(second.end, second.standardIndexes);
    ASSERT_LT(second.end, sizeOf(path));
    ASSERT_EQ(::truncate(path.c_str(), second.end), 0);

    startsFinishingIt(fx, clips->path().toStdString(), path);
    expectWholeLongRecording(path, second.standardIndexes, family);
    fx.form.reset();
}
