// All-or-nothing installation: every file staged, then replaced with a
// backup, and everything put back when a step fails.
#include "updater/core/install.h"

#include "tests/updater/interrupt_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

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

TEST(UpdateInstall, AKilledInstallationIsMadeWholeAtTheNextStart)
{
    // Killed after each step in turn (the journal noted, each file staged,
    // each backup kept, each target replaced, each backup removed), until
    // the installation runs to its end first.
    int rolledBack = 0, finished = 0;
    Installer::Recovery last = Installer::Recovery::Nothing;
    for (int step = 1; step < 100; ++step) {
        SCOPED_TRACE(step);
        Tree t;
        const std::vector<InstallItem> items = threeItems(t);
        const std::string journal = t.path("work/Kinemark.install");
        QDir().mkpath(QString::fromStdString(t.path("work")));
        const test::Interrupted how = test::installKilledAfter(items, journal, step);
        ASSERT_NE(how, test::Interrupted::Failed);
        if (how == test::Interrupted::NotReached)
            break;
        std::string why;
        last = Installer::Recover(journal, why);
        ASSERT_NE(last, Installer::Recovery::Failed) << why;
        ASSERT_NE(last, Installer::Recovery::Nothing);
        if (last == Installer::Recovery::Finished) {
            ++finished;
            EXPECT_EQ(t.read("app/Kinemark"), "new a");
            EXPECT_EQ(t.read("shared/b"), "new b");
            EXPECT_EQ(t.read("shared/c"), "new c");
            EXPECT_EQ(t.files("shared"), (QStringList{"b", "c"}));
        } else {
            // Before the last new file was in place: the old files, whole.
            EXPECT_EQ(finished, 0);
            ++rolledBack;
            EXPECT_EQ(t.read("app/Kinemark"), "old program");
            EXPECT_EQ(t.read("shared/b"), "old b");
            EXPECT_EQ(t.files("shared"), QStringList{"b"});
        }
        // Nothing of the installation is left behind, and the next start
        // finds nothing to do.
        EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
        EXPECT_EQ(t.files("work"), QStringList{});
        EXPECT_EQ(Installer::Recover(journal, why), Installer::Recovery::Nothing);
    }
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(finished, 0);
    EXPECT_EQ(last, Installer::Recovery::Finished);
}

TEST(UpdateInstall, AJournalNamingOtherFilesTouchesNone)
{
    Tree t;
    t.write("app/Kinemark", "old program");
    t.write("app/notes.txt", "mine");
    t.write("app/.Kinemark.abcdefghijkl.bak", "a backup");
    const std::string journal = t.path("Kinemark.install");
    const std::string target = t.path("app/Kinemark");
    const std::string backup = t.path("app/.Kinemark.abcdefghijkl.bak");
    const std::string staged = t.path("app/.Kinemark.abcdefghijkl.new");
    const struct {
        const char* what;
        std::vector<std::string> fields;
    } cases[] = {
        {"another file as the staged copy", {"tidewell installation 1", "replacing", target, t.path("app/notes.txt"), backup, "1"}},
        {"another file as the backup", {"tidewell installation 1", "replacing", target, staged, t.path("app/notes.txt"), "1"}},
        {"a relative target", {"tidewell installation 1", "replacing", "app/Kinemark", staged, backup, "1"}},
        {"an unknown phase", {"tidewell installation 1", "undoing", target, staged, backup, "1"}},
        {"a cut-off entry", {"tidewell installation 1", "replacing", target, staged}},
        {"another file", {"[Update]\nHomeUrl=x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(journal, std::ios::binary);
            for (const std::string& f : c.fields)
                out << f << '\0';
        }
        std::string why;
        EXPECT_EQ(Installer::Recover(journal, why), Installer::Recovery::Failed);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(t.read("app/Kinemark"), "old program");
        EXPECT_EQ(t.read("app/notes.txt"), "mine");
        EXPECT_EQ(t.read("app/.Kinemark.abcdefghijkl.bak"), "a backup");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(journal)));  // not tried again at every start
    }
}

}  // namespace
}  // namespace zib::updater
