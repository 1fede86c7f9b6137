// The settings file, the program's folders and the numbered file names.
#include "capture/capture_settings.h"
#include "capture/str_res.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zib::capture;

namespace {

// Returns the whole file as bytes, or an empty string when it can't be opened, so a missing file
// and an empty one read the same.
std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// Creates or overwrites the file with the text. A failed open ends only this helper, because a
// gtest ASSERT in a void function returns from that function, not from the test.
void writeAll(const std::string& path, const std::string& text)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

}  // namespace

TEST(CaptureSettings, JoinPath)
{
    // Slashes where the parts meet, and runs of slashes inside them, fold to one. A leading "//"
    // is kept. A second part of just "/" leaves a trailing slash, and an empty first part still
    // gives a leading one, so "" + "x" is "/x".
    struct Case {
        const char* a;
        const char* b;
        const char* want;
    } cases[] = {
        {"/home/u/qmCapture/", "/Video", "/home/u/qmCapture/Video"},
        {"/home/u/qmCapture", "Video", "/home/u/qmCapture/Video"},
        {"/data//x/", "//Image", "/data/x/Image"},
        {"//server/share", "/Video", "//server/share/Video"},
        {"/saved", "/", "/saved/"},
        {"", "x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST(CaptureSettings, ProgramFolderEndsInItsNameAndASlash)
{
    // A trailing slash on the given folder makes no difference to the result.
    EXPECT_EQ(programFolderIn("/home/u/.local/share/lbvideo"), "/home/u/.local/share/lbvideo/qmCapture/");
    EXPECT_EQ(programFolderIn("/home/u/.local/share/lbvideo/"), "/home/u/.local/share/lbvideo/qmCapture/");
}

TEST(CaptureSettings, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const std::string program = dir.path().toStdString() + "/qmCapture/";
    // The ini file doesn't exist, so every field keeps its default, and both folders are built
    // inside the program folder, e.g. program + "Video".
    const CaptureSettings s = readSettings(dir.path().toStdString() + "/none.ini", program);
    EXPECT_TRUE(s.useAudio);
    EXPECT_EQ(s.videoDevice, 0);
    EXPECT_EQ(s.audioDevice, 0);
    EXPECT_EQ(s.videoCompressor, -1);
    EXPECT_EQ(s.audioCompressor, -1);
    EXPECT_EQ(s.videoFolder, program + "Video");
    EXPECT_EQ(s.snapFolder, program + "Image");
    EXPECT_EQ(s.videoFormat, "");
    EXPECT_EQ(s.mailProgram, "");
    EXPECT_FALSE(s.testDevices);
}

TEST(CaptureSettings, StoredValuesAndFolders)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/QMINI.INI";
    // Section and key names are in mixed case here, so the checks below show they are matched
    // regardless of case ("[capture]" and "use audio" are read).
    writeAll(ini, "[capture]\nuse audio=0\nVIDEO DEVICE=3\nAUDIO DEVICE=x\nVIDEO COMPRESS=1\nAUDIO COMPRESS=2\n"
                  "VIDEO FOLDER=/media/clips\nSNAP FOLDER=Pictures\nVIDEO FORMAT=YUYV 640 x 480, 30 fps\n"
                  "MAIL PROGRAM=/usr/bin/mailer\nTEST DEVICES=1\n");
    const CaptureSettings s = readSettings(ini, "/p/qmCapture/");
    EXPECT_FALSE(s.useAudio);
    EXPECT_EQ(s.videoDevice, 3);
    EXPECT_EQ(s.audioDevice, 0);  // not a number: the default
    EXPECT_EQ(s.videoCompressor, 1);
    EXPECT_EQ(s.audioCompressor, 2);
    // An absolute folder is taken as it is; a relative one lies in the
    // program folder.
    EXPECT_EQ(s.videoFolder, "/media/clips");
    EXPECT_EQ(s.snapFolder, "/p/qmCapture/Pictures");
    EXPECT_EQ(s.videoFormat, "YUYV 640 x 480, 30 fps");
    EXPECT_EQ(s.mailProgram, "/usr/bin/mailer");
    EXPECT_TRUE(s.testDevices);
}

TEST(CaptureSettings, WrittenFileHoldsTheEightKeysInOrder)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/QMINI.INI";
    CaptureSettings s;
    s.useAudio = false;
    s.videoDevice = 1;
    s.audioDevice = 0;
    s.videoCompressor = -1;
    s.audioCompressor = 2;
    s.videoFolder = "/v";
    s.snapFolder = "/i";
    s.videoFormat = "YUYV 320 x 240, 30 fps";
    // Set, yet the expected text has no MAIL PROGRAM line and no TEST DEVICES line: only the eight
    // listed keys follow an upper-case section header.
    s.mailProgram = "/never/written";
    ASSERT_TRUE(writeSettings(ini, s));
    EXPECT_EQ(readAll(ini), "[CAPTURE]\nUSE AUDIO=0\nVIDEO DEVICE=1\nAUDIO DEVICE=0\nVIDEO COMPRESS=-1\n"
                            "AUDIO COMPRESS=2\nVIDEO FOLDER=/v\nSNAP FOLDER=/i\nVIDEO FORMAT=YUYV 320 x 240, 30 fps\n");
    // Read back, the folders come back as they were written.
    const CaptureSettings back = readSettings(ini, "/elsewhere/");
    // Absolute folders ignore the "/elsewhere/" program folder passed when reading.
    EXPECT_EQ(back.videoFolder, "/v");
    EXPECT_EQ(back.snapFolder, "/i");
}

TEST(CaptureSettings, WritingKeepsOtherKeys)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/QMINI.INI";
    writeAll(ini, "[CAPTURE]\nMAIL PROGRAM=/usr/bin/mailer\nVIDEO DEVICE=4\n[OTHER]\nA=1\n");
    // Writing defaults over an existing file replaces the keys it writes (VIDEO DEVICE 4 becomes
    // 0), while keys it never writes and other sections survive.
    ASSERT_TRUE(writeSettings(ini, CaptureSettings{}));
    const std::string text = readAll(ini);
    EXPECT_NE(text.find("MAIL PROGRAM=/usr/bin/mailer\n"), std::string::npos);
    EXPECT_NE(text.find("VIDEO DEVICE=0\n"), std::string::npos);
    EXPECT_NE(text.find("[OTHER]\nA=1\n"), std::string::npos);
}

