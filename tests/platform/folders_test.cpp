#include "platform/folders.h"
#include "tests/common/xdg_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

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
        std::string (*fn)();
        std::string want;
    } cases[] = {
        {userConfigDir, env.root() + "/XDG_CONFIG_HOME/lbvideo"},
        {userDataDir, env.root() + "/XDG_DATA_HOME/lbvideo"},
        {userRuntimeDir, env.root() + "/XDG_RUNTIME_DIR/lbvideo"},
        {userTempDir, env.root() + "/XDG_CACHE_HOME/lbvideo/tmp"},
    };
    for (const auto& c : cases) {
        const std::string p = c.fn();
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
