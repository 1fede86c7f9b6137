// The updater's window end to end under the offscreen platform, against a
// local HTTPS server: a fake product (a program of ours carrying a version
// note, which writes its version and arguments to a file) is updated and
// started with its arguments; a running product refuses the update; a
// running fake launcher is closed and started again; a failed update is
// reported in Korean and starts the product with its old files, as a close
// during the check does; a service out of reach and a missing key are only
// logged; a folder that is not fit to use is named with the reason and what
// to do, as is what lies where the journal or the copy of the description
// goes, and a name longer than the file system allows; a file that could
// not arrive before its deadline is given up after a minute of its speed.
#include "tests/common/next_modal.h"
#include "tests/common/unanswered_lookups.h"
#include "tests/common/xdg_env.h"
#include "tests/updater/tidewell_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zib {
namespace {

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->requestCount() >= 1 && w.stepRunning(); }, kEventTimeoutMs));
    w.close();  // as the window manager's close (Alt+F4) does
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kEventTimeoutMs));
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

TEST_F(Tidewell, ARefusedFolderIsNamedWithItsReasonAndWhatToDo)
{
    // The user's folders as the program finds them (the XDG variables), and
    // one of them, or the shared folder that the settings name, not fit to
    // use.
    const std::string failed = "업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n";
    const std::string noList = "Kinemark 프로그램의 설치 정보를 읽지 못했습니다.\n";
    const char* const othersMayWrite =
        " 폴더는 다른 사용자도 바꿀 수 있어서 쓰지 않습니다. 이 폴더에서 다른 사용자의 쓰기 권한을 없앤 뒤 다시 "
        "실행하여 주십시오.";
    // Another user's folder this user can neither move nor remove.
    const char* const otherOwner =
        " 폴더는 다른 사용자의 것이어서 그 사용자가 바꿀 수 있으므로 쓰지 않습니다. 자신의 폴더를 쓰도록 설정하거나 "
        "그 사용자나 관리자에게 이 폴더를 치워 달라고 한 뒤 다시 실행하여 주십시오.";
    const char* const otherOwnersLink =
        " 자리에 다른 사용자의 링크가 있어서 쓰지 않습니다. 그 링크를 지우거나 자신의 폴더를 쓰도록 설정한 뒤 다시 "
        "실행하여 주십시오.";
    const char* const notAFolder =
        " 자리에 폴더가 아닌 파일이나 링크가 있어서 쓰지 않습니다. 그것을 옮기거나 지운 뒤 다시 실행하여 주십시오.";
    const char* const cannotMake =
        " 폴더를 만들 수 없습니다. 그 위 폴더에 쓸 수 있는지, 디스크에 빈 곳이 있는지 확인한 뒤 다시 실행하여 "
        "주십시오.";
    auto mode = [](mode_t m) {
        return [m](const std::string& f) { return QDir().mkpath(QString::fromStdString(f)) && ::chmod(f.c_str(), m) == 0; };
    };
    auto anotherUsers = [](const std::string& f) {
        return ::geteuid() == 0 && QDir().mkpath(QString::fromStdString(f)) && ::chown(f.c_str(), 65534, 65534) == 0;
    };
    auto aFile = [](const std::string& f) {
        QDir().mkpath(QString::fromStdString(updater::FolderOf(f)));
        std::ofstream(f) << "not a folder";
        return true;
    };
    // A link of another user's (one of the user's own to a folder fit to
    // use is taken).
    auto anotherUsersLink = [](const std::string& f) {
        QDir().mkpath(QString::fromStdString(f + ".real"));
        return ::geteuid() == 0 && ::symlink((f + ".real").c_str(), f.c_str()) == 0 &&
               ::lchown(f.c_str(), 65534, 65534) == 0;
    };
    auto aFileAbove = [](const std::string& f) {
        const std::string above = f.substr(0, f.rfind('/'));
        QDir().rmdir(QString::fromStdString(above));
        std::ofstream(above) << "not a folder";
        return true;
    };
    const std::string config = "XDG_CONFIG_HOME/lbvideo", data = "XDG_DATA_HOME/lbvideo",
                      shared = data + "/shared", cache = "XDG_CACHE_HOME/lbvideo", work = cache + "/tmp/tidewell";
    const struct {
        const char* what;
        std::string folder;  // under the XDG variables' root
        std::function<bool(const std::string&)> spoil;  // false: cannot be made here
        const char* reason;
        bool sharedDirSetting;
    } cases[] = {
        {"the config folder at 0777", config, mode(0777), othersMayWrite, false},
        {"the config folder at 0757", config, mode(0757), othersMayWrite, false},
        {"the data folder at 0777", data, mode(0777), othersMayWrite, false},
        {"the shared folder at 0757", shared, mode(0757), othersMayWrite, false},
        {"the shared folder of another user", shared, anotherUsers, otherOwner, false},
        {"a file in place of the shared folder", shared, aFile, notAFolder, false},
        {"the cache folder at 0777", cache, mode(0777), othersMayWrite, false},
        {"the work folder at 0777", work, mode(0777), othersMayWrite, false},
        {"another user's link in place of the work folder", work, anotherUsersLink, otherOwnersLink, false},
        {"a file in place of the cache's base", cache, aFileAbove, cannotMake, false},
        {"SharedDir= at 0777", "elsewhere/shared", mode(0777), othersMayWrite, true},
        {"SharedDir= at 0757", "elsewhere/shared", mode(0757), othersMayWrite, true},
    };
    publish(true);  // the launcher would go into the shared folder
    size_t started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::XdgEnv env;
        const std::string folder = env.root() + "/" + c.folder;
        const std::string list = env.root() + "/" + config + "/products.ini";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(updater::FolderOf(list))));
        std::ofstream(list) << "[KINEMARK]\nKinemark=" << program_ << "\n";
        if (!c.spoil(folder)) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        FrmMain::Options o = options({"Kinemark"});
        o.settings.systemDir = c.sharedDirSetting ? folder : std::string();
        o.settings.workDir.clear();
        o.settings.lockDir.clear();
        o.settings.productsFile.clear();
        FrmMain w(o);
        const size_t asked = server_->requestCount();
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        const bool noProductList = c.folder == config;
        const std::string reason = folder + c.reason;
        EXPECT_EQ(messages.join("|").toStdString(), (noProductList ? noList : failed) + reason) << log;
        EXPECT_NE(log.find("tidewell: Kinemark: " + reason + " ("), std::string::npos) << log;
        EXPECT_EQ(log.find("File exists"), std::string::npos) << log;
        // Nothing was fetched or installed; a product that can be found
        // starts as it is.
        EXPECT_EQ(server_->requestCount(), asked);
        EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.1");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/LBAppsLauncher")));
        if (!noProductList) {
            EXPECT_EQ(linesOf(productLog_, ++started).back(), "1.0.0.1");
            ASSERT_TRUE(waitUntilTheProductEnds());
        }
        EXPECT_EQ(linesOf(productLog_, 0).size(), started);
        ::chmod(folder.c_str(), 0700);  // so that the folder can be removed
    }
}

