// The updater's window end to end under the offscreen platform, against a
// local HTTPS server: a fake product (a program of ours carrying a version
// note, which writes its version and arguments to a file) is updated and
// started with its arguments; a running product refuses the update; a
// running fake launcher is closed and started again; a failed update is
// reported in Korean and starts the product with its old files, as a close
// during the check does; a service out of reach and a missing key are only
// logged.
#include "tests/common/event_wait.h"
#include "tests/common/local_server.h"
#include "tests/common/unanswered_lookups.h"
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
#include <functional>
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
    // A product that has written its line may not have ended yet, and a
    // running product would refuse the next start.
    bool waitUntilTheProductEnds() const
    {
        return QTest::qWaitFor([&] { return !updater::IsProgramRunning(program_); }, kEventTimeoutMs);
    }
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
        o.settings.lockDir = path("run") + "/";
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
    ASSERT_TRUE(waitUntilTheProductEnds());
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
    // The reason in Korean, as the rest of the message.
    EXPECT_EQ(messages[0], QStringLiteral("업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n"
                                          "LBAppsLauncher 파일을 받지 못했습니다."));
    // Nothing of the update went in: the old product starts, whole.
    EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("shared/LBAppsLauncher"))));
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.1|x"});
}

TEST_F(Tidewell, RefusedDescriptionsAreToldInKorean)
{
    const QString failed = QStringLiteral("업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n");
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString reason;
    } cases[] = {
        {"no signature", [&] { put("/update/qmUpdateInfo.ini.sig", HttpReply::text("", 404)); },
         QStringLiteral("업데이트 정보에 서명이 없습니다.")},
        {"a signature by another key",
         [&] {
             std::string otherPublic, otherSecret;
             updater::GenerateKeyPair(otherPublic, otherSecret);
             put("/update/qmUpdateInfo.ini.sig", HttpReply::text(updater::SignDetached("x", otherSecret)));
         },
         QStringLiteral("업데이트 정보의 서명이 올바르지 않습니다.")},
        {"a file that is not the one described",
         [&] { put("/update/Kinemark.zip", HttpReply::text(zip_ + "x")); },
         QStringLiteral("받은 Kinemark 파일이 업데이트 정보와 다릅니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        publish(false);
        c.arrange();
        FrmMain w(options({"Kinemark"}));
        const QStringList messages = run(w);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], failed + c.reason);
        EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
        ASSERT_TRUE(waitUntilTheProductEnds());
    }
}

TEST_F(Tidewell, AnUnreachableServiceOrAMissingKeyIsOnlyLogged)
{
    publish(false);
    std::string closedPort;
    {
        LocalServer gone([](const HttpRequest&) { return HttpReply::text(""); }, &cert_);
        closedPort = gone.url("/");
    }
    const struct {
        const char* what;
        std::function<void(FrmMain::Options&)> arrange;
        const char* reason;
    } cases[] = {
        {"nothing listens", [&](FrmMain::Options& o) { o.settings.homeUrl = closedPort; },
         "업데이트 서버에 연결할 수 없습니다."},
        {"the name is not found", [](FrmMain::Options& o) { o.settings.homeUrl = "https://www.lbvideo.invalid/"; },
         "업데이트 서버에 연결할 수 없습니다."},
        {"no answer before the deadline",
         [&](FrmMain::Options& o) {
             HttpReply held;
             held.hold = true;
             put("/update/qmUpdateInfo.ini", held);
             o.settings.descriptionDeadlineMs = 300;
         },
         "업데이트 서버에 연결할 수 없습니다."},
        {"no key", [](FrmMain::Options& o) { o.settings.publicKey.clear(); },
         "업데이트 정보를 확인할 공개 키가 설정되어 있지 않습니다."},
    };
    size_t started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrmMain::Options o = options({"Kinemark", "x"});
        c.arrange(o);
        FrmMain w(o);
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_NE(log.find(std::string("tidewell: Kinemark: ") + c.reason), std::string::npos) << log;
        // The product starts as it is.
        EXPECT_EQ(linesOf(productLog_, ++started).size(), started);
        EXPECT_EQ(linesOf(productLog_, started).back(), "1.0.0.1|x");
        EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
        ASSERT_TRUE(waitUntilTheProductEnds());
    }
}

TEST_F(Tidewell, ACloseDuringTheDescriptionFetchStartsTheOldProduct)
{
    // The description trickles in at two bytes a second, and no deadline
    // would end it soon: only the close does.
    publish(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_["/update/qmUpdateInfo.ini"].pieceBytes = 2;
        files_["/update/qmUpdateInfo.ini"].pauseMs = 1000;
    }
    FrmMain::Options o = options({"Kinemark", "x"});
    o.settings.descriptionDeadlineMs = 3'600'000;
    FrmMain w(o);
    QStringList messages;
    w.setMessageHandler([&](QMessageBox::Icon, const QString& text) { messages << text; });
    QSignalSpy finished(&w, &FrmMain::finished);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(server_->requestCount() >= 1 && w.stepRunning(), 20000);
    w.close();  // as the window manager's close (Alt+F4) does
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.1|x"});
    EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
}

TEST_F(Tidewell, ACloseWhileTheServiceNameIsLookedUpStartsTheOldProductAtOnce)
{
    // The name server never answers, and no deadline would end the lookup
    // soon: the close does, while the lookup still hangs.
    test::UnansweredLookups lookups;
    FrmMain::Options o = options({"Kinemark", "x"});
    o.settings.homeUrl = std::string("https://") + test::UnansweredLookups::kHost + "/";
    o.settings.descriptionDeadlineMs = 3'600'000;
    o.settings.connectTimeoutMs = 3'600'000;
    FrmMain w(o);
    QStringList messages;
    w.setMessageHandler([&](QMessageBox::Icon, const QString& text) { messages << text; });
    QSignalSpy finished(&w, &FrmMain::finished);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookups.held(); }, kEventTimeoutMs));
    w.close();  // as the window manager's close (Alt+F4) does
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kEventTimeoutMs));
    EXPECT_EQ(lookups.returned(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(linesOf(productLog_, 1), std::vector<std::string>{"1.0.0.1|x"});
    EXPECT_EQ(readAll(program_), readAll(ZIB_FAKE_PRODUCT_V1));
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
