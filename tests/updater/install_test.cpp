// All-or-nothing installation: every file staged, then replaced with a
// backup, and everything put back when a step fails.
#include "updater/core/install.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace zib::updater {
namespace {

struct Tree {
    QTemporaryDir dir;
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    void write(const std::string& name, const std::string& data, mode_t mode = 0644) const
    {
        QDir().mkpath(QFileInfo(QString::fromStdString(path(name))).path());
        QFile f(QString::fromStdString(path(name)));
        f.open(QIODevice::WriteOnly);
        f.write(data.data(), qint64(data.size()));
        f.close();
        ::chmod(path(name).c_str(), mode);
    }
    std::string read(const std::string& name) const
    {
        QFile f(QString::fromStdString(path(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    QStringList files(const std::string& sub) const
    {
        return QDir(QString::fromStdString(path(sub))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

std::vector<InstallItem> threeItems(const Tree& t)
{
    t.write("dl/a", "new a");
    t.write("dl/b", "new b");
    t.write("dl/c", "new c");
    t.write("app/Kinemark", "old program", 0750);
    t.write("shared/b", "old b", 0644);
    return {{t.path("dl/a"), t.path("app/Kinemark")},
            {t.path("dl/b"), t.path("shared/b")},
            {t.path("dl/c"), t.path("shared/c")}};
}

TEST(UpdateInstall, ReplacesEveryFile)
{
    Tree t;
    Installer in(threeItems(t));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(in.stage(i)) << in.error();
    ASSERT_TRUE(in.commit()) << in.error();
    EXPECT_EQ(t.read("app/Kinemark"), "new a");
    EXPECT_EQ(t.read("shared/b"), "new b");
    EXPECT_EQ(t.read("shared/c"), "new c");
    EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
    EXPECT_EQ(t.files("shared"), (QStringList{"b", "c"}));
    struct stat st {};
    ASSERT_EQ(::stat(t.path("app/Kinemark").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // the old file's permissions
    ASSERT_EQ(::stat(t.path("shared/c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // a new file can run
}

TEST(UpdateInstall, AFailureBetweenTwoRenamesPutsEverythingBack)
{
    for (size_t failAt = 0; failAt < 3; ++failAt) {
        SCOPED_TRACE(failAt);
        Tree t;
        Installer in(threeItems(t));
        in.beforeReplace = [failAt](size_t i) { return i != failAt; };
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE(in.stage(i));
        EXPECT_FALSE(in.commit());
        EXPECT_FALSE(in.error().empty());
        EXPECT_EQ(t.read("app/Kinemark"), "old program");
        EXPECT_EQ(t.read("shared/b"), "old b");
        EXPECT_EQ(t.read("shared/c"), "<missing>");
        EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
        EXPECT_EQ(t.files("shared"), QStringList{"b"});
    }
}

TEST(UpdateInstall, StagingFailuresLeaveNothing)
{
    Tree t;
    std::vector<InstallItem> items = threeItems(t);
    items[2].source = t.path("dl/missing");
    {
        Installer in(items);
        EXPECT_TRUE(in.stage(0));
        EXPECT_TRUE(in.stage(1));
        EXPECT_FALSE(in.stage(2));
        EXPECT_FALSE(in.commit());  // not every file is ready
    }
    EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
    EXPECT_EQ(t.files("shared"), QStringList{"b"});
    EXPECT_EQ(t.read("app/Kinemark"), "old program");

    // A target that is a folder, and a folder that does not exist.
    QDir().mkpath(QString::fromStdString(t.path("shared/c")));
    Installer folder({{t.path("dl/a"), t.path("shared/c")}});
    EXPECT_FALSE(folder.stage(0));
    Installer nowhere({{t.path("dl/a"), t.path("none/x")}});
    EXPECT_FALSE(nowhere.stage(0));
    // Staged and dropped: the staged copies go.
    {
        Installer dropped(threeItems(t));
        EXPECT_TRUE(dropped.stage(0));
    }
    EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
}

}  // namespace
}  // namespace zib::updater
