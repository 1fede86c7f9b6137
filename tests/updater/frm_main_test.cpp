// The updater's window end to end under the offscreen platform, against a
// local HTTPS server: a fake product (a program of ours carrying a version
// note, which writes its version and arguments to a file) is updated and
// started with its arguments; a running product refuses the update; a
// running fake launcher is closed and started again; a failed update is
// reported and starts the product with its old files.
#include "tests/common/event_wait.h"
#include "tests/common/local_server.h"
#include "tests/updater/zip_support.h"
#include "updater/core/signature.h"
#include "updater/core/util.h"
#include "updater/frm_main.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <csignal>
#include <map>
#include <mutex>

namespace zib {
namespace {

using test::HttpReply;
using test::kEventTimeoutMs;
using test::HttpRequest;
using test::LocalServer;
using test::TestCertificate;

std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Waits until the file holds `lines` lines (programs start on their own).
std::vector<std::string> linesOf(const std::string& path, size_t lines)
{
    std::vector<std::string> out;
    (void)QTest::qWaitFor(
        [&] {
            out.clear();
            std::string text = readAll(path);
            while (!text.empty())
                out.push_back(updater::SplitFirst(text, "\n"));
            return out.size() >= lines;
        },
        kEventTimeoutMs);
    return out;
}

class Tidewell : public ::testing::Test {
protected:
    void SetUp() override
    {
        cert_ = TestCertificate::make(dir_.path().toStdString());
        server_ = std::make_unique<LocalServer>(
            [this](const HttpRequest& r) {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto it = files_.find(r.target);
                return it == files_.end() ? HttpReply::text("not found", 404) : it->second;
            },
            &cert_);
        for (const char* sub : {"app", "shared", "work", "config"})
            QDir().mkpath(dir_.filePath(sub));
        program_ = path("app/Kinemark");
        QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(program_));
        std::ofstream(path("config/products.ini")) << "[KINEMARK]\nKinemark=" << program_ << "\n";
        productLog_ = path("product.log");
        launcherLog_ = path("launcher.log");
        setenv("ZIB_FAKE_PRODUCT_LOG", productLog_.c_str(), 1);
        setenv("ZIB_FAKE_LAUNCHER_LOG", launcherLog_.c_str(), 1);
        updater::GenerateKeyPair(publicKey_, secretKey_);
        v2_ = readAll(ZIB_FAKE_PRODUCT_V2);
        ASSERT_TRUE(updater::test::makeZip(path("Kinemark.zip"), {{"Kinemark", v2_}}));
        zip_ = readAll(path("Kinemark.zip"));
        launcher_ = readAll(ZIB_FAKE_LAUNCHER);
        put("/update/Kinemark.zip", HttpReply::text(zip_));
        put("/update/LBAppsLauncher", HttpReply::text(launcher_));
    }
    void TearDown() override
    {
        // Programs that the tests started.
        for (const std::string& p : {program_, path("shared/LBAppsLauncher")})
            updater::EndProcesses(updater::FindProgramProcesses(p), 2000);
        unsetenv("ZIB_FAKE_PRODUCT_LOG");
        unsetenv("ZIB_FAKE_LAUNCHER_LOG");
    }

    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    void put(const std::string& target, const HttpReply& reply)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[target] = reply;
    }
    void publish(bool withLauncher)
    {
        std::string text = "[COMMON]\nhomeurl=" + server_->url("/") + "\n[Kinemark FILE]\nUseFile=Kinemark" +
                           (withLauncher ? ";LBAppsLauncher" : "") +
                           "\n[Kinemark]\nMAINEXE=T\nVERSION=1.0.0.2\nCOMPRESS=T\nDESCRIPTION=편집기/nn새 기능\nSHA256=" +
                           updater::Sha256Hex(zip_) + "\n[LBAppsLauncher]\nVERSION=2.0.0.1\nSHA256=" +
                           updater::Sha256Hex(launcher_) + "\n";
        put("/update/qmUpdateInfo.ini", HttpReply::text(text));
        put("/update/qmUpdateInfo.ini.sig", HttpReply::text(updater::SignDetached(text, secretKey_)));
    }
    FrmMain::Options options(QStringList args) const
    {
        FrmMain::Options o;
        o.arguments = std::move(args);
        o.settings.homeUrl = server_->url("/");
        o.settings.publicKey = publicKey_;
        o.settings.extraCaFile = cert_.certFile;
        o.settings.systemDir = path("shared") + "/";
        o.settings.workDir = path("work") + "/";
        o.settings.productsFile = path("config/products.ini");
        o.pace = 0;
        o.launcherWaitMs = 3000;
        return o;
    }
    // Runs the window until it has closed; the messages it showed.
    QStringList run(FrmMain& w)
    {
        QStringList messages;
        w.setMessageHandler([&](QMessageBox::Icon, const QString& text) { messages << text; });
        QSignalSpy finished(&w, &FrmMain::finished);
        w.show();
        EXPECT_TRUE(finished.wait(kEventTimeoutMs));
        return messages;
    }