// The download's clock for the updater, stepped one second after each piece
// that the service sends, once the updater has seen the second before: so
// it sees every second, and each piece arrives a second after the one
// before.
class SteppedClock {
public:
    std::chrono::steady_clock::time_point now()
    {
        const int64_t s = seconds_.load();
        int64_t seen = seen_.load();
        while (seen < s && !seen_.compare_exchange_weak(seen, s)) {
        }
        return start_ + std::chrono::seconds(s);
    }
    void step()
    {
        const int64_t s = seconds_.load();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventTimeoutMs);
        while (seen_.load() < s && !stopped_.load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++seconds_;
    }
    // The updater looks no more.
    void stop() { stopped_ = true; }
    int64_t seconds() const { return seconds_.load(); }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> seconds_{0};
    std::atomic<int64_t> seen_{-1};
    std::atomic<bool> stopped_{false};
};

TEST_F(Tidewell, AFileThatCannotArriveBeforeItsDeadlineIsGivenUpWithinAMinuteOrSo)
{
    // A file of 3,000 bytes at twenty bytes a second, on a clock of the
    // test's that steps a second for every piece the service sends.
    const std::string notes(3000, 'n');
    const struct {
        const char* what;
        int64_t announced;  // -1: the file's own size
        int64_t minBytesPerSecond;
        bool givenUp;
    } cases[] = {
        // The deadline that the size allows is nine hours away; at this
        // speed the file would need 311 days.
        {"512 MiB announced", int64_t(512) << 20, 16 * 1024, true},
        // Slow, but it arrives (in 150 s) before its deadline (a minute
        // plus 0.1 s for each byte): it is not given up.
        {"its own size at a floor of 10 B/s", -1, 10, false},
    };
    size_t started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(path("shared/notes.dat")));
        const std::string text = "[COMMON]\nhomeurl=" + server_->url("/") +
                                 "\n[Kinemark FILE]\nUseFile=notes.dat\n[notes.dat]\nVERSION=1.0.0.1\nSHA256=" +
                                 updater::Sha256Hex(notes) + "\n";
        put("/update/qmUpdateInfo.ini", HttpReply::text(text));
        put("/update/qmUpdateInfo.ini.sig", HttpReply::text(updater::SignDetached(text, secretKey_)));
        auto clock = std::make_shared<SteppedClock>();
        HttpReply trickle = HttpReply::text(notes);
        if (c.announced >= 0) {
            trickle.announceLength = false;
            trickle.headers.push_back({"Content-Length", std::to_string(c.announced)});
        }
        trickle.pieceBytes = 20;
        trickle.pauseMs = 1;
        trickle.afterPiece = [clock] { clock->step(); };
        put("/update/notes.dat", trickle);
        FrmMain::Options o = options({"Kinemark"});
        ASSERT_EQ(o.settings.fileDeadlineMs, 60'000);
        ASSERT_GE(o.settings.maxFileBytes, int64_t(512) << 20);
        o.settings.fileMinBytesPerSecond = c.minBytesPerSecond;
        o.settings.clock = [clock] { return clock->now(); };
        FrmMain w(o);
        int64_t secondsAtTheBox = -1;
        QStringList messages;
        w.setMessageHandler([&](QMessageBox::Icon, const QString& text) {
            secondsAtTheBox = clock->seconds();
            messages << text;
        });
        QSignalSpy finished(&w, &FrmMain::finished);
        ::testing::internal::CaptureStderr();
        w.show();
        EXPECT_TRUE(finished.wait(kEventTimeoutMs));
        const std::string log = ::testing::internal::GetCapturedStderr();
        clock->stop();
        if (c.givenUp) {
            EXPECT_EQ(messages.join("|").toStdString(),
                      "업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n"
                      "notes.dat 파일을 받지 못했습니다.");
            // Not before a whole minute was seen, and well within two.
            EXPECT_GE(secondsAtTheBox, 60);
            EXPECT_LE(secondsAtTheBox, 120);
            EXPECT_NE(log.find("too slowly to arrive in time"), std::string::npos) << log;
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("shared/notes.dat"))));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString() << log;
            EXPECT_GT(clock->seconds(), 120);  // past where the other is given up
            EXPECT_TRUE(readAll(path("shared/notes.dat")) == notes);
        }
        // The product starts either way.
        EXPECT_EQ(linesOf(productLog_, ++started).back(), "1.0.0.1");
        ASSERT_TRUE(waitUntilTheProductEnds());
    }
}

