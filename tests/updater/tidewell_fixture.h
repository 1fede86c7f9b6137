// The updater's window against a local HTTPS service, for the tests that
// drive it: a fake product (a program of ours carrying a version note,
// which writes its version and arguments to a file) in its own folder, the
// description signed by a key made for the test, the files it lists, and
// the window's options pointing at all of it.
#pragma once

#include "tests/common/event_wait.h"
#include "tests/common/local_server.h"
#include "tests/updater/zip_support.h"
#include "updater/core/signature.h"
#include "updater/core/util.h"
#include "updater/frm_main.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace zib {

using test::HttpReply;
using test::HttpRequest;
using test::kEventTimeoutMs;
using test::LocalServer;
using test::TestCertificate;

inline std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Waits until the file holds `lines` lines (programs start on their own).
inline std::vector<std::string> linesOf(const std::string& path, size_t lines)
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

}  // namespace zib
