// The strip's paging, selection and deletion, and the record of what it
// holds.
#include "capture/strip_list.h"
#include "capture/strip_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace zib::capture;

namespace {

// Adds n paths in order. Without a folder the paths point nowhere; with one, each entry gets an
// empty file f<i>.jpg there, so deletion can be seen on disk.
StripList stripOf(int n, const QTemporaryDir* dir = nullptr)
{
    StripList s;
    for (int i = 0; i < n; ++i) {
        std::string path = "/nonexistent/img" + std::to_string(i) + ".jpg";
        if (dir) {
            path = dir->filePath(QString("f%1.jpg").arg(i)).toStdString();
            QFile f(QString::fromStdString(path));
            f.open(QIODevice::WriteOnly);
        }
        s.add(path);
    }
    return s;
}

}  // namespace

TEST(Strip, AddingShowsTheLastFourAndSelectsTheNewFile)
{
    struct Case {
        int count, first, selected;
    } cases[] = {{1, 0, 0}, {4, 0, 3}, {5, 1, 4}, {9, 5, 8}};
    for (const auto& c : cases) {
        const StripList s = stripOf(c.count);
        EXPECT_EQ(s.firstShown(), c.first) << c.count;
        EXPECT_EQ(s.selected(), c.selected) << c.count;
    }
}

TEST(Strip, Paging)
{
    // Four boxes are shown, so with 6 entries firstShown runs from 0 to 2. next moves only while
    // an entry lies past the fourth box, previous only while firstShown is above 0, and each
    // reports whether it moved.
    struct Case {
        int count, first;
        bool next;
        int wantFirst;
        bool moved;
    } cases[] = {
        {6, 2, true, 2, false},  // already at the end
        {6, 2, false, 1, true},
        {6, 0, false, 0, false},
        {6, 0, true, 1, true},
        {4, 0, true, 0, false},  // fewer than five files never page forward
        {0, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        StripList s = stripOf(c.count);
        s.setFirstShown(c.first);
        EXPECT_EQ(c.next ? s.next() : s.previous(), c.moved) << c.count << " " << c.first << " " << c.next;
        EXPECT_EQ(s.firstShown(), c.wantFirst) << c.count << " " << c.first << " " << c.next;
    }
}

TEST(Strip, Boxes)
{
    StripList s = stripOf(6);
    s.setFirstShown(2);
    // Box i maps to entry firstShown + i, so box 0 is entry 2 and box 3 is entry 5.
    EXPECT_EQ(s.indexOfBox(0), 2);
    EXPECT_EQ(s.indexOfBox(3), 5);
    EXPECT_TRUE(s.selectBox(1));
    EXPECT_EQ(s.selected(), 3);
    StripList two = stripOf(2);
    // With two entries box 2 maps to -1, and selecting box 3 fails and keeps the selection on the
    // last added entry, index 1.
    EXPECT_EQ(two.indexOfBox(2), -1);
    EXPECT_FALSE(two.selectBox(3));
    EXPECT_EQ(two.selected(), 1);
}

TEST(Strip, Deletion)
{
    // Deleting entry 5 of six leaves five, whose last view starts at 1, and selects the new last
    // entry, 4. Deleting entry 3 keeps the view and leaves 3 on the entry that followed it.
    struct Case {
        int count, first, selected;
        int wantCount, wantFirst, wantSelected;
    } cases[] = {
        {6, 2, 5, 5, 1, 4},    // the last file: the view moves back one
        {6, 2, 3, 5, 2, 3},    // a middle file: the view stays
        {1, 0, 0, 0, 0, -1},   // the only file
        {3, 0, -1, 3, 0, -1},  // nothing selected: nothing happens
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        StripList s = stripOf(c.count, &dir);
        // The path is taken before deletion, because afterwards the index names another entry or
        // none.
        const std::string victim = c.selected >= 0 ? s.item(c.selected).path : std::string();
        s.setFirstShown(c.first);
        s.setSelected(c.selected);
        s.deleteSelected();
        EXPECT_EQ(s.count(), c.wantCount) << c.count << "/" << c.selected;
        EXPECT_EQ(s.firstShown(), c.wantFirst) << c.count << "/" << c.selected;
        EXPECT_EQ(s.selected(), c.wantSelected) << c.count << "/" << c.selected;
        if (!victim.empty()) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(victim)));
        }
    }
}