const char* const kFailed = "업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n";
const char* const kOtherOwnersWay =
    " 폴더는 다른 사용자의 것이어서 그 사용자가 그 안을 바꿀 수 있으므로 그 아래의 폴더는 쓰지 않습니다. 다른 "
    "사용자의 폴더 밖에 있는 폴더를 쓰도록 설정한 뒤 다시 실행하여 주십시오.";
const char* const kOthersMayWrite =
    " 폴더는 다른 사용자도 바꿀 수 있어서 쓰지 않습니다. 이 폴더에서 다른 사용자의 쓰기 권한을 없앤 뒤 다시 실행하여 "
    "주십시오.";

TEST_F(Tidewell, ASharedDirIsCheckedAllTheWayAndUsedAsChecked)
{
    publish(true);  // the launcher goes into the shared folder
    // A folder of another user's, which a link put in the shared folder's
    // place after the check leads to, with a launcher of theirs in it that
    // runs (in the user's name: one that the user could have started).
    const std::string theirs = path("theirs");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(theirs)));
    const std::string theirLauncher = theirs + "/LBAppsLauncher";
    ASSERT_TRUE(QFile::copy(ZIB_FAKE_LAUNCHER, QString::fromStdString(theirLauncher)));
    struct stat before {};
    ASSERT_EQ(::stat(theirLauncher.c_str(), &before), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* what;
        mode_t above;  // the folder that holds the shared folder
        bool aboveIsTheirs;  // it belongs to another user
        bool swapAfterTheCheck;
        bool refused;
    } cases[] = {
        {"under a folder that every user may write into", 0777, false, false, true},
        {"under a folder that all but its group may write into", 0757, false, false, true},
        {"under a folder of another user's that only they may write into", 0755, true, false, true},
        {"under a sticky folder of root's", 01777, false, false, false},
        {"renamed after the check, a link to another user's folder in its place", 0755, false, true, false},
    };
    size_t started = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        if (((c.above & S_ISVTX) || c.aboveIsTheirs) && ::geteuid() != 0) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        QFile::remove(QString::fromStdString(program_));
        ASSERT_TRUE(QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(program_)));
        const std::string above = path("above") + std::to_string(i);
        const std::string shared = above + "/shared", checked = above + "/checked";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared)));
        ASSERT_EQ(::chmod(above.c_str(), c.above), 0);
        if (c.aboveIsTheirs) {
            ASSERT_EQ(::chown(above.c_str(), 65534, 65534), 0);
        }
        FrmMain::Options o = options({"Kinemark"});
        o.settings.systemDir = shared + "/";
        if (c.swapAfterTheCheck) {
            ASSERT_GT(updater::StartProgramIn(theirLauncher, {}, theirs), 0);
            ASSERT_EQ(linesOf(launcherLog_, 1), std::vector<std::string>{"start"});
            o.settings.afterFolderChecks = [&] {
                ASSERT_EQ(::rename(shared.c_str(), checked.c_str()), 0);
                ASSERT_EQ(::symlink(theirs.c_str(), shared.c_str()), 0);
            };
        }
        FrmMain w(o);
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.refused) {
            const std::string reason = above + (c.aboveIsTheirs ? kOtherOwnersWay : kOthersMayWrite);
            EXPECT_EQ(messages.join("|").toStdString(), kFailed + reason) << log;
            EXPECT_NE(log.find("tidewell: Kinemark: " + reason + " ("), std::string::npos) << log;
            EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.1");
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(shared + "/LBAppsLauncher")));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString() << log;
            EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.2");
            // Installed into the folder that was checked, whatever its path
            // names now.
            EXPECT_EQ(readAll((c.swapAfterTheCheck ? checked : shared) + "/LBAppsLauncher"), launcher_);
        }
        // Theirs is as it was, and their launcher, once ended, is not
        // started again from there.
        const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        EXPECT_EQ(QDir(QString::fromStdString(theirs)).entryList(everything), QStringList{"LBAppsLauncher"});
        struct stat after {};
        EXPECT_EQ(::stat(theirLauncher.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (c.swapAfterTheCheck) {
            EXPECT_EQ(linesOf(launcherLog_, 2), (std::vector<std::string>{"start", "stop"}));
            EXPECT_FALSE(updater::IsProgramRunning(theirLauncher));
            EXPECT_NE(log.find("the launcher is not started"), std::string::npos) << log;
        }
        EXPECT_EQ(linesOf(productLog_, ++started).back(), c.refused ? "1.0.0.1" : "1.0.0.2");
        ASSERT_TRUE(waitUntilTheProductEnds());
        ::chmod(above.c_str(), 0700);  // so that the folder can be removed
    }
}

