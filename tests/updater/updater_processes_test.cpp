// Two updater processes for one product.  The first is held in its download
// by the service; meanwhile a second starts, without the runtime folder of
// the first's session (from cron, ssh or a service), with the product's key
// in other letters (in a Turkish session too), after one or both of the lock
// files of the first were removed (a clean-up of the cache, the user), or
// with something else in the place of one (a link to a file of the user's, a
// pipe, a folder).  The second stays out silently and touches nothing of the
// first's; the first installs whole and starts the product, once.  Also
// single updaters with a SharedDir= that is no absolute path, and with a
// key that no product list names.  A second started with the session's
// data, cache or runtime folder elsewhere stays out too.  The updaters read
// their settings from the user's folders, as the program does.
#include "tests/updater/tidewell_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zib {
namespace {

// Holds the reply that it is given to after its first piece, until opened.
class Gate {
public:
    void holdOnce()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reached_)
            return;
        reached_ = true;
        changed_.wait_for(lock, std::chrono::milliseconds(kEventTimeoutMs), [this] { return open_; });
    }
    bool reached()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

struct Ended {
    bool ended = false;
    int code = -1;
    std::string out, err;
};

Ended waitForEnd(QProcess& p)
{
    Ended e;
    e.ended = p.waitForFinished(kEventTimeoutMs);
    if (!e.ended) {
        p.kill();
        p.waitForFinished(kEventTimeoutMs);
    }
    e.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.out = p.readAllStandardOutput().toStdString();
    e.err = p.readAllStandardError().toStdString();
    return e;
}

// The files of the process's that it holds open and whose names end in
// ".lock", as the kernel names them.
std::vector<std::string> lockFilesOf(qint64 pid)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.size() > 5 && target.compare(target.size() - 5, 5, ".lock") == 0)
            out.push_back(target);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class TidewellProcesses : public Tidewell {
protected:
    void SetUp() override
    {
        Tidewell::SetUp();
        publish(false);
        // The user's folders, with the updater's settings and the product
        // list in the config folder.
        const QString config = home_->filePath("config/lbvideo");
        ASSERT_TRUE(QDir().mkpath(config));
        std::ofstream(config.toStdString() + "/tidewell.ini")
            << "[Update]\nHomeUrl=" << server_->url("/") << "\nPublicKey=" << publicKey_
            << "\nCaFile=" << cert_.certFile << "\n";
        std::ofstream(config.toStdString() + "/products.ini") << "[KINEMARK]\nKinemark=" << program_ << "\n";
        ASSERT_TRUE(QDir().mkpath(home_->filePath("run")));
        ::chmod(home_->filePath("run").toLocal8Bit().constData(), 0700);
        // The product's file is sent in pieces, and held after the first.
        HttpReply held = HttpReply::text(zip_);
        held.pieceBytes = 1024;
        held.afterPiece = [gate = gate_] { gate->holdOnce(); };
        put("/update/Kinemark.zip", held);
    }
    void TearDown() override
    {
        gate_->open();
        Tidewell::TearDown();
    }

    // The environment of an updater started in the user's session.
    QProcessEnvironment session() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_->path());
        env.insert("XDG_CONFIG_HOME", home_->filePath("config"));
        env.insert("XDG_DATA_HOME", home_->filePath("data"));
        env.insert("XDG_CACHE_HOME", home_->filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home_->filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Leaks inside the desktop libraries are none of ours.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        return env;
    }

    void start(QProcess& p, const QProcessEnvironment& env, const QString& key = QStringLiteral("Kinemark"))
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZIB_TIDEWELL_PROCESS), {key});
        ASSERT_TRUE(p.waitForStarted(kEventTimeoutMs));
    }

    // The first updater's copy of the description, in the working folder of
    // the user's session.
    std::string descriptionOfFirst() const
    {
        return home_->filePath("cache/lbvideo/tmp/tidewell/Kinemark.qmUpdateInfo.ini").toStdString();
    }

    struct TwoUpdaters {
        Ended first, second;
        std::vector<std::string> locksOfFirst;
        bool descriptionKept = false;  // the first's, when the second had ended
    };
    // Starts the first updater; while the service holds it in its download,
    // `meanwhile` is given the lock files it holds and answers the
    // environment of the second, which is started with the key given and
    // runs until it ends; then the first goes on to its end.
    TwoUpdaters runTwo(const std::function<QProcessEnvironment(const std::vector<std::string>&)>& meanwhile,
                       const QString& secondKey = QStringLiteral("Kinemark"),
                       const std::optional<QProcessEnvironment>& firstEnv = std::nullopt)
    {
        TwoUpdaters r;
        QProcess first, second;
        start(first, firstEnv ? *firstEnv : session());
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate_->reached() || first.state() == QProcess::NotRunning; },
                                    kEventTimeoutMs));
        EXPECT_TRUE(gate_->reached()) << first.readAllStandardError().toStdString();
        r.locksOfFirst = lockFilesOf(first.processId());
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(descriptionOfFirst())));
        start(second, meanwhile(r.locksOfFirst), secondKey);
        r.second = waitForEnd(second);
        r.descriptionKept = QFileInfo::exists(QString::fromStdString(descriptionOfFirst()));
        gate_->open();
        r.first = waitForEnd(first);
        return r;
    }

    // What a run of two updaters must come to (the second started with the
    // key given).
    void expectOneUpdate(const TwoUpdaters& r, const std::string& secondKey = "Kinemark")
    {
        const std::string busy = "tidewell: " + secondKey + ": 이 프로그램의 업데이트가 이미 실행중입니다.";
        EXPECT_TRUE(r.second.ended);
        EXPECT_EQ(r.second.code, 0);
        EXPECT_EQ(r.second.out, "");  // no message box
        EXPECT_NE(r.second.err.find(busy), std::string::npos) << r.second.err;
        EXPECT_TRUE(r.descriptionKept);  // the second cleared nothing of the first's
        EXPECT_TRUE(r.first.ended);
        EXPECT_EQ(r.first.code, 0);
        EXPECT_EQ(r.first.out, "") << r.first.err;
        EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.2");  // installed whole
        EXPECT_TRUE(readAll(program_) == v2_);
        // Started once, by the first, with its new files.
        ASSERT_EQ(linesOf(productLog_, 1).size(), 1u);
        ASSERT_TRUE(waitUntilTheProductEnds());
        EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.2"});
    }

    // The user and the product as they were before the first run.
    void again()
    {
        TearDown();
        home_ = std::make_unique<QTemporaryDir>();
        gate_ = std::make_shared<Gate>();
        QFile::remove(QString::fromStdString(program_));
        QFile::remove(QString::fromStdString(productLog_));
        SetUp();
    }

    std::unique_ptr<QTemporaryDir> home_ = std::make_unique<QTemporaryDir>();
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// The data folder's lock among the lock files that an updater holds.
std::string dataLockOf(const std::vector<std::string>& held)
{
    for (const std::string& lock : held)
        if (updater::FileNameOf(lock).rfind("tidewell-", 0) == 0)
            return lock;
    return {};
}

