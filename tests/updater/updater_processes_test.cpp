// Two updater processes for one product.  The first is held in its download
// by the service; meanwhile a second starts, without the runtime folder of
// the first's session (from cron, ssh or a service), or after one of the
// lock files of the first was removed (a clean-up of the cache, the user).
// The second stays out silently; the first installs whole and starts the
// product, once.  The updaters read their settings from the user's folders,
// as the program does.
#include "tests/updater/tidewell_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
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

    void start(QProcess& p, const QProcessEnvironment& env)
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZIB_TIDEWELL_PROCESS), {QStringLiteral("Kinemark")});
        ASSERT_TRUE(p.waitForStarted(kEventTimeoutMs));
    }

    struct TwoUpdaters {
        Ended first, second;
        std::vector<std::string> locksOfFirst;
    };
    // Starts the first updater; while the service holds it in its download,
    // `meanwhile` is given the lock files it holds and answers the
    // environment of the second, which runs until it ends; then the first
    // goes on to its end.
    TwoUpdaters runTwo(const std::function<QProcessEnvironment(const std::vector<std::string>&)>& meanwhile)
    {
        TwoUpdaters r;
        QProcess first, second;
        start(first, session());
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate_->reached() || first.state() == QProcess::NotRunning; },
                                    kEventTimeoutMs));
        EXPECT_TRUE(gate_->reached()) << first.readAllStandardError().toStdString();
        r.locksOfFirst = lockFilesOf(first.processId());
        start(second, meanwhile(r.locksOfFirst));
        r.second = waitForEnd(second);
        gate_->open();
        r.first = waitForEnd(first);
        return r;
    }

    // What a run of two updaters must come to.
    void expectOneUpdate(const TwoUpdaters& r)
    {
        const std::string busy = "tidewell: Kinemark: 이 프로그램의 업데이트가 이미 실행중입니다.";
        EXPECT_TRUE(r.second.ended);
        EXPECT_EQ(r.second.code, 0);
        EXPECT_EQ(r.second.out, "");  // no message box
        EXPECT_NE(r.second.err.find(busy), std::string::npos) << r.second.err;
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

}  // namespace
}  // namespace zib