TEST_F(Tidewell, ADataFolderMovedAndLinkedInItsPlaceIsUsed)
{
    // The user moved ~/.local/share/lbvideo elsewhere and left a link of
    // their own in its place.
    publish(true);
    test::XdgEnv env;
    const std::string config = env.root() + "/XDG_CONFIG_HOME/lbvideo";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));
    std::ofstream(config + "/products.ini") << "[KINEMARK]\nKinemark=" << program_ << "\n";
    const std::string data = env.root() + "/XDG_DATA_HOME/lbvideo", moved = env.root() + "/moved/lbvideo";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(moved)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(env.root() + "/XDG_DATA_HOME")));
    ASSERT_EQ(::symlink(moved.c_str(), data.c_str()), 0);
    FrmMain::Options o = options({"Kinemark"});
    o.settings.systemDir.clear();
    o.settings.workDir.clear();
    o.settings.lockDir.clear();
    o.settings.productsFile.clear();
    {
        FrmMain w(o);
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString() << log;
    }
    EXPECT_EQ(updater::GetFileVersionString(program_), "1.0.0.2");
    EXPECT_EQ(readAll(moved + "/shared/LBAppsLauncher"), launcher_);
    // The lock lies under the home folder, wherever the data folder is.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(env.root() + "/HOME/.local/share/lbvideo/tidewell-Kinemark.lock"))
                    .isFile());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(moved + "/tidewell-Kinemark.lock")));
    EXPECT_EQ(linesOf(productLog_, 1).back(), "1.0.0.2");
    ASSERT_TRUE(waitUntilTheProductEnds());

    // Where the link leads must be fit to use as the folder itself.
    ASSERT_EQ(::chmod(moved.c_str(), 0777), 0);
    FrmMain w(o);
    ::testing::internal::CaptureStderr();
    const QStringList messages = run(w);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.join("|").toStdString(), kFailed + moved + kOthersMayWrite) << log;
    EXPECT_EQ(linesOf(productLog_, 2).back(), "1.0.0.2");
    ASSERT_TRUE(waitUntilTheProductEnds());
    ::chmod(moved.c_str(), 0700);
}

