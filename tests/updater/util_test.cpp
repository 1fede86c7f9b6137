// The updater's plain routines: the splitter, safe names, the version note
// that our build writes (read from our own fake programs and from ELF
// images made here in both byte orders and sizes), the product path, and
// the running-program test.
#include "platform/process.h"
#include "updater/core/util.h"
#include "updater/core/version_note.h"
#include "tests/common/event_wait.h"
#include "tests/common/xdg_env.h"
#include "updater/core/update_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {
namespace {

using zib::test::kEventTimeoutMs;

TEST(UpdaterUtil, SplitFirst)
{
    const struct {
        const char* text;
        const char* delimiter;
        const char* first;
        const char* rest;
    } cases[] = {
        {"1.2.3", ".", "1", "2.3"},
        {"abc", ".", "abc", ""},
        {";", ";", "", ""},
        {"a/nnb/nnc", "/nn", "a", "b/nnc"},
        {"a/NNb", "/nn", "a/NNb", ""},  // case-sensitive
        {"", ";", "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(SplitFirst(text, c.delimiter), c.first) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(UpdaterUtil, SafeFileNames)
{
    // Real names pass: blanks, "+", ":", names in other scripts, 39 bytes.
    for (const char* good : {"a.dll", "Kinemark", "LBAppsLauncher", "lib-zib_av.so.1", "Player.zip", "libstdc++.so.6",
                             "My Effects.dat", "a b", "a:b", "이름.dll", "x-", "a..b", "012345678901234567890123456789012345678"})
        EXPECT_TRUE(IsSafeFileName(good)) << good;
    // What could leave the folder, hide, read as an option or confuse.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", ".hidden", "a/b", "../evil", "/etc/passwd", "a\\b", "..\\evil",
                                  "a\nb", "a\tb", "a\x7f", "\x1b[31m", std::string("a\0b", 3), "-rf", "--all",
                                  "0123456789012345678901234567890123456789"})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    EXPECT_EQ(FileNameOf("/a/b/c.dll"), "c.dll");
    EXPECT_EQ(FolderOf("/a/b/c.dll"), "/a/b/");
    EXPECT_EQ(FolderOf("c.dll"), "");
}

TEST(UpdaterUtil, VersionOfOurPrograms)
{
    EXPECT_EQ(GetFileVersionString(ZIB_FAKE_PRODUCT_V1), "1.0.0.1");
    EXPECT_EQ(GetFileVersionString(ZIB_FAKE_PRODUCT_V2), "1.0.0.2");
    EXPECT_EQ(GetFileVersionString(ZIB_FAKE_LAUNCHER), "2.0.0.0");
    // A program without the note, a text file, a folder, a missing file and a
    // pipe (not waited for).
    QTemporaryDir dir;
    const std::string text = dir.filePath("a.txt").toStdString();
    std::ofstream(text) << "1.0.0.5";
    const std::string fifo = dir.filePath("pipe").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {std::string("/bin/sh"), text, dir.path().toStdString(), text + ".missing", fifo})
        EXPECT_EQ(GetFileVersionString(p), "noversion") << p;
}

// An ELF image with one note, through a section header or only through a
// program header.
std::vector<uint8_t> elfImage(bool is64, bool big, bool sections, const char* owner, uint32_t type,
                              std::vector<uint16_t> version)
{
    std::vector<uint8_t> img(512, 0);
    auto put = [&](size_t at, uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i)
            img[at + (big ? n - 1 - i : i)] = uint8_t(v >> (8 * i));
    };
    std::memcpy(img.data(), "\x7f" "ELF", 4);
    img[4] = is64 ? 2 : 1;
    img[5] = big ? 2 : 1;
    img[6] = 1;
    const size_t noteAt = 256;
    // The note: a GNU note first, then ours.
    size_t at = noteAt;
    put(at, 4, 4), put(at + 4, 4, 4), put(at + 8, 3, 4);
    std::memcpy(&img[at + 12], "GNU", 4);
    at += 20;
    const size_t ownerLen = std::strlen(owner) + 1;
    put(at, ownerLen, 4), put(at + 4, version.size() * 2, 4), put(at + 8, type, 4);
    std::memcpy(&img[at + 12], owner, ownerLen);
    at += 12 + (ownerLen + 3) / 4 * 4;
    for (size_t i = 0; i < version.size(); ++i)
        put(at + 2 * i, version[i], 2);
    at += (version.size() * 2 + 3) / 4 * 4;
    const size_t noteSize = at - noteAt;
    const size_t tableAt = 128;
    if (sections) {
        const size_t entry = is64 ? 64 : 40;
        put(is64 ? 40 : 32, tableAt, is64 ? 8 : 4);  // e_shoff
        put(is64 ? 58 : 46, entry, 2);
        put(is64 ? 60 : 48, 2, 2);  // a null section, then the note
        const size_t s = tableAt + entry;
        put(s + 4, 7, 4);
        put(s + (is64 ? 24 : 16), noteAt, is64 ? 8 : 4);
        put(s + (is64 ? 32 : 20), noteSize, is64 ? 8 : 4);
        put(s + (is64 ? 48 : 32), 4, is64 ? 8 : 4);
    } else {
        const size_t entry = is64 ? 56 : 32;
        put(is64 ? 32 : 28, tableAt, is64 ? 8 : 4);  // e_phoff
        put(is64 ? 54 : 42, entry, 2);
        put(is64 ? 56 : 44, 1, 2);
        put(tableAt, 4, 4);
        put(tableAt + (is64 ? 8 : 4), noteAt, is64 ? 8 : 4);
        put(tableAt + (is64 ? 32 : 16), noteSize, is64 ? 8 : 4);
        put(tableAt + (is64 ? 48 : 28), 4, is64 ? 8 : 4);
    }
    return img;
}

