#include "platform/folders.h"
#include "tests/common/xdg_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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

    // A file or a symbolic link in its place is refused.
    const std::string file = makePrivateTempFile(base, "f", "");
    EXPECT_FALSE(makePrivateDir(file));
    ASSERT_EQ(::symlink((base + "/a").c_str(), (base + "/link").c_str()), 0);
    EXPECT_FALSE(makePrivateDir(base + "/link"));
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
        {"a link", base + "/link", [&] { return ::symlink(base.c_str(), (base + "/link").c_str()) == 0; },
         Reason::NotAFolder, base + "/link", "is not a folder (a symbolic link)"},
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