TEST(CaptureSettings, UnusableFoldersFallBackWithoutMovingTheCurrentDirectory)
{
    QTemporaryDir dir;
    const std::string program = dir.path().toStdString() + "/qmCapture/";
    // The program folder must exist before checkFolders can fall back to a folder inside it.
    ensureFolder(program);
    const std::string plainFile = dir.path().toStdString() + "/file";
    writeAll(plainFile, "x");
    // The working directory is recorded before and after, to show the checks never change it.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);

    // Empty, blank, missing and plain-file paths are all unusable; only the existing directory is
    // usable.
    struct Case {
        std::string folder;
        bool usable;
    } cases[] = {{"", false}, {"   ", false}, {dir.path().toStdString() + "/missing", false},
                 {plainFile, false}, {dir.path().toStdString(), true}};
    for (const auto& c : cases)
        EXPECT_EQ(folderUsable(c.folder), c.usable) << c.folder;

    CaptureSettings s;
    s.videoFolder = dir.path().toStdString() + "/missing";
    s.snapFolder = dir.path().toStdString();
    // The missing video folder becomes program + "Video", which is then created; the usable snap
    // folder is left alone.
    checkFolders(s, program);
    EXPECT_EQ(s.videoFolder, program + "Video");
    EXPECT_EQ(s.snapFolder, dir.path().toStdString());
    EXPECT_TRUE(folderUsable(s.videoFolder));
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

TEST(CaptureSettings, NumberedNamesAreTheSmallestFreeAndCreatedExclusively)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/made/on/demand";
    // Numbering starts at 1 with six digits, and asking for a name creates the missing chain of
    // folders.
    EXPECT_EQ(nextFreeFileName(folder, "video", "avi"), folder + "/video000001.avi");
    EXPECT_TRUE(folderUsable(folder));

    std::string a, b;
    // Both files stay open, so the second call must skip the first name: creation is exclusive,
    // giving 000001 then 000002.
    const int fa = createNextFreeFile(folder, "video", "avi", &a);
    const int fb = createNextFreeFile(folder, "video", "avi", &b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    ::close(fa);
    ::close(fb);
    EXPECT_EQ(a, folder + "/video000001.avi");
    EXPECT_EQ(b, folder + "/video000002.avi");
    // A gap is filled first; a dangling link counts as taken.
    ::unlink(a.c_str());
    // A symlink whose target is missing still occupies img000001.jpg.
    ASSERT_EQ(::symlink("/nonexistent/target", (folder + "/img000001.jpg").c_str()), 0);
    std::string c, d;
    const int fc = createNextFreeFile(folder, "video", "avi", &c);
    const int fd = createNextFreeFile(folder, "img", "jpg", &d);
    ::close(fc);
    ::close(fd);
    EXPECT_EQ(c, folder + "/video000001.avi");
    EXPECT_EQ(d, folder + "/img000002.jpg");
    // This only names a file: 000001 is the link and 000002 was created, so 000003 comes next.
    EXPECT_EQ(nextFreeFileName(folder, "img", "jpg"), folder + "/img000003.jpg");
}

TEST(CaptureSettings, KoreanTextsInCodePage949)
{
    // The Korean text converts to the fixed byte sequence shown, caption returns the same text as
    // a QString, and ASCII passes through unchanged.
    EXPECT_EQ(wideToAnsi(u"사용안함"), std::string("\xBB\xE7\xBF\xEB\xBE\xC8\xC7\xD4"));
    EXPECT_EQ(caption(u"저장위치 선택"), QStringLiteral("저장위치 선택"));
    EXPECT_EQ(wideToAnsi(u"abc"), "abc");
}

TEST(CaptureSettings, WithoutAProgramFolderNoFolderIsMadeAnywhere)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/QMINI.INI";
    writeAll(ini, "[CAPTURE]\nSNAP FOLDER=Pictures\nVIDEO FOLDER=" + dir.path().toStdString() + "\n");
    // With an empty program folder a relative folder has nowhere to live, so it reads as empty,
    // while the absolute video folder is kept.
    CaptureSettings s = readSettings(ini, "");
    // A relative or missing folder has no place; an absolute one stays.
    EXPECT_EQ(s.snapFolder, "");
    EXPECT_EQ(s.videoFolder, dir.path().toStdString());
    s.videoFolder = dir.path().toStdString() + "/unplugged";
    // With no program folder to fall back to, the unusable folder is cleared rather than created,
    // as the check on "/unplugged" shows.
    checkFolders(s, "");
    EXPECT_EQ(s.videoFolder, "");
    EXPECT_EQ(s.snapFolder, "");
    EXPECT_FALSE(QDir(dir.path() + "/unplugged").exists());
    // No file is named or made for no folder.
    EXPECT_EQ(nextFreeFileName("", "video", "avi"), "");
    std::string path;
    // errno is cleared first so that ENOENT can only come from the call; a blank folder counts as
    // none, giving -1 and an untouched path.
    errno = 0;
    EXPECT_EQ(createNextFreeFile("  ", "video", "avi", &path), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(path, "");
}
