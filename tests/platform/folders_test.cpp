#include "platform/folders.h"
#include "tests/common/xdg_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace zib;

namespace {

mode_t modeOf(const std::string& p)
{
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

}  // namespace

TEST(Folders, PerUserFoldersArePrivate)
{
    test::XdgEnv env;
    struct Case {
        std::string (*fn)(FolderRefusal*);
        std::string want;
    } cases[] = {
        {userConfigDir, env.root() + "/XDG_CONFIG_HOME/lbvideo"},
        {userDataDir, env.root() + "/XDG_DATA_HOME/lbvideo"},
        {userRuntimeDir, env.root() + "/XDG_RUNTIME_DIR/lbvideo"},
        {userTempDir, env.root() + "/XDG_CACHE_HOME/lbvideo/tmp"},
    };
    for (const auto& c : cases) {
        const std::string p = c.fn(nullptr);
        EXPECT_EQ(p, c.want);
        EXPECT_EQ(modeOf(p), 0700u) << p;
    }
}

TEST(Folders, MakePrivateDir)
{
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    EXPECT_TRUE(makePrivateDir(base + "/a/b/c"));
    EXPECT_EQ(modeOf(base + "/a/b/c"), 0700u);
    EXPECT_EQ(modeOf(base + "/a"), 0700u);

    // A folder that exists keeps the mode its user gave it, and so do the
    // parents of a new one; one that every user may write into is refused,
    // and left as it is too.
    const struct {
        mode_t mode;
        bool taken;
    } existing[] = {{0755, true}, {0750, true}, {0775, true}, {0711, true}, {0500, true}, {0777, false}, {01777, false}};
    for (const auto& c : existing) {
        SCOPED_TRACE(c.mode);
        const std::string open = base + "/open" + std::to_string(c.mode);
        ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(open.c_str(), c.mode), 0);
        EXPECT_EQ(makePrivateDir(open), c.taken);
        EXPECT_EQ(modeOf(open) | (c.mode & 01000), c.mode);
        if (c.taken && (c.mode & 0200)) {
            EXPECT_TRUE(makePrivateDir(open + "/new/newer"));
            EXPECT_EQ(modeOf(open), c.mode & 0777);
            EXPECT_EQ(modeOf(open + "/new"), 0700u);
            EXPECT_EQ(modeOf(open + "/new/newer"), 0700u);
        }
    }

