// All-or-nothing installation: every file staged, then replaced with a
// backup, and everything put back when a step fails.
#include "updater/core/install.h"
#include "updater/core/util.h"

#include "tests/updater/interrupt_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {
namespace {

// A scratch folder for one test; the QTemporaryDir removes it and everything in it when the Tree
// goes out of scope, so each loop iteration starts empty.
struct Tree {
    QTemporaryDir dir;
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Parent folders are made first, so names like "dl/a" work. The mode is set by chmod after
    // writing, so the umask does not decide the bits that ReplacesEveryFile compares, such as
    // 0750.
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
        // A file that cannot be opened reads as "<missing>", so tests can check that something is
        // absent by comparing strings.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    QStringList files(const std::string& sub) const
    {
        // Lists plain files, hidden ones included, sorted by name. A dot-named staged copy or
        // backup left behind would appear here and fail the equality checks, while folders never
        // do.
        return QDir(QString::fromStdString(path(sub))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Three {source, target} pairs: the program, which exists with mode 0750; shared/b, which exists;
// and shared/c, which does not exist yet. Together they cover both replacing with a backup and
// creating a new file.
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
    // commit is reached only after every stage call has succeeded.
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
    // failAt runs over 0, 1 and 2, so the failure comes before the first, the second and the third
    // replacement. Each time, any target already replaced must get its old bytes back.
    for (size_t failAt = 0; failAt < 3; ++failAt) {
        SCOPED_TRACE(failAt);
        Tree t;
        Installer in(threeItems(t));
        // Returning false for the item at failAt is what makes commit fail there, as the checks
        // below show; every other item goes ahead.
        in.beforeReplace = [failAt](size_t i) { return i != failAt; };
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE(in.stage(i));
        EXPECT_FALSE(in.commit());
        EXPECT_FALSE(in.error().empty());
        EXPECT_EQ(t.read("app/Kinemark"), "old program");
        EXPECT_EQ(t.read("shared/b"), "old b");
        // shared/c had no old version, so undoing the install means removing it, not restoring it.
        EXPECT_EQ(t.read("shared/c"), "<missing>");
        EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
        EXPECT_EQ(t.files("shared"), QStringList{"b"});
    }
}

TEST(UpdateInstall, StagingFailuresLeaveNothing)
{
    Tree t;
    std::vector<InstallItem> items = threeItems(t);
    // This source was never written, so staging item 2 fails while items 0 and 1 have staged
    // copies lying beside their targets.
    items[2].source = t.path("dl/missing");
    {
        Installer in(items);
        EXPECT_TRUE(in.stage(0));
        EXPECT_TRUE(in.stage(1));
        EXPECT_FALSE(in.stage(2));
        EXPECT_FALSE(in.commit());  // not every file is ready
    }
    // The Installer was destroyed at the closing brace above; these lists show that its staged
    // copies went with it.
    EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
    EXPECT_EQ(t.files("shared"), QStringList{"b"});
    EXPECT_EQ(t.read("app/Kinemark"), "old program");

    // A target that is a folder, and a folder that does not exist.
    QDir().mkpath(QString::fromStdString(t.path("shared/c")));
    // The target exists as a folder, not a file.
    Installer folder({{t.path("dl/a"), t.path("shared/c")}});
    EXPECT_FALSE(folder.stage(0));
    // The target's folder "none" does not exist.
    Installer nowhere({{t.path("dl/a"), t.path("none/x")}});
    EXPECT_FALSE(nowhere.stage(0));
    // Staged and dropped: the staged copies go.
    {
        // Staged but never committed; destroying the Installer must remove the hidden copy in app.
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
    // step counts disk changes from 1. The loop ends when the killed child reports NotReached,
    // meaning it finished before reaching that step; 100 is only an upper bound.
    for (int step = 1; step < 100; ++step) {
        SCOPED_TRACE(step);
        Tree t;
        const std::vector<InstallItem> items = threeItems(t);
        const std::string journal = t.path("work/Kinemark.install");
        // The journal's folder must exist before the child writes the journal into it.
        QDir().mkpath(QString::fromStdString(t.path("work")));
        const test::Interrupted how = test::installKilledAfter(items, journal, step);
        ASSERT_NE(how, test::Interrupted::Failed);
        if (how == test::Interrupted::NotReached)
            break;
        std::string why;
        // The program's path and the shared folder, with a trailing slash. These are the only
        // places Recover accepts as targets, as AJournalNamingOtherFilesTouchesNone shows.
        const InstallScope scope{t.path("app/Kinemark"), t.path("shared") + "/"};
        last = Installer::Recover(journal, scope, why);
        ASSERT_NE(last, Installer::Recovery::Failed) << why;
        // Step 1 already writes the journal, so every stop that was reached leaves something to
        // recover.
        ASSERT_NE(last, Installer::Recovery::Nothing);
        // As step grows, outcomes move from rolled back to finished and never return, which is why
        // the rollback branch expects finished to still be 0.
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
        // The journal, staged copies and backups are all gone from work.
        EXPECT_EQ(t.files("work"), QStringList{});
        // Recover removed the journal, so a second start finds nothing.
        EXPECT_EQ(Installer::Recover(journal, scope, why), Installer::Recovery::Nothing);
    }
    // Both outcomes must occur, and the last stop before the install ends must already count as
    // Finished.
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(finished, 0);
    EXPECT_EQ(last, Installer::Recovery::Finished);
}

// Every file and link under a folder (links not followed): its bytes, or
// where it points.
std::map<std::string, std::string> treeOf(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    // The iterator's default options do not descend into linked folders, so shared/link is
    // recorded as a link, not walked into.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        // Names relative to the root let two snapshots of the same Tree compare equal.
        const std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            out[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            out[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            // Besides folders, a pipe or any other non-regular entry also lands here.
            out[name] = "<folder>";
        }
    }
    return out;
}

// lstat looks at a link itself, so a link counts as present even when its target does not exist.
bool lexists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(UpdateInstall, AJournalNamingOtherFilesTouchesNone)
{
    // Every hand-written journal below starts with this mark field, and each field ends with a NUL
    // byte.
    const std::string kMark = "tidewell installation 1";
    // These letters fill the part of the hidden names between the file's name and .new or .bak.
    const std::string kLetters = "abcdefghijkl";
    // Cases without plant are defined by the fields in written below. Cases with plant start from
    // an otherwise valid journal and then change what lies at its path.
    const struct {
        const char* what;
        // Writes what lies at the journal's place; false: this case cannot
        // be made here.
        std::function<bool(const Tree&, const std::string& journal)> plant;
    } cases[] = {
        // What the fields say.
        {"another file as the staged copy", nullptr},
        {"another file as the backup", nullptr},
        {"a relative target", nullptr},
        {"an unknown phase", nullptr},
        {"a cut-off entry", nullptr},
        {"another file", nullptr},
        {"a target outside the product's folders", nullptr},
        {"a target reached through ..", nullptr},
        {"a target behind a link to a folder", nullptr},
        {"a target in a folder inside the shared folder", nullptr},
        {"another file in the program's folder", nullptr},
        // What lies in the journal's place.
        {"a journal that others may write",
         [](const Tree&, const std::string& journal) { return ::chmod(journal.c_str(), 0666) == 0; }},
        {"a journal of another user",
         [](const Tree&, const std::string& journal) {
             // Giving the journal to uid 65534 works only as root; anywhere else the case is
             // skipped.
             return ::geteuid() == 0 && ::chown(journal.c_str(), 65534, 65534) == 0;
         }},
        {"a link to a journal",
         [](const Tree& t, const std::string& journal) {
             // The real journal moves to elsewhere/ and a link takes its place, so the journal's
             // path is a link.
             return ::rename(journal.c_str(), t.path("elsewhere/Kinemark.install").c_str()) == 0 &&
                    ::symlink(t.path("elsewhere/Kinemark.install").c_str(), journal.c_str()) == 0;
         }},
        {"a link to /dev/zero",
         [](const Tree&, const std::string& journal) {
             return ::unlink(journal.c_str()) == 0 && ::symlink("/dev/zero", journal.c_str()) == 0;
         }},
        {"a pipe", [](const Tree&, const std::string& journal) {
             return ::unlink(journal.c_str()) == 0 && ::mkfifo(journal.c_str(), 0600) == 0;
         }},
        {"a folder", [](const Tree&, const std::string& journal) {
             return ::unlink(journal.c_str()) == 0 && ::mkdir(journal.c_str(), 0700) == 0;
         }},
        {"20 MB of NULs",
         [](const Tree&, const std::string& journal) {
             // 20 << 20 is 20 MiB of zero bytes, overwriting the valid journal.
             std::ofstream(journal, std::ios::binary | std::ios::trunc) << std::string(20 << 20, '\0');
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.write("app/Kinemark", "old program");
        t.write("app/notes.txt", "mine");
        // Hidden files under exactly the names that the program's entry points at, so a journal
        // that was followed would visibly act on them.
        t.write("app/.Kinemark." + kLetters + ".bak", "a backup");
        t.write("app/.Kinemark." + kLetters + ".new", "a staged copy");
        t.write("shared/b", "old b");
        t.write("shared/sub/x", "below");
        t.write("home/.bashrc", "the user's");
        t.write("elsewhere/kept", "kept");
        // shared/link leads to home, for the case of a target behind a link.
        ASSERT_EQ(::symlink(t.path("home").c_str(), t.path("shared/link").c_str()), 0);
        const std::string journal = t.path("work/Kinemark.install");
        QDir().mkpath(QString::fromStdString(t.path("work")));
        const InstallScope scope{t.path("app/Kinemark"), t.path("shared") + "/"};

        // One entry as the installation writes it, its staged copy still
        // there (so that the old files would be put back), and a second
        // one whose target did not exist (so that it would be removed).
        const std::string target = t.path("app/Kinemark");
        const std::string staged = t.path("app/.Kinemark." + kLetters + ".new");
        const std::string backup = t.path("app/.Kinemark." + kLetters + ".bak");
        // Builds an entry's four fields: the target, its hidden .new and .bak names in the same
        // folder, and "0". Compared with the program entry's "1", this marks the entry whose
        // target did not exist, as the comment above says.
        auto entry = [&](const std::string& file) {
            const std::string hidden = FolderOf(file) + "." + FileNameOf(file) + "." + kLetters;
            return std::vector<std::string>{file, hidden + ".new", hidden + ".bak", "0"};
        };
        // A valid program entry of six fields, followed by a four-field entry for the other file.
        auto journalOf = [&](const std::string& other) {
            std::vector<std::string> fields = {kMark, "replacing", target, staged, backup, "1"};
            for (const std::string& f : entry(other))
                fields.push_back(f);
            return fields;
        };
        // Fields for each case that is defined by content. Any case missing from this map gets the
        // valid journal naming shared/b-new, which its plant then alters.
        const std::map<std::string, std::vector<std::string>> written = {
            {"another file as the staged copy", {kMark, "replacing", target, t.path("app/notes.txt"), backup, "1"}},
            {"another file as the backup", {kMark, "replacing", target, staged, t.path("app/notes.txt"), "1"}},
            {"a relative target", {kMark, "replacing", "app/Kinemark", staged, backup, "1"}},
            {"an unknown phase", {kMark, "undoing", target, staged, backup, "1"}},
            {"a cut-off entry", {kMark, "replacing", target, staged}},
            {"another file", {"[Update]\nHomeUrl=x"}},
            {"a target outside the product's folders", journalOf(t.path("home/.bashrc"))},
            {"a target reached through ..", journalOf(t.path("shared/../home/.bashrc"))},
            {"a target behind a link to a folder", journalOf(t.path("shared/link/.bashrc"))},
            {"a target in a folder inside the shared folder", journalOf(t.path("shared/sub/x"))},
            {"another file in the program's folder", journalOf(t.path("app/notes.txt"))},
        };
        {
            const auto it = written.find(c.what);
            std::ofstream out(journal, std::ios::binary);
            for (const std::string& f : it != written.end() ? it->second : journalOf(t.path("shared/b-new")))
                out << f << '\0';
            out.close();
            ::chmod(journal.c_str(), 0600);
        }
        // plant returning false means the case cannot be set up here; it is noted and skipped, not
        // failed.
        if (c.plant && !c.plant(t, journal)) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        const std::string journalName = "work/Kinemark.install";
        // The journal itself is left out of the snapshot, because Recover must delete it even when
        // it refuses to act.
        std::map<std::string, std::string> before = treeOf(t.dir.path().toStdString());
        before.erase(journalName);

        std::string why;
        // Each case must be refused as a whole, with a reason in why.
        EXPECT_EQ(Installer::Recover(journal, scope, why), Installer::Recovery::Failed);
        EXPECT_FALSE(why.empty());
        // Not tried again at every start, and nothing else touched.
        EXPECT_FALSE(lexists(journal)) << why;
        // The whole tree, hidden files and the link included, must be byte for byte as before.
        EXPECT_EQ(treeOf(t.dir.path().toStdString()), before) << why;
    }

    // The same journal of the product's own files is followed: the old
    // files come back.
    Tree t;
    // The program is already replaced, with its old bytes in .bak; shared/b is not yet replaced,
    // with its new bytes staged in .new.
    t.write("app/Kinemark", "new program");
    t.write("app/.Kinemark." + kLetters + ".bak", "old program");
    t.write("shared/b", "old b");
    t.write("shared/.b." + kLetters + ".new", "new b, not yet in place");
    // This journal lies at the Tree's top, not in work.
    const std::string journal = t.path("Kinemark.install");
    {
        std::ofstream out(journal, std::ios::binary);
        for (const std::string& f :
             {kMark, std::string("replacing"), t.path("app/Kinemark"), t.path("app/.Kinemark." + kLetters + ".new"),
              t.path("app/.Kinemark." + kLetters + ".bak"), std::string("1"), t.path("shared/b"),
              t.path("shared/.b." + kLetters + ".new"), t.path("shared/.b." + kLetters + ".bak"), std::string("1")})
            out << f << '\0';
    }
    ::chmod(journal.c_str(), 0600);
    std::string why;
    // RolledBack: the program comes back from its backup and shared/b's staged copy is deleted.
    EXPECT_EQ(Installer::Recover(journal, {t.path("app/Kinemark"), t.path("shared") + "/"}, why),
              Installer::Recovery::RolledBack)
        << why;
    EXPECT_EQ(t.read("app/Kinemark"), "old program");
    EXPECT_EQ(t.read("shared/b"), "old b");
    // No hidden .new or .bak file remains in either folder.
    EXPECT_EQ(t.files("app"), QStringList{"Kinemark"});
    EXPECT_EQ(t.files("shared"), QStringList{"b"});
    EXPECT_FALSE(lexists(journal));
}

TEST(UpdateInstall, AJournalWhoseInstallationStillRunsIsLeftAlone)
{
    // Held alive after each step in turn, until it would run to its end: a
    // start that meanwhile finds the journal touches nothing, and the
    // installation then finishes whole.
    int held = 0;
    for (int step = 1; step < 100; ++step) {
        SCOPED_TRACE(step);
        Tree t;
        const std::vector<InstallItem> items = threeItems(t);
        const std::string journal = t.path("work/Kinemark.install");
        QDir().mkpath(QString::fromStdString(t.path("work")));
        // The child stops after step's disk change and waits for resume.
        test::PausedInstallation installation(items, journal, step);
        // Not paused means the install ended before this step, so no later step can be held
        // either.
        if (!installation.paused())
            break;
        ++held;
        const std::map<std::string, std::string> before = treeOf(t.dir.path().toStdString());
        // At every held step the journal is present, so Recover finds something and must hold
        // back.
        ASSERT_EQ(before.count("work/Kinemark.install"), 1u);
        std::string why;
        const InstallScope scope{t.path("app/Kinemark"), t.path("shared") + "/"};
        // InUse, and the unchanged tree below, mean Recover neither undid nor finished the running
        // install.
        EXPECT_EQ(Installer::Recover(journal, scope, why), Installer::Recovery::InUse) << why;
        EXPECT_EQ(treeOf(t.dir.path().toStdString()), before);
        // resume lets the child go on and is true only if the child then exits with success.
        ASSERT_TRUE(installation.resume());
        EXPECT_EQ(t.read("app/Kinemark"), "new a");
        EXPECT_EQ(t.read("shared/b"), "new b");
        EXPECT_EQ(t.read("shared/c"), "new c");
        EXPECT_EQ(t.files("shared"), (QStringList{"b", "c"}));
        // The finished install removed its own journal.
        EXPECT_EQ(t.files("work"), QStringList{});
        EXPECT_EQ(Installer::Recover(journal, scope, why), Installer::Recovery::Nothing);
    }
    EXPECT_GT(held, 8);  // the journal noted twice, three files staged, backed up and replaced
}

}  // namespace
}  // namespace zib::updater