TEST_F(Tidewell, WhatLiesWhereTheJournalOrTheDescriptionsCopyGoesIsNamedBeforeAnythingIsFetched)
{
    // A folder with a file of the user's in it (which no clean-up removes)
    // where the updater keeps its journal or its copy of the description,
    // the user's own or another user's.
    publish(false);
    const struct {
        const char* what;
        const char* name;
        bool anotherUsers;
        const char* reason;
    } cases[] = {
        {"a folder in the journal's place", "Kinemark.install", false,
         " 자리에 폴더가 있어서 설치 기록 파일로 쓸 수 없습니다. 그것을 옮기거나 지운 뒤 다시 실행하면 됩니다."},
        {"another user's folder in the journal's place", "Kinemark.install", true,
         " 자리에 다른 사용자의 폴더가 있어서 설치 기록 파일로 쓸 수 없습니다. 그 폴더의 주인이나 관리자에게 치워 "
         "달라고 한 뒤 다시 실행하면 됩니다."},
        {"a folder in the description's copy's place", "Kinemark.qmUpdateInfo.ini", false,
         " 자리에 폴더가 있어서 업데이트 정보의 사본으로 쓸 수 없습니다. 그것을 옮기거나 지운 뒤 다시 실행하면 "
         "됩니다."},
    };
    size_t started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && ::geteuid() != 0) {
            std::cout << "[   NOTE   ] not made here: " << c.what << "\n";
            continue;
        }
        const std::string place = path("work/") + c.name;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(place)));
        std::ofstream(place + "/kept") << "the user's";
        if (c.anotherUsers) {
            ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
        }
        const size_t asked = server_->requestCount();
        FrmMain w(options({"Kinemark"}));
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages.join("|").toStdString(),
                  std::string("업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.\n") + place + c.reason)
            << log;
        EXPECT_NE(log.find("tidewell: Kinemark: " + place + c.reason + " (cannot "), std::string::npos) << log;
        // Nothing was downloaded only to fail at its end.
        EXPECT_EQ(server_->requestCount(), asked);
        EXPECT_EQ(readAll(place + "/kept"), "the user's");
        EXPECT_EQ(linesOf(productLog_, ++started).back(), "1.0.0.1");
        ASSERT_TRUE(waitUntilTheProductEnds());
        // Once it is out of the way, the update runs.
        std::filesystem::remove_all(place);
        FrmMain again(options({"Kinemark"}));
        EXPECT_TRUE(run(again).isEmpty());
        EXPECT_EQ(linesOf(productLog_, ++started).back(), "1.0.0.2");
        ASSERT_TRUE(waitUntilTheProductEnds());
        QFile::remove(QString::fromStdString(program_));
        ASSERT_TRUE(QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(program_)));
    }
}