    // A file in its place is refused; a link of the user's own to a folder
    // fit to use (a folder moved elsewhere) is taken, one to a folder that
    // every user may write into or to a file is not.
    const std::string file = makePrivateTempFile(base, "f", "");
    EXPECT_FALSE(makePrivateDir(file));
    ASSERT_EQ(::symlink((base + "/a").c_str(), (base + "/link").c_str()), 0);
    EXPECT_TRUE(makePrivateDir(base + "/link"));
    EXPECT_TRUE(makePrivateDir(base + "/link/below"));
    EXPECT_EQ(modeOf(base + "/a/below"), 0700u);
    ASSERT_EQ(::symlink((base + "/open511").c_str(), (base + "/openlink").c_str()), 0);
    EXPECT_FALSE(makePrivateDir(base + "/openlink"));
    ASSERT_EQ(::symlink(file.c_str(), (base + "/filelink").c_str()), 0);
    EXPECT_FALSE(makePrivateDir(base + "/filelink"));
    ASSERT_EQ(::symlink((base + "/nowhere").c_str(), (base + "/dangling").c_str()), 0);
    EXPECT_FALSE(makePrivateDir(base + "/dangling"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/nowhere")));
    EXPECT_FALSE(makePrivateDir(""));
}

TEST(Folders, ARefusedFolderSaysWhy)
{
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    using Reason = FolderRefusal::Reason;
    const struct {
        const char* what;
        std::string path;
        std::function<bool()> make;  // false: cannot be made here
        Reason reason;
        std::string refused;  // the folder named
        const char* described;
    } cases[] = {
        {"writable by all", base + "/open",
         [&] { return ::mkdir((base + "/open").c_str(), 0700) == 0 && ::chmod((base + "/open").c_str(), 0757) == 0; },
         Reason::OthersMayWrite, base + "/open", "every user may write into the folder " },
        {"another user's", base + "/theirs",
         [&] {
             return ::geteuid() == 0 && ::mkdir((base + "/theirs").c_str(), 0700) == 0 &&
                    ::chown((base + "/theirs").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/theirs", "belongs to another user (uid 65534)"},
        {"a file", base + "/file", [&] { return bool(std::ofstream(base + "/file") << "x"); }, Reason::NotAFolder,
         base + "/file", "is not a folder (a file)"},
        {"a link to a file", base + "/link",
         [&] { return ::symlink((base + "/file").c_str(), (base + "/link").c_str()) == 0; },
         Reason::NotAFolder, base + "/link", "is not a folder (a symbolic link)"},
        {"another user's link", base + "/theirlink",
         [&] {
             return ::geteuid() == 0 && ::symlink(base.c_str(), (base + "/theirlink").c_str()) == 0 &&
                    ::lchown((base + "/theirlink").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/theirlink", "belongs to another user (uid 65534)"},
        {"a link to a folder that every user may write into", base + "/openlink",
         [&] { return ::symlink((base + "/open").c_str(), (base + "/openlink").c_str()) == 0; },
         Reason::OthersMayWrite, base + "/open", "every user may write into the folder "},
        {"below a file", base + "/file2/sub/deeper",
         [&] { return bool(std::ofstream(base + "/file2") << "x"); },
         Reason::CannotMake, base + "/file2/sub", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make()) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        FolderRefusal why;
        EXPECT_FALSE(makePrivateDir(c.path, &why));
        EXPECT_EQ(why.reason, c.reason);
        EXPECT_EQ(why.path, c.refused);
        EXPECT_NE(why.describe().find(c.described), std::string::npos) << why.describe();
        EXPECT_NE(why.describe().find(c.refused), std::string::npos) << why.describe();
    }
    FolderRefusal none;
    EXPECT_TRUE(makePrivateDir(base + "/mine", &none));
    EXPECT_FALSE(none);
}

TEST(Folders, AFolderOpenedPrivateIsCheckedAllTheWay)
{
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    using Reason = FolderRefusal::Reason;
    auto dirWithMode = [](const std::string& path, mode_t mode) {
        return QDir().mkpath(QString::fromStdString(path)) && ::chmod(path.c_str(), mode) == 0;
    };
    const bool root_ = ::geteuid() == 0;
    const struct {
        const char* what;
        std::string path;
        std::function<bool()> make;  // false: cannot be made here
        Reason reason;               // None: taken
        std::string refused;         // the folder named
    } cases[] = {
        {"new, with its parents", base + "/new/newer", [] { return true; }, Reason::None, {}},
        {"under a folder every user may write into", base + "/open/mine",
         [&] { return dirWithMode(base + "/open/mine", 0700) && ::chmod((base + "/open").c_str(), 0777) == 0; },
         Reason::OthersMayWrite, base + "/open"},
        {"two below one that all but the group may write into", base + "/o757/a/mine",
         [&] { return dirWithMode(base + "/o757/a/mine", 0700) && ::chmod((base + "/o757").c_str(), 0757) == 0; },
         Reason::OthersMayWrite, base + "/o757"},
        {"under a sticky folder of root's", base + "/sticky/mine",
         [&] {
             return root_ && dirWithMode(base + "/sticky/mine", 0700) &&
                    ::chmod((base + "/sticky").c_str(), 01777) == 0;
         },
         Reason::None, {}},
        {"under a sticky folder of another user's", base + "/theirsticky/mine",
         [&] {
             return root_ && dirWithMode(base + "/theirsticky/mine", 0700) &&
                    ::chmod((base + "/theirsticky").c_str(), 01777) == 0 &&
                    ::chown((base + "/theirsticky").c_str(), 65534, 65534) == 0;
         },
         Reason::OthersMayWrite, base + "/theirsticky"},
        {"under a folder of another user's that only they may write into", base + "/theirs755/mine",
         [&] {
             return root_ && dirWithMode(base + "/theirs755/mine", 0700) &&
                    ::chmod((base + "/theirs755").c_str(), 0755) == 0 &&
                    ::chown((base + "/theirs755").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/theirs755"},
        {"through another user's link in a sticky folder of root's", base + "/sticky2/theirway/mine",
         [&] {
             return root_ && dirWithMode(base + "/sticky2", 01777) && dirWithMode(base + "/way/mine", 0700) &&
                    ::symlink((base + "/way").c_str(), (base + "/sticky2/theirway").c_str()) == 0 &&
                    ::lchown((base + "/sticky2/theirway").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/sticky2/theirway"},
        {"itself writable by all", base + "/all", [&] { return dirWithMode(base + "/all", 0757); },
         Reason::OthersMayWrite, base + "/all"},
        {"itself another user's", base + "/theirs",
         [&] {
             return root_ && dirWithMode(base + "/theirs", 0700) &&
                    ::chown((base + "/theirs").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/theirs"},
        {"a file on the way", base + "/file/sub", [&] { return bool(std::ofstream(base + "/file") << "x"); },
         Reason::NotAFolder, base + "/file"},
        {"a link on the way to a folder fit to use", base + "/uplink/mine",
         [&] { return dirWithMode(base + "/up/mine", 0700) && ::symlink("up", (base + "/uplink").c_str()) == 0; },
         Reason::None, {}},
        {"a link on the way through a folder every user may write into", base + "/openlink/sub/mine",
         [&] {
             return dirWithMode(base + "/open2/sub/mine", 0700) && ::chmod((base + "/open2").c_str(), 0777) == 0 &&
                    ::symlink((base + "/open2/sub").c_str(), (base + "/openlink").c_str()) == 0;
         },
         Reason::OthersMayWrite, base + "/open2"},
        {"a link of the user's in its place, to a folder fit to use", base + "/moved",
         [&] {
             return dirWithMode(base + "/elsewhere/moved", 0700) &&
                    ::symlink("elsewhere/moved", (base + "/moved").c_str()) == 0;
         },
         Reason::None, {}},
        {"another user's link in its place", base + "/theirlink",
         [&] {
             return root_ && dirWithMode(base + "/target", 0700) &&
                    ::symlink("target", (base + "/theirlink").c_str()) == 0 &&
                    ::lchown((base + "/theirlink").c_str(), 65534, 65534) == 0;
         },
         Reason::OtherOwner, base + "/theirlink"},
        {"a link in its place to a folder every user may write into", base + "/linktoall",
         [&] { return dirWithMode(base + "/all2", 0777) && ::symlink("all2", (base + "/linktoall").c_str()) == 0; },
         Reason::OthersMayWrite, base + "/all2"},
        {"a loop of links", base + "/loop",
         [&] { return ::symlink("loop", (base + "/loop").c_str()) == 0; }, Reason::CannotMake, base + "/loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make()) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        FolderRefusal why;
        const FolderHandle folder = openPrivateDir(c.path, &why);
        EXPECT_EQ(why.reason, c.reason) << why.describe();
        if (c.reason == Reason::None) {
            ASSERT_TRUE(folder);
            EXPECT_EQ(folder.path(), c.path);
            EXPECT_TRUE(folder.isAt(c.path));
            struct stat st {};
            ASSERT_EQ(::fstat(folder.fd(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            EXPECT_FALSE(folder);
            EXPECT_EQ(why.path, c.refused);
            EXPECT_NE(why.describe().find(c.refused), std::string::npos) << why.describe();
        }
    }
    EXPECT_EQ(modeOf(base + "/new"), 0700u);
    EXPECT_FALSE(openPrivateDir("relative/path"));
    EXPECT_FALSE(openPrivateDir(""));
}

TEST(Folders, AFolderHeldOpenStaysTheOneCheckedWhenItsPathIsSwapped)
{
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    const FolderHandle folder = openPrivateDir(base + "/shared");
    ASSERT_TRUE(folder);
    // Renamed, and a link to another folder put in its place.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base + "/theirs")));
    ASSERT_EQ(::rename((base + "/shared").c_str(), (base + "/checked").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/theirs").c_str(), (base + "/shared").c_str()), 0);
    EXPECT_FALSE(folder.isAt(base + "/shared"));
    EXPECT_TRUE(folder.isAt(base + "/checked"));
    const int fd = ::openat(folder.fd(), "lib.so", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(base + "/checked/lib.so")));
    EXPECT_TRUE(QDir(QString::fromStdString(base + "/theirs")).isEmpty());

    // Moved, a handle goes along with it.
    FolderHandle moved = openPrivateDir(base + "/checked");
    FolderHandle other = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(other.isAt(base + "/checked"));
}

TEST(Folders, ARuntimeFolderThatOthersMayChangeIsPassedOver)
{
    const struct {
        const char* what;
        mode_t mode;
        bool anotherUsers;
        bool used;
    } cases[] = {
        {"private", 0700, false, true},
        {"readable by all", 0755, false, true},
        {"writable by all", 0777, false, false},
        {"writable by all but the group", 0757, false, false},
        {"another user's", 0700, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::XdgEnv env;
        const std::string rt = env.root() + "/XDG_RUNTIME_DIR";
        ASSERT_EQ(::mkdir(rt.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(rt.c_str(), c.mode), 0);
        if (c.anotherUsers && !(::geteuid() == 0 && ::chown(rt.c_str(), 65534, 65534) == 0)) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        const std::string dir = userRuntimeDir();
        EXPECT_EQ(dir, c.used ? rt + "/lbvideo" : env.root() + "/XDG_CACHE_HOME/lbvideo/run");
        EXPECT_EQ(modeOf(dir), 0700u);
        if (!c.used) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rt + "/lbvideo")));
        }
    }
}

TEST(Folders, PrivateTempFiles)
{
    QTemporaryDir root;
    const std::string dir = root.path().toStdString();
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const std::string p = makePrivateTempFile(dir, "__zibbgm__", ".wa");
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.rfind(dir + "/__zibbgm__", 0), 0u);
        EXPECT_EQ(p.substr(p.size() - 3), ".wa");
        EXPECT_EQ(modeOf(p), 0600u);
        names.insert(p);
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(makePrivateTempFile(dir + "/missing", "x", ""), "");
    EXPECT_EQ(makePrivateTempFile(dir, "../x", ""), "");
}

TEST(Folders, TempFileGuard)
{
    QTemporaryDir root;
    const std::string dir = root.path().toStdString();
    std::string kept;
    {
        TempFileGuard a(makePrivateTempFile(dir, "a", ""));
        TempFileGuard b(makePrivateTempFile(dir, "b", ""));
        kept = b.release();
        EXPECT_EQ(::access(a.path().c_str(), F_OK), 0);
        const std::string first = a.path();
        a.reset(makePrivateTempFile(dir, "c", ""));
        EXPECT_NE(::access(first.c_str(), F_OK), 0);
    }
    EXPECT_EQ(::access(kept.c_str(), F_OK), 0);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 1);
}