TEST(UpdaterUtil, VersionNoteInEveryElfKind)
{
    for (bool is64 : {false, true})
        for (bool big : {false, true})
            for (bool sections : {false, true}) {
                SCOPED_TRACE(std::to_string(is64) + std::to_string(big) + std::to_string(sections));
                VersionParts v{};
                const auto img = elfImage(is64, big, sections, "LBVideo", 1, {3, 1, 4, 65535});
                ASSERT_TRUE(FindVersionNote(img.data(), img.size(), v));
                EXPECT_EQ(VersionText(v), "3.1.4.65535");
                // Another owner, another type or another size is not ours.
                for (const auto& other : {elfImage(is64, big, sections, "LBVide", 1, {1, 2, 3, 4}),
                                          elfImage(is64, big, sections, "LBVideo", 2, {1, 2, 3, 4}),
                                          elfImage(is64, big, sections, "LBVideo", 1, {1, 2, 3})})
                    EXPECT_FALSE(FindVersionNote(other.data(), other.size(), v));
                // Cut anywhere, the image gives no note and no fault.
                for (size_t n = 0; n < img.size(); n += 7)
                    FindVersionNote(img.data(), n, v);
            }
}

TEST(UpdaterUtil, ProductPathFromTheProductList)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("products.ini").toStdString();
    std::ofstream(file) << "[KINEMARK]\nKinemark=/opt/lbvideo/kinemark\n[GRABBET]\ngrabbet=relative/grabbet\n";
    EXPECT_EQ(GetProductExePath("Kinemark", file), "/opt/lbvideo/kinemark");
    EXPECT_EQ(GetProductExePath("kinemark", file), "/opt/lbvideo/kinemark");  // keys without regard to case
    EXPECT_EQ(GetProductExePath("grabbet", file), "");                        // not an absolute path
    EXPECT_EQ(GetProductExePath("Unknown", file), "");
    EXPECT_EQ(GetProductExePath("Kinemark", file + ".missing"), "");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("products.ini.missing")));  // only read, never made

    // Whatever its letters, a key finds the one product, spelled as the
    // list spells it.
    for (const char* key : {"Kinemark", "kinemark", "KINEMARK", "kINEMARk"}) {
        SCOPED_TRACE(key);
        std::string listed = "stale";
        EXPECT_EQ(GetProductExePath(key, file, &listed), "/opt/lbvideo/kinemark");
        EXPECT_EQ(listed, "Kinemark");
    }
    std::string listed = "stale";
    EXPECT_EQ(GetProductExePath("Unknown", file, &listed), "");
    EXPECT_EQ(listed, "");
}