TEST_F(Tidewell, ANameLongerThanTheFileSystemAllowsIsSaidToBe)
{
    // One part of the shared folder's path, or of the cache folder's, longer
    // than a name may be.
    publish(true);
    const std::string longName(300, 'n');
    const struct {
        const char* what;
        bool sharedDir;
    } cases[] = {{"SharedDir=", true}, {"the cache folder", false}};
    size_t started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::XdgEnv env;
        const std::string config = env.root() + "/XDG_CONFIG_HOME/lbvideo";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));
        std::ofstream(config + "/products.ini") << "[KINEMARK]\nKinemark=" << program_ << "\n";
        const std::string folder = env.root() + "/" + longName;
        if (!c.sharedDir)
            ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        FrmMain::Options o = options({"Kinemark"});
        o.settings.systemDir = c.sharedDir ? folder + "/shared/" : std::string();
        o.settings.workDir.clear();
        o.settings.lockDir.clear();
        o.settings.productsFile.clear();
        FrmMain w(o);
        ::testing::internal::CaptureStderr();
        const QStringList messages = run(w);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages.join("|").toStdString(),
                  kFailed + folder +
                      " 폴더는 이름이 파일 시스템이 허용하는 것보다 길어서 만들 수 없습니다. 더 짧은 이름의 폴더를 "
                      "쓰도록 설정한 뒤 다시 실행하여 주십시오.")
            << log;
        EXPECT_NE(log.find("File name too long"), std::string::npos) << log;
        EXPECT_EQ(linesOf(productLog_, ++started).back(), "1.0.0.1");
        ASSERT_TRUE(waitUntilTheProductEnds());
    }
}

TEST_F(Tidewell, ALongPathShowsWholeInTheBox)
{
    // A shared folder that every user may write into, under a home folder
    // of 225 characters (one part of them long on its own).
    std::string home = path("h");
    home += "/" + std::string(90, 'w');
    while (home.size() < 225)
        home += "/" + std::string(std::min<size_t>(20, 225 - home.size() - 1), 'm');
    ASSERT_EQ(home.size(), 225u);
    const std::string shared = home + "/.local/share/lbvideo/shared";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared)));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    publish(true);
    FrmMain::Options o = options({"Kinemark"});
    o.settings.systemDir = shared + "/";
    FrmMain w(o);  // with its own message box
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString shown;
    QRect box, label;
    int labelNeeds = 0;
    test::onNextModal<QMessageBox>([&](QMessageBox& b) {
        auto* l = b.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(l, nullptr);
        shown = l->text();
        box = b.frameGeometry();
        label = l->geometry();
        labelNeeds = l->heightForWidth(l->width());
        QTest::mouseClick(b.button(QMessageBox::Ok), Qt::LeftButton);
    });
    QSignalSpy finished(&w, &FrmMain::finished);
    ::testing::internal::CaptureStderr();
    w.show();
    EXPECT_TRUE(finished.wait(kEventTimeoutMs));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The whole text, with places to break the path (nothing visible).
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)).toStdString(), kFailed + shared + kOthersMayWrite) << log;
    // The box keeps to a width that leaves room on the screen, and its text
    // is not cut: its label is as high as its lines need.
    EXPECT_LE(box.width(), screen.width() * 3 / 4) << box.width() << " of " << screen.width();
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_GE(label.height(), labelNeeds);
    // The log keeps the path whole, as it is.
    EXPECT_NE(log.find(shared + kOthersMayWrite), std::string::npos) << log;
    EXPECT_EQ(linesOf(productLog_, 1).back(), "1.0.0.1");
    ASSERT_TRUE(waitUntilTheProductEnds());
}

}  // namespace
}  // namespace zib