TEST_F(TidewellProcesses, ASecondStartedWithoutTheRuntimeFolderStaysOut)
{
    const TwoUpdaters r = runTwo([&](const std::vector<std::string>&) {
        QProcessEnvironment env = session();
        env.remove("XDG_RUNTIME_DIR");
        return env;
    });
    EXPECT_FALSE(r.locksOfFirst.empty());
    expectOneUpdate(r);
}

TEST_F(TidewellProcesses, ASecondStartedWithTheSessionsFoldersElsewhereStaysOut)
{
    // The same user and home, the same settings and product list, and the
    // session's data, cache or runtime folder elsewhere, or all three: the
    // second has folders of its own, and a lock that no variable moves.
    const std::vector<std::vector<QString>> moved = {
        {"XDG_DATA_HOME"}, {"XDG_CACHE_HOME"}, {"XDG_RUNTIME_DIR"}, {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}};
    for (size_t k = 0; k < moved.size(); ++k) {
        SCOPED_TRACE(QStringList(moved[k].begin(), moved[k].end()).join(' ').toStdString());
        if (k > 0)
            again();
        const TwoUpdaters r = runTwo([&](const std::vector<std::string>&) {
            QProcessEnvironment env = session();
            for (const QString& var : moved[k]) {
                const QString elsewhere = home_->filePath("elsewhere/" + var);
                EXPECT_TRUE(QDir().mkpath(elsewhere));
                ::chmod(elsewhere.toLocal8Bit().constData(), 0700);
                env.insert(var, elsewhere);
            }
            return env;
        });
        expectOneUpdate(r);
        EXPECT_EQ(dataLockOf(r.locksOfFirst), home_->filePath(".local/share/lbvideo/tidewell-Kinemark.lock").toStdString());
    }
}