TEST(UpdaterUtil, TheUsersFoldersKeepTheirModes)
{
    // The user's folders exist, readable by others; the updater's own are
    // new.
    zib::test::XdgEnv env;
    const std::string config = env.root() + "/XDG_CONFIG_HOME/lbvideo";
    const std::string data = env.root() + "/XDG_DATA_HOME/lbvideo";
    const std::string cache = env.root() + "/XDG_CACHE_HOME";
    for (const std::string& dir : {config, data, data + "/shared", cache}) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    std::ofstream(config + "/products.ini") << "[KINEMARK]\nKinemark=" << data << "/kinemark\n";
    // What a start of the updater reaches: its settings, the product list,
    // the shared and working folders, its lock and its download folder.
    const Settings settings = Settings::load();
    EXPECT_EQ(GetProductExePath("Kinemark"), data + "/kinemark");
    UpdateSession session(settings, "Kinemark", data + "/kinemark");
    EXPECT_TRUE(session.recover()) << session.error();
    EXPECT_EQ(GetSystemDir(), data + "/shared/");
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    for (const std::string& dir : {config, data, data + "/shared", cache})
        EXPECT_EQ(modeOf(dir), 0755u) << dir;
    for (const std::string& dir : {cache + "/lbvideo", cache + "/lbvideo/tmp", GetTempDir(), session.downloadFolder()})
        EXPECT_EQ(modeOf(dir), 0700u) << dir;
    // The locks lie under the home folder at a fixed place, whatever the
    // session's data folder, and beside the journal; not in the session's
    // runtime folder.
    const std::string fixed = env.root() + "/HOME/.local/share/lbvideo";
    EXPECT_EQ(session.lockFile(), fixed + "/tidewell-Kinemark.lock");
    EXPECT_EQ(modeOf(fixed), 0700u);
    EXPECT_EQ(session.journalLockFile().rfind(GetTempDir(), 0), 0u) << session.journalLockFile();
    EXPECT_EQ(session.journalFile().rfind(GetTempDir(), 0), 0u) << session.journalFile();
    for (const std::string& lock : {session.lockFile(), session.journalLockFile()})
        EXPECT_EQ(modeOf(lock), 0600u) << lock;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(env.root() + "/XDG_RUNTIME_DIR")));
}

TEST(UpdaterUtil, RunningProgramsByPath)
{
    QTemporaryDir dir;
    // A copy of the fake product under another folder is another program.
    const std::string copy = dir.filePath("Kinemark").toStdString();
    ASSERT_TRUE(QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(copy)));
    EXPECT_FALSE(IsProgramRunning(copy));
    const long pid = startProgram(copy, {"--stay"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsProgramRunning(copy); }, kEventTimeoutMs));
    EXPECT_FALSE(IsProgramRunning(ZIB_FAKE_PRODUCT_V1));
    // Replaced on disk while it runs, it still counts.
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    ASSERT_TRUE(QFile::copy(ZIB_FAKE_PRODUCT_V2, QString::fromStdString(copy)));
    EXPECT_EQ(FindProgramProcesses(copy), std::vector<long>{pid});
    ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !IsProgramRunning(copy); }, kEventTimeoutMs));
    EXPECT_FALSE(IsProgramRunning(copy + ".missing"));
}

}  // namespace
}  // namespace zib::updater
