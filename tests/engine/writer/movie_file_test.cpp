// The file a production writes: permissions from the umask, nothing left
// behind by a killed run, left-overs of one removed, reasons in the errors.
#include "engine/writer/movie_file.h"

#include "av/zibav_fake.h"
#include "engine/cut_info.h"
#include "engine/writer/production.h"
#include "tests/common/fork_alone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zib {
namespace {

// Sets the umask for one scope.
struct UmaskScope {
    // ::umask returns the mask that was in force before, so it is kept here and put back by the
    // destructor. Later tests in the same process then see the original mask again.
    explicit UmaskScope(mode_t m) : old(::umask(m)) {}
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

// Masking with 07777 keeps only the permission, set-id and sticky bits. For example, a regular
// file whose st_mode is 0100640 yields 0640. If stat fails, a test failure is recorded and the
// zeroed struct gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

QStringList hiddenFiles(const QString& dir)
{
    // QDir::Files leaves out "." and "..", so only plain files whose names start with a dot are
    // listed.
    return QDir(dir).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
}

std::string writeFile(const std::string& path, const std::string& text)
{
    // The unnamed stream is flushed and closed at the end of this statement, so the whole text is
    // on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::unique_ptr<CutInfo>> oneClip(const std::string& file, int64_t length)
{
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(std::make_unique<CutInfo>());
    cuts[0]->kind = CutKind::Video;
    cuts[0]->sourceFile = file;
    cuts[0]->end = length;
    return cuts;
}

// The temporary folder serves as both the output folder and tempDir. One directory listing then
// shows the leftovers of both.
ProductionSettings settingsIn(const QTemporaryDir& dir)
{
    ProductionSettings s;
    s.outputPath = dir.filePath("movie.wmv").toStdString();
    s.width = 64;
    s.height = 48;
    s.bitRate = 1000;
    s.tempDir = dir.path().toStdString();
    return s;
}

TEST(MovieFile, BothKindsCommitWithTheUmasksPermissions)
{
    for (bool unnamed : {true, false}) {
        // The expected mode is 0666 & ~mask. For 027 that gives 0640, for 002 it gives 0664, and
        // for 077 it gives 0600.
        for (mode_t mask : {mode_t(022), mode_t(027), mode_t(002), mode_t(077)}) {
            SCOPED_TRACE(std::to_string(unnamed) + " " + std::to_string(mask));
            QTemporaryDir dir;
            const std::string target = dir.filePath("movie.flv").toStdString();
            writeFile(target, "old");
            UmaskScope scope(mask);
            MovieFile f(unnamed);
            std::string error;
            ASSERT_TRUE(f.create(target, ".flv", &error)) << error;
            EXPECT_EQ(f.kind(), unnamed ? MovieFile::Kind::Unnamed : MovieFile::Kind::Hidden);
            // The new content goes to writePath, not to the target, which is why the old text can
            // still be read from the target below.
            writeFile(f.writePath(), "new movie");
            // While it is written, the old movie is untouched.
            std::ifstream before(target);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");
            ASSERT_TRUE(f.commit(&error)) << error;
            std::ifstream after(target);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "new movie");
            EXPECT_EQ(modeOf(target), 0666 & ~mask);
            // After commit no hidden name is left beside the target, for either kind.
            EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
        }
    }
}

TEST(MovieFile, DiscardLeavesNothing)
{
    for (bool unnamed : {true, false}) {
        QTemporaryDir dir;
        const std::string target = dir.filePath("movie.avi").toStdString();
        {
            // The block ends without commit, so destroying f must remove everything that was
            // written under writePath.
            MovieFile f(unnamed);
            ASSERT_TRUE(f.create(target, ".avi", nullptr));
            writeFile(f.writePath(), "half a movie");
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Hidden files of ours beside the target that no run holds are left-overs
// of a killed run: the next run removes them.  One that a running
// production holds, and files of other names, stay.
TEST(MovieFile, LeftOversBesideTheTargetAreRemoved)
{
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed);
        QTemporaryDir dir;
        const std::string target = dir.filePath("movie.wmv").toStdString();
        // stale and held have the form of this target's hidden names. The one named other differs
        // in its suffix, and otherMovie belongs to a different target name.
        const std::string stale = writeFile(dir.filePath(".movie.wmv.Ab12Cd.wmv").toStdString(), "x");
        const std::string held = writeFile(dir.filePath(".movie.wmv.Zz99Yy.wmv").toStdString(), "x");
        const std::string other = writeFile(dir.filePath(".movie.wmv.notes").toStdString(), "x");
        const std::string otherMovie = writeFile(dir.filePath(".film.wmv.Ab12Cd.wmv").toStdString(), "x");
        // An exclusive flock on held stands for a production that is still running. The lock is
        // kept until close, after create has already scanned the folder.
        const int lock = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        MovieFile f(unnamed);
        ASSERT_TRUE(f.create(target, ".wmv", nullptr));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(stale)));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(held)));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(other)));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(otherMovie)));
        ::close(lock);
    }
}