TEST(Strip, DeletingFilesThatAreGoneOnlyEmptiesTheList)
{
    StripList s = stripOf(3);  // none of these exist
    // Adding left the third entry selected; its file is missing, yet the entry is still removed,
    // leaving two.
    s.deleteSelected();
    EXPECT_EQ(s.count(), 2);
    // deleteAll also resets the selection to -1 and the view to 0.
    s.deleteAll();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.selected(), -1);
    EXPECT_EQ(s.firstShown(), 0);
}

TEST(Strip, DeleteAllRemovesEveryFile)
{
    QTemporaryDir dir;
    StripList s = stripOf(3, &dir);
    // Marking one entry saved lowers the unsaved count to 2 but does not spare its file from
    // deleteAll.
    s.item(1).saved = true;
    EXPECT_EQ(s.unsavedCount(), 2);
    s.deleteAll();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(StripRecord, ReadsBackWhatItWroteWhateverTheNamesAndWhereverAKillCutIt)
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("Strip").toStdString();
    const std::vector<RecordedFile> files = {
        {"/videos/video000001.avi", false},
        {"/photos/a name with\nline breaks\\ and a backslash.jpg", true},
        {"/videos/video 000002.avi", false},
    };
    StripRecord record;
    std::vector<RecordedFile> ended;
    // Opening makes the Strip folder and reports the entries held in records of earlier runs; a
    // fresh folder has none.
    ASSERT_TRUE(record.open(folder, &ended));
    EXPECT_TRUE(ended.empty());
    // The mask covers the read, write and execute flags of group and others, so none of them may
    // be set.
    EXPECT_EQ(QFileInfo(QString::fromStdString(folder)).permissions() & 0x0077, 0);  // this user's only
    // The second argument comes back as a fourth, unsaved entry after the three given files, and
    // names with line breaks and backslashes survive the round trip.
    ASSERT_TRUE(record.write(files, "/videos/video000003.avi"));
    auto back = readStripRecord(record.path()).files;
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(back[i].path, files[i].path);
        EXPECT_EQ(back[i].saved, files[i].saved);
    }
    EXPECT_EQ(back[3].path, "/videos/video000003.avi");
    EXPECT_FALSE(back[3].saved);
    // The parts of the copies that run, names and all, as they come and go;
    // the files stay as last written.
    const std::vector<std::string> parts = {"/saved/.a.jpg.grabbet-0123456789abcdef.part",
                                            "/a folder\nwith a break\\/.b.avi.grabbet-fedcba9876543210.part"};
    // An empty second argument adds no entry. notePart then adds and removes part names without
    // touching the three files.
    ASSERT_TRUE(record.write(files, {}));
    ASSERT_TRUE(record.notePart(parts[0], true));
    ASSERT_TRUE(record.notePart(parts[1], true));
    // Parts keep the order they were noted in, and removing one leaves the others.
    EXPECT_EQ(readStripRecord(record.path()).parts, parts);
    EXPECT_EQ(readStripRecord(record.path()).files.size(), files.size());
    ASSERT_TRUE(record.notePart(parts[0], false));
    EXPECT_EQ(readStripRecord(record.path()).parts, std::vector<std::string>{parts[1]});
    ASSERT_TRUE(record.notePart(parts[1], false));
    EXPECT_TRUE(readStripRecord(record.path()).parts.empty());
    EXPECT_EQ(readStripRecord(record.path()).files.size(), files.size());

    // A shorter record written over a longer one: what follows its end is
    // not read.
    ASSERT_TRUE(record.write({files[0]}, {}));
    QFile f(QString::fromStdString(record.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The short record's bytes are kept to build the cut-off case below.
    const QByteArray shorter = f.readAll();
    f.seek(f.size());
    f.write("file /stale/left/over.avi\nend\n");  // as if the cut had not happened
    f.close();
    back = readStripRecord(record.path()).files;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, files[0].path);
    // A record cut short by a kill keeps its whole lines.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Keeps the text up to the end of the first line holding a slash, the file line, then adds a
    // half-written line and no end line. Only the whole file line is read back.
    f.write(shorter.left(shorter.indexOf('\n', shorter.indexOf('/')) + 1) + "file /half/writ");
    f.close();
    back = readStripRecord(record.path()).files;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, files[0].path);
    // Anything else is no record.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Text without the header line that real records start with yields no files, even though its
    // lines look valid.
    f.write("file /etc/passwd\nend\n");
    f.close();
    EXPECT_TRUE(readStripRecord(record.path()).files.empty());
}