    QTemporaryDir dir_;
    TestCertificate cert_;
    std::unique_ptr<LocalServer> server_;
    std::mutex mutex_;
    std::map<std::string, HttpReply> files_;
    std::string program_, productLog_, launcherLog_;
    std::string publicKey_, secretKey_, v2_, zip_, launcher_;
};

TEST_F(Tidewell, WithoutArgumentsItClosesAtOnce)
{
    FrmMain w(options({}));
    EXPECT_TRUE(run(w).isEmpty());
    EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(Tidewell, AMissingProductIsReported)
{
    FrmMain w(options({"Grabbet", "x"}));
    const QStringList messages = run(w);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Grabbet 프로그램이 \"삭제\"되었거나 \"설치\"되어 있지 않습니다.\n"
                                          "프로그램을 설치하여 주십시오."));
    EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(Tidewell, UpdatesAndStartsTheProductWithItsArguments)
{
    publish(false);
    FrmMain w(options({" Kinemark ", " /nn1234 ", ""}));
    EXPECT_TRUE(run(w).isEmpty());
    EXPECT_EQ(readAll(program_), v2_);
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.2|/nn1234"});
    EXPECT_EQ(w.overallWidth(), 185);
    EXPECT_EQ(w.findChild<QLabel*>("lblUpdateInfo")->text(), "1/1");
    EXPECT_EQ(w.findChild<QTreeWidget*>("tvUpdateList")->topLevelItemCount(), 0);  // cleared at the end
    EXPECT_TRUE(QDir(QString::fromStdString(path("work/Kinemark"))).isEmpty());

    // Up to date now: the product is started at once, with both arguments.
    // The first one has written its line but may not have ended yet, and a
    // running product would refuse the second start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater::IsProgramRunning(program_); }, kEventTimeoutMs));
    FrmMain again(options({"Kinemark", "a b", "c"}));
    EXPECT_TRUE(run(again).isEmpty());
    EXPECT_EQ(linesOf(productLog_, 2).back(), "1.0.0.2|a b|c");
}

TEST_F(Tidewell, ARunningProductRefusesTheUpdate)
{
    publish(false);
    const long pid = updater::StartProgramIn(program_, {"--stay"}, path("app"));
    ASSERT_GT(pid, 0);
    FrmMain w(options({"Kinemark"}));
    const QStringList messages = run(w);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Kinemark (이)가 실행중입니다. 종료 후 다시 실행하여 주십시오."));
    EXPECT_EQ(server_->requestCount(), 0u);
    EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
}

TEST_F(Tidewell, ARunningLauncherIsClosedAndStartedAgain)
{
    publish(true);
    const std::string launcher = path("shared/LBAppsLauncher");
    QFile::copy(ZIB_FAKE_LAUNCHER, QString::fromStdString(launcher));
    ASSERT_GT(updater::StartProgramIn(launcher, {}, path("shared")), 0);
    ASSERT_EQ(linesOf(launcherLog_, 1), std::vector<std::string>{"start"});
    FrmMain w(options({"Kinemark"}));
    EXPECT_TRUE(run(w).isEmpty());
    EXPECT_TRUE(w.launcherWasRunning());
    EXPECT_EQ(linesOf(launcherLog_, 3), (std::vector<std::string>{"start", "stop", "start"}));
    EXPECT_EQ(readAll(program_), v2_);
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.2"});
}

TEST_F(Tidewell, ALauncherThatDoesNotRunIsLeftAlone)
{
    publish(true);
    FrmMain w(options({"Kinemark"}));
    EXPECT_TRUE(run(w).isEmpty());
    EXPECT_FALSE(w.launcherWasRunning());
    EXPECT_EQ(readAll(path("shared/LBAppsLauncher")), launcher_);  // installed
    // Never started: a launcher started lives on (until asked to end), and
    // the updater has done all its starting by the time it has finished.
    EXPECT_FALSE(updater::IsProgramRunning(path("shared/LBAppsLauncher")));
    EXPECT_EQ(readAll(launcherLog_), "");
}

TEST_F(Tidewell, AFailedUpdateIsReportedAndTheOldProductStarts)
{
    publish(true);
    put("/update/LBAppsLauncher", HttpReply::text("gone", 404));
    FrmMain w(options({"Kinemark", "x"}));
    const QStringList messages = run(w);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("업데이트를 하지 못했습니다."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("LBAppsLauncher"));
    // Nothing of the update went in: the old product starts, whole.
    EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("shared/LBAppsLauncher"))));
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.1|x"});
}

TEST_F(Tidewell, TheCheckRunsOncePerStart)
{
    publish(false);
    FrmMain w(options({"Kinemark"}));
    QSignalSpy finished(&w, &FrmMain::finished);
    w.setMessageHandler([](QMessageBox::Icon, const QString&) {});
    w.show();
    // Shown again (as after a message box or the taskbar): no second check.
    w.hide();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(finished.wait(kEventTimeoutMs));
    size_t descriptions = 0;
    for (const HttpRequest& r : server_->requests())
        descriptions += r.target == "/update/qmUpdateInfo.ini";
    EXPECT_EQ(descriptions, 1u);
}

}  // namespace
}  // namespace zib