// A production that is killed while it writes leaves no hidden file.
TEST(MovieFile, KilledProductionLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The production runs in a child process, so the SIGKILL ends only the child and not the test
    // process.
    const pid_t pid = zib::test::forkAlone();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        av::FakeLibrary lib;
        // 100,000,000 ticks is 10 s, roughly 300 frames, so the kill at the 20th frame comes long
        // before the run could end.
        lib.clips["long"] = av::FakeClip::regular(100'000'000);
        auto cuts = oneClip("long", 100'000'000);
        Production p(lib);
        int frames = 0;
        // SIGKILL cannot be caught, so no destructor or cleanup in the child runs. The folder is
        // empty only if the files disappear without any such code.
        p.onFrameWritten = [&](WriteManager&) {
            if (++frames == 20)
                ::raise(SIGKILL);
        };
        p.run({cuts[0].get()}, settingsIn(dir));
        // _exit skips the child's gtest and static destructors. Exit code 3 would be a normal exit
        // and make the WIFSIGNALED check fail.
        _exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The music folder is the same folder here: nothing at all is left.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
}

// A production's movie has the permissions of a new file under the umask.
TEST(MovieFile, ProducedMovieFollowsTheUmask)
{
    for (mode_t mask : {mode_t(027), mode_t(002)}) {
        QTemporaryDir dir;
        av::FakeLibrary lib;
        lib.clips["a"] = av::FakeClip::regular(1'000'000);
        auto cuts = oneClip("a", 1'000'000);
        // The mask is set before the production is made and run, so the movie file it creates
        // falls under it.
        UmaskScope scope(mask);
        Production p(lib);
        const ProductionSettings s = settingsIn(dir);
        ASSERT_TRUE(p.run({cuts[0].get()}, s).ok());
        EXPECT_EQ(modeOf(s.outputPath), 0666 & ~mask);
    }
}

// A file that cannot be made says why, once.
TEST(MovieFile, CreateFailureGivesTheSystemsReasonOnce)
{
    QTemporaryDir dir;
    const std::string file = writeFile(dir.filePath("plain").toStdString(), "x");
    // The reason is compared as exact text after "cannot create a file beside <target>: ". The
    // word "once" in the test name means the reason appears only once in the message.
    struct Case {
        std::string target;
        const char* reason;
    } cases[] = {
        {dir.filePath("no/such/folder/movie.wmv").toStdString(), "no such file or directory"},
        {file + "/movie.wmv", "not a directory"},
    };
    for (const Case& c : cases) {
        for (bool unnamed : {true, false}) {
            MovieFile f(unnamed);
            std::string error;
            EXPECT_FALSE(f.create(c.target, ".wmv", &error));
            // The whole error string must match, so any repeated prefix or second reason would
            // fail this check.
            EXPECT_EQ(error, "cannot create a file beside " + c.target + ": " + c.reason);
        }
        // The production's message is the same text.
        av::FakeLibrary lib;
        lib.clips["a"] = av::FakeClip::regular(1'000'000);
        auto cuts = oneClip("a", 1'000'000);
        ProductionSettings s = settingsIn(dir);
        // The same bad target is given to a whole production, whose failure message must equal
        // MovieFile's own text.
        s.outputPath = c.target;
        Production p(lib);
        const ProductionResult r = p.run({cuts[0].get()}, s);
        EXPECT_EQ(r.outcome, ProductionResult::Outcome::Failed);
        EXPECT_EQ(r.message, "cannot create a file beside " + c.target + ": " + c.reason);
    }
}

}  // namespace
}  // namespace zib