namespace {

// Sets the file's modification time.
void setFileTime(const std::string& path, time_t seconds, long nanoseconds = 0)
{
    // Access and modification times are set to the same instant; flags of 0 make a symlink be
    // followed.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Collects just the paths, so their order can be compared in one check.
std::vector<std::string> pathsOf(const std::vector<RecordedFile>& files)
{
    std::vector<std::string> out;
    for (const RecordedFile& f : files)
        out.push_back(f.path);
    return out;
}

}  // namespace

TEST(StripRecord, EndedRunsComeBackInTheOrderTheyRanWhateverTheClock)
{
    // Eight runs one after the other, each ended with a file of its own in
    // its record; then their records' times as a clock may leave them.
    constexpr int kRuns = 8;
    const time_t now = ::time(nullptr);
    // With the first clock every record has the same time. With the second each later run looks
    // older (run 7 sits at now − 420 s), so time order would reverse run order.
    struct Clock {
        const char* name;
        time_t (*timeOf)(time_t now, int run);
    } clocks[] = {
        {"all within one tick", [](time_t now, int) { return now; }},
        {"the clock set back between the runs", [](time_t now, int run) { return now - 60 * run; }},
    };
    for (const Clock& clock : clocks) {
        SCOPED_TRACE(clock.name);
        QTemporaryDir dir;
        const std::string folder = dir.filePath("Strip").toStdString();
        std::vector<std::string> records, made;
        for (int run = 0; run < kRuns; ++run) {
            StripRecord record;
            std::vector<RecordedFile> ended;
            ASSERT_TRUE(record.open(folder, &ended));
            // The names stay six digits only because run + 1 is a single digit for all eight runs.
            made.push_back("/videos/video00000" + std::to_string(run + 1) + ".avi");
            ASSERT_TRUE(record.write({{made.back(), false}}, {}));
            records.push_back(record.path());
            // Closed without dropEnded, so each run's record is left for the final open to report
            // as ended.
            record.close();
        }
        for (int run = 0; run < kRuns; ++run)
            setFileTime(records[size_t(run)], clock.timeOf(now, run));
        StripRecord next;
        std::vector<RecordedFile> ended;
        ASSERT_TRUE(next.open(folder, &ended));
        // The ended files come back in run order under both clocks, and the new run's number is
        // above the last one's.
        EXPECT_EQ(pathsOf(ended), made);
        EXPECT_GT(readStripRecord(next.path()).run, readStripRecord(records.back()).run);
    }
}

TEST(StripRecord, RecordsOfTheEarlierVersionComeFirstInTheOrderTheyWereWritten)
{
    // Records without a run's number, as the earlier version wrote them,
    // beside two of this version; the older of them written last.
    QTemporaryDir dir;
    const std::string folder = dir.filePath("Strip").toStdString();
    std::vector<std::string> made;
    for (int run = 0; run < 2; ++run) {
        StripRecord record;
        std::vector<RecordedFile> ended;
        ASSERT_TRUE(record.open(folder, &ended));
        made.push_back("/videos/video00001" + std::to_string(run) + ".avi");
        ASSERT_TRUE(record.write({{made.back(), false}}, {}));
        // These numbered records are dated an hour back, later than the records without a run
        // line, which are a day back.
        setFileTime(record.path(), ::time(nullptr) - 3600);
        record.close();
    }
    const time_t then = ::time(nullptr) - 86400;
    const struct {
        const char* name;
        const char* text;
        time_t time;
    } earlier[] = {
        {"strip-aaaaaa", "grabbet strip 1\nsaved /photos/img000002.jpg\nend\n", then + 10},
        {"strip-zzzzzz", "grabbet strip 1\nfile /photos/img000001.jpg\nend\n", then},
    };
    // strip-zzzzzz is older than strip-aaaaaa, although its name sorts last and it is written
    // second. Its file comes first, so records without a run line are ordered by time.
    for (const auto& e : earlier) {
        const std::string path = folder + "/" + e.name;
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(e.text);
        f.close();
        setFileTime(path, e.time);
    }
    StripRecord next;
    std::vector<RecordedFile> ended;
    ASSERT_TRUE(next.open(folder, &ended));
    // Records without a run line come before numbered ones, and a "saved" line marks its file as
    // saved, as ended[1] shows.
    const std::vector<std::string> want = {"/photos/img000001.jpg", "/photos/img000002.jpg", made[0], made[1]};
    EXPECT_EQ(pathsOf(ended), want);
    ASSERT_EQ(ended.size(), 4u);
    EXPECT_TRUE(ended[1].saved);
    // Two numbered runs came before, so this run is 3; records without a run line don't raise the
    // number.
    EXPECT_EQ(readStripRecord(next.path()).run, 3u);
}

TEST(StripRecord, RunsAfterTheLargestNumberARecordHoldsStillWriteOneTheNextStartReads)
{
    // A record (damaged, or put there by someone) of a run with the largest
    // number a record holds: the runs after it are numbered as it is, not
    // taken for records of the earlier version.
    QTemporaryDir dir;
    const std::string folder = dir.filePath("Strip").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // The run number written into the planted record below.
    constexpr uint64_t kLargest = 999'999'999'999'999'999u;
    QFile planted(QString::fromStdString(folder + "/strip-planted"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("grabbet strip 1\nrun 999999999999999999\nfile /videos/video000001.avi\nend\n");
    planted.close();

    StripRecord after;
    std::vector<RecordedFile> ended;
    ASSERT_TRUE(after.open(folder, &ended));
    EXPECT_EQ(pathsOf(ended), std::vector<std::string>{"/videos/video000001.avi"});
    ASSERT_TRUE(after.write({{"/videos/video000002.avi", false}}, {}));
    // The run after the planted one gets no number past it and reuses the same one.
    EXPECT_EQ(readStripRecord(after.path()).run, kLargest);
    // dropEnded clears the planted record, so the next open finds only this run's record.
    after.dropEnded();
    after.close();

    StripRecord next;
    ended.clear();
    ASSERT_TRUE(next.open(folder, &ended));
    // Only video000002 is reported, though its record has the planted record's number, and the
    // next run is numbered the same again.
    EXPECT_EQ(pathsOf(ended), std::vector<std::string>{"/videos/video000002.avi"});
    EXPECT_EQ(readStripRecord(next.path()).run, kLargest);
}

TEST(StripRecord, ARecordFarLargerThanAnyRunWritesIsTakenForDamagedAndLeftAsItIs)
{
    // Records of an ended run whose lines name the same file (in a folder
    // of a long name) again and again, one just within the size no run
    // reaches and one beyond it.
    QTemporaryDir dir;
    const std::string folder = dir.filePath("Strip").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // The folder is left open to its owner only, as open leaves a folder it makes.
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(folder),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // A folder name of 4000 characters makes each file line long, so the record reaches the limit
    // after few lines.
    const std::string file = "/videos/" + std::string(4000, 'v') + "/video000001.avi";
    const QByteArray head = "grabbet strip 1\nrun 1\n", line = "file " + QByteArray::fromStdString(file) + "\n",
                     end = "end\n";
    // Adds whole file lines while one more plus the end line still fits, then pads with newlines
    // and appends the end line, so the text is exactly size bytes.
    const auto recordOf = [&](int64_t size) {
        QByteArray text = head;
        text.reserve(size);
        while (text.size() + line.size() + end.size() <= size)
            text += line;
        text += QByteArray(size - text.size() - end.size(), '\n');
        text += end;
        return text;
    };
    for (const int64_t size : {kStripRecordLimit, kStripRecordLimit + 1}) {
        SCOPED_TRACE(size);
        const bool damaged = size > kStripRecordLimit;
        const QByteArray text = recordOf(size);
        ASSERT_EQ(text.size(), size);
        StripRecordContents contents;
        EXPECT_EQ(parseStripRecord(std::string_view(text.constData(), size_t(text.size())), &contents), !damaged);
        // Blank lines add nothing, so within the limit the count is the number of whole lines that
        // fit between head and end; past the limit parsing fails and yields none.
        EXPECT_EQ(contents.files.size(), damaged ? 0u : size_t((size - head.size() - end.size()) / line.size()));
        const QString path = QString::fromStdString(folder) + "/strip-ended";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(text), size);
        }
        StripRecord next;
        std::vector<RecordedFile> ended;
        // Within the limit every line names the same file, yet the ended list holds it only once.
        ASSERT_TRUE(next.open(folder, &ended));
        if (damaged) {
            EXPECT_TRUE(ended.empty());
        } else {
            ASSERT_EQ(ended.size(), 1u);
            EXPECT_EQ(ended[0].path, file);
        }
        next.dropEnded();
        // A damaged record stays as it is; one that was read was taken over.
        QFile f(path);
        // After dropEnded a record that was read is gone, while a damaged one stays byte for byte.
        EXPECT_EQ(f.exists(), damaged);
        if (damaged) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), text);
        }
        next.remove();
    }
}