TEST_F(TidewellProcesses, ALockFileRemovedUnderTheFirstLetsNoSecondIn)
{
    // Each lock file of the first in turn, in a run of its own.
    size_t locks = 1;
    for (size_t k = 0; k < locks; ++k) {
        SCOPED_TRACE(k);
        if (k > 0)
            again();
        const TwoUpdaters r = runTwo([&](const std::vector<std::string>& held) {
            locks = held.size();
            if (k < held.size()) {
                SCOPED_TRACE(held[k]);
                EXPECT_EQ(::unlink(held[k].c_str()), 0);
            }
            return session();
        });
        ASSERT_GT(r.locksOfFirst.size(), k);
        expectOneUpdate(r);
    }
}

TEST_F(TidewellProcesses, ASecondGivenTheKeyInOtherLettersStaysOut)
{
    // products.ini is read without regard to case: these name one product.
    const QString keys[] = {QStringLiteral("KINEMARK"), QStringLiteral("kinemark")};
    for (size_t k = 0; k < std::size(keys); ++k) {
        SCOPED_TRACE(keys[k].toStdString());
        if (k > 0)
            again();
        const TwoUpdaters r = runTwo([&](const std::vector<std::string>&) { return session(); }, keys[k]);
        expectOneUpdate(r, keys[k].toStdString());
        // Everything of the product's is named as the list spells it.
        EXPECT_FALSE(QFileInfo::exists(home_->filePath("cache/lbvideo/tmp/tidewell/" + keys[k])));
        EXPECT_FALSE(QFileInfo::exists(home_->filePath("data/lbvideo/tidewell-" + keys[k] + ".lock")));
    }
}

TEST_F(TidewellProcesses, ASecondGivenTheKeyInOtherLettersStaysOutInATurkishSession)
{
    // In Turkish the capital of "i" is not "I": a key's letters are compared
    // as the product list compares them, whatever the user's language.
    const QString locales = home_->filePath("locales");
    ASSERT_TRUE(QDir().mkpath(locales));
    QProcess make;
    make.start(QStringLiteral("localedef"), {"-i", "tr_TR", "-f", "UTF-8", locales + "/tr_TR.UTF-8"});
    if (!make.waitForFinished(kEventTimeoutMs) || make.exitStatus() != QProcess::NormalExit ||
        make.exitCode() != 0)
        GTEST_SKIP() << "no Turkish locale can be made here";
    auto turkish = [&] {
        QProcessEnvironment env = session();
        env.insert("LOCPATH", locales);
        env.remove("LC_ALL");
        env.remove("LC_CTYPE");
        env.insert("LANG", "tr_TR.UTF-8");
        return env;
    };
    const TwoUpdaters r = runTwo([&](const std::vector<std::string>&) { return turkish(); },
                                 QStringLiteral("KINEMARK"), turkish());
    expectOneUpdate(r, "KINEMARK");
    EXPECT_FALSE(QFileInfo::exists(home_->filePath("data/lbvideo/tidewell-KINEMARK.lock")));
}

TEST_F(TidewellProcesses, SomethingElseInTheDataLocksPlaceLetsNoSecondIn)
{
    // A file of the user's, which a link in the lock's place leads to.
    std::string notes;
    const struct {
        const char* what;
        std::function<bool(const std::string&)> put;
        const char* named;  // what the box says lies there
    } cases[] = {
        {"a link to a file of the user's",
         [&](const std::string& at) { return ::symlink(notes.c_str(), at.c_str()) == 0; }, "링크가"},
        {"a pipe", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; },
         "특수 파일(파이프나 장치, 소켓)이"},
        {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0700) == 0; }, "폴더가"},
    };
    const std::string kept = "the user's own notes\n";
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        if (k > 0)
            again();
        notes = home_->filePath("notes.txt").toStdString();
        std::ofstream(notes) << kept;
        std::string dataLock;
        const TwoUpdaters r = runTwo([&](const std::vector<std::string>& held) {
            dataLock = dataLockOf(held);
            EXPECT_FALSE(dataLock.empty());
            EXPECT_EQ(::unlink(dataLock.c_str()), 0);
            EXPECT_TRUE(cases[k].put(dataLock));
            return session();
        });
        expectOneUpdate(r);
        EXPECT_EQ(readAll(notes), kept);

        // Alone, an updater names what lies in the lock's place and what to
        // do, and starts the product as it is.
        QProcess alone;
        start(alone, session());
        const Ended e = waitForEnd(alone);
        const std::string reason = dataLock + " 자리에 " + cases[k].named +
                                   " 있어서 업데이트의 잠금 파일로 쓸 수 없습니다. 그것을 옮기거나 지운 뒤 다시 "
                                   "실행하면 됩니다.";
        EXPECT_TRUE(e.ended);
        EXPECT_EQ(e.out, "box: 업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다. | " + reason + "\n")
            << e.err;
        EXPECT_NE(e.err.find("tidewell: Kinemark: " + reason + " (cannot take the lock " + dataLock), std::string::npos)
            << e.err;
        EXPECT_EQ(linesOf(productLog_, 2), (std::vector<std::string>{"1.0.0.2", "1.0.0.2"}));
        ASSERT_TRUE(waitUntilTheProductEnds());
        EXPECT_EQ(readAll(notes), kept);
    }
}

TEST_F(TidewellProcesses, BothLockFilesRemovedLeaveTheFirstsDownloadAlone)
{
    const TwoUpdaters r = runTwo([&](const std::vector<std::string>& held) {
        EXPECT_EQ(held.size(), 2u);
        for (const std::string& lock : held)
            EXPECT_EQ(::unlink(lock.c_str()), 0) << lock;
        return session();
    });
    expectOneUpdate(r);
}

// Every folder and file under a folder (links not followed), with its kind
// and size.
std::vector<std::string> listingOf(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            out.push_back(name + " -> " + fs::read_symlink(e.path()).string());
        else if (e.is_directory())
            out.push_back(name + "/");
        else
            out.push_back(name + " " + std::to_string(fs::file_size(e.path())));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(TidewellProcesses, AKeyThatNoProductListNamesMakesNothing)
{
    gate_->open();
    // The folders as an earlier run of another product left them, and as a
    // first start finds them.
    for (const bool earlierRun : {false, true}) {
        if (earlierRun) {
            QProcess first;
            start(first, session());
            const Ended e = waitForEnd(first);
            ASSERT_EQ(e.out, "") << e.err;
            ASSERT_TRUE(waitUntilTheProductEnds());
        }
        for (const QString& key : {QStringLiteral("Grabbet"), QStringLiteral("KİNEMARK")}) {
            SCOPED_TRACE(key.toStdString() + (earlierRun ? " after an earlier run" : " at a first start"));
            const std::vector<std::string> before = listingOf(home_->path().toStdString());
            const size_t asked = server_->requestCount();
            QProcess p;
            start(p, session(), key);
            const Ended e = waitForEnd(p);
            EXPECT_EQ(e.out, "box: " + key.toStdString() +
                                 " 프로그램이 \"삭제\"되었거나 \"설치\"되어 있지 않습니다. | 프로그램을 설치하여 "
                                 "주십시오.\n")
                << e.err;
            EXPECT_EQ(listingOf(home_->path().toStdString()), before);
            EXPECT_EQ(server_->requestCount(), asked);
        }
    }
    EXPECT_EQ(linesOf(productLog_, 1).size(), 1u);  // only by the earlier run
}

TEST_F(TidewellProcesses, ASharedDirThatIsNoAbsolutePathIsRefused)
{
    gate_->open();
    publish(true);  // the launcher goes into the shared folder
    const std::string config = home_->filePath("config/lbvideo/tidewell.ini").toStdString();
    const std::string settings = readAll(config);
    // The updater is started in a folder of its own.
    const QString cwd = home_->filePath("started-in");
    ASSERT_TRUE(QDir().mkpath(cwd));
    auto runWith = [&](const std::string& sharedDir) {
        std::ofstream(config) << settings << "SharedDir=" << sharedDir << "\n";
        QProcess p;
        p.setWorkingDirectory(cwd);
        start(p, session());
        return waitForEnd(p);
    };

    const Ended relative = runWith("relshared");
    const std::string reason = "설정의 SharedDir=relshared 값은 절대 경로가 아니어서 쓰지 않습니다. 설정 파일에서 이 "
                               "값을 / 또는 ~/로 시작하는 경로로 고친 뒤 다시 실행하면 됩니다.";
    EXPECT_TRUE(relative.ended);
    EXPECT_EQ(relative.out, "box: 업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다. | " + reason + "\n")
        << relative.err;
    EXPECT_NE(relative.err.find("tidewell: Kinemark: " + reason + " (the setting SharedDir=relshared"),
              std::string::npos)
        << relative.err;
    EXPECT_EQ(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.1");
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.1"});
    ASSERT_TRUE(waitUntilTheProductEnds());

    // "~/" stands for the home folder.
    const Ended home = runWith("~/my shared");
    EXPECT_TRUE(home.ended);
    EXPECT_EQ(home.out, "") << home.err;
    EXPECT_EQ(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_TRUE(readAll(home_->filePath("my shared/LBAppsLauncher").toStdString()) == launcher_);
    EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.2");
    EXPECT_EQ(linesOf(productLog_, 2).back(), "1.0.0.2");
    ASSERT_TRUE(waitUntilTheProductEnds());
}

}  // namespace
}  // namespace zib
