// One update of a product against a local HTTPS server with a certificate
// made by the test: the description (signed), the files that are newer,
// equal or missing, compressed ones, and a table of hostile cases, each of
// which must leave nothing written outside, nothing half-installed, and the
// failure reported.  The clean-up of a killed run leaves the user's files
// wherever the folders lead; folders renamed or replaced during the work
// change nothing of what is installed.  Also the overall bar's arithmetic.
#include "platform/ini.h"
#include "tests/common/fork_alone.h"
#include "tests/common/local_server.h"
#include "tests/common/unanswered_lookups.h"
#include "tests/updater/interrupt_support.h"
#include "tests/updater/zip_support.h"
#include "updater/core/signature.h"
#include "updater/core/update_session.h"
#include "updater/core/util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <fcntl.h>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zib::updater {
namespace {

using zib::test::HttpReply;
using zib::test::HttpRequest;
using zib::test::LocalServer;
using zib::test::TestCertificate;

std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// Every file under a folder with the SHA-256 of its bytes.
std::map<std::string, std::string> snapshot(const QString& root)
{
    std::map<std::string, std::string> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[QDir(root).relativeFilePath(p).toStdString()] = Sha256Hex(readAll(p.toStdString()));
    }
    return out;
}

// What a run leaves in the working folder besides what it had: the lock
// beside its journal, an empty file that stays.
std::map<std::string, std::string> withWorkLock(std::map<std::string, std::string> files)
{
    files["work/Kinemark.lock"] = Sha256Hex("");
    return files;
}

// The web service: files by path, served over HTTPS.
struct Service {
    QTemporaryDir certDir;
    TestCertificate cert = TestCertificate::make(certDir.path().toStdString());
    std::mutex mutex;
    std::map<std::string, HttpReply> files;
    LocalServer server{[this](const HttpRequest& r) {
                           std::lock_guard<std::mutex> lock(mutex);
                           const auto it = files.find(r.target);
                           return it == files.end() ? HttpReply::text("not found", 404) : it->second;
                       },
                       &cert};
    void put(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files[path] = HttpReply::text(body);
    }
    void put(const std::string& path, const HttpReply& reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files[path] = reply;
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const HttpRequest& r : server.requests())
            out.push_back(r.target);
        return out;
    }
};

// A user's machine: the product's folder with its program (the fake
// product at 1.0.0.1), the shared folder, the updater's private folder.
struct Machine {
    QTemporaryDir root;
    std::string home = root.path().toStdString();
    std::string productDir = home + "/app/";
    std::string program = productDir + "Kinemark";
    std::string shared = home + "/shared/";
    std::string work = home + "/work/";
    // The user's runtime folder, where the locks lie (apart: they stay).
    QTemporaryDir runtime;
    std::string locks = runtime.path().toStdString() + "/";

    Machine()
    {
        QDir().mkpath(QString::fromStdString(productDir));
        QDir().mkpath(QString::fromStdString(shared));
        QDir().mkpath(QString::fromStdString(work));
        QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(program));
        // libnewer.so is older than published, equal.so the same.
        QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(shared + "libnewer.so"));
        QFile::copy(ZIB_FAKE_PRODUCT_V2, QString::fromStdString(shared + "equal.so"));
    }
};

class UpdateSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GenerateKeyPair(publicKey_, secretKey_);
        v2_ = readAll(ZIB_FAKE_PRODUCT_V2);
        newerLib_ = v2_;
        missing_ = std::string(20'000, 'm');
        ASSERT_TRUE(test::makeZip(machine_->home + "/Kinemark.zip", {{"Kinemark", v2_}}));
        zip_ = readAll(machine_->home + "/Kinemark.zip");
        QFile::remove(QString::fromStdString(machine_->home + "/Kinemark.zip"));
        service_.put("/update/Kinemark.zip", zip_);
        service_.put("/update/libnewer.so", newerLib_);
        service_.put("/update/equal.so", "never requested");
        service_.put("/update/missing.dat", missing_);
        publish(description());
    }

    std::string home() const { return service_.server.url("/"); }

    std::string description(const std::string& extra = {}) const
    {
        return "[COMMON]\r\nhomeurl=" + home() +
               "\r\n[Kinemark FILE]\r\nUseFile=Kinemark;libnewer.so;equal.so;missing.dat\r\n"
               "[Kinemark]\r\nMAINEXE=T\r\nVERSION=1.0.0.2\r\nCOMPRESS=T\r\nDESCRIPTION=새 편집기/nn빠른 저장\r\n"
               "SHA256=" + Sha256Hex(zip_) +
               "\r\n[libnewer.so]\r\nVERSION=1.0.0.2\r\nSHA256=" + Sha256Hex(newerLib_) +
               "\r\n[equal.so]\r\nVERSION=1.0.0.2\r\nSHA256=" + Sha256Hex("never requested") +
               "\r\n[missing.dat]\r\nVERSION=1.0.0.0\r\nSHA256=" + Sha256Hex(missing_) + "\r\n" + extra;
    }

    void publish(const std::string& text, const std::string& signer = {})
    {
        service_.put("/update/qmUpdateInfo.ini", text);
        service_.put("/update/qmUpdateInfo.ini.sig", SignDetached(text, signer.empty() ? secretKey_ : signer));
    }

    Settings settings() const
    {
        Settings s;
        s.homeUrl = home();
        s.publicKey = publicKey_;
        s.extraCaFile = service_.cert.certFile;
        s.systemDir = machine_->shared;
        s.workDir = machine_->work;
        s.lockDir = machine_->locks;
        s.maxFileBytes = 8 << 20;
        s.connectTimeoutMs = 5000;
        return s;
    }

    struct Outcome {
        UpdateSession::Check check = UpdateSession::Check::Failed;
        bool downloaded = false;
        bool installed = false;
        Failure failure = Failure::None;
        std::string subject;
        std::string error;
    };
    Outcome run(const Settings& s, std::function<bool(size_t)> failBeforeReplace = {})
    {
        UpdateSession session(s, "Kinemark", machine_->program);
        session.beforeReplace = std::move(failBeforeReplace);
        Outcome o;
        o.check = session.check();
        o.error = session.error();
        if (o.check == UpdateSession::Check::Update) {
            Observer quiet;
            const Pacer none(0);
            std::atomic<bool> cancel{false};
            o.downloaded = session.download(quiet, none, cancel);
            if (o.downloaded)
                o.installed = session.install(quiet, none);
            o.error = session.error();
        }
        o.failure = session.failure();
        o.subject = session.failureSubject();
        session.deleteDownloads();
        return o;
    }

    Service service_;
    std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();
    std::string publicKey_, secretKey_;
    std::string v2_, newerLib_, missing_, zip_;
};

TEST_F(UpdateSessionTest, UpdatesNewerAndMissingFiles)
{
    const auto before = snapshot(QString::fromStdString(machine_->home));
    const Outcome o = run(settings());
    ASSERT_EQ(o.check, UpdateSession::Check::Update) << o.error;
    ASSERT_TRUE(o.downloaded) << o.error;
    ASSERT_TRUE(o.installed) << o.error;
    EXPECT_EQ(readAll(machine_->program), v2_);
    EXPECT_EQ(GetFileVersionString(machine_->program), "1.0.0.2");
    EXPECT_EQ(readAll(machine_->shared + "libnewer.so"), newerLib_);
    EXPECT_EQ(Sha256Hex(readAll(machine_->shared + "equal.so")), before.at("shared/equal.so"));
    EXPECT_EQ(readAll(machine_->shared + "missing.dat"), missing_);
    // The equal file was never asked for; nothing was left behind.
    const std::vector<std::string> asked = service_.targets();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/update/equal.so"), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/update/Kinemark.zip"), 1);
    const auto after = snapshot(QString::fromStdString(machine_->home));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"app/Kinemark", "shared/equal.so", "shared/libnewer.so",
                                               "shared/missing.dat", "work/Kinemark.lock"}));
    // A second run finds nothing to do.
    EXPECT_EQ(run(settings()).check, UpdateSession::Check::NoUpdate);
}

TEST_F(UpdateSessionTest, ProgressAndPacing)
{
    struct Recorder : Observer {
        std::vector<std::string> events;
        void showCount(int n, int total) override { events.push_back(std::to_string(n) + "/" + std::to_string(total)); }
        void selectFile(const std::string& f) override { events.push_back("select " + f); }
        void overall(int done, int total) override
        {
            events.push_back("bar " + std::to_string(OverallBarWidth(185, done, total)));
        }
        void downloadsEnded() override { events.push_back("ended"); }
    } rec;
    UpdateSession session(settings(), "Kinemark", machine_->program);
    ASSERT_EQ(session.check(), UpdateSession::Check::Update) << session.error();
    ASSERT_EQ(session.files().size(), 3u);
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(session.download(rec, Pacer(0), cancel));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"1/3", "select Kinemark", "bar 61", "2/3", "select libnewer.so",
                                                    "bar 123", "3/3", "select missing.dat", "bar 185", "ended"}));
    rec.events.clear();
    ASSERT_TRUE(session.install(rec, Pacer(0)));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"1/3", "select Kinemark", "bar 61", "2/3", "select libnewer.so",
                                                    "bar 123", "3/3", "select missing.dat", "bar 185"}));
    session.deleteDownloads();
    EXPECT_TRUE(QDir(QString::fromStdString(session.downloadFolder())).isEmpty());
}

TEST_F(UpdateSessionTest, HostileCases)
{
    Service other;  // a second origin
    LocalServer plain([](const HttpRequest&) { return HttpReply::text("plain"); });
    std::string otherSigner, otherPublic;
    GenerateKeyPair(otherPublic, otherSigner);

    auto zipOf = [&](std::vector<test::ZipEntry> entries) {
        const std::string path = machine_->root.filePath("made.zip").toStdString();
        EXPECT_TRUE(test::makeZip(path, entries));
        const std::string bytes = readAll(path);
        QFile::remove(QString::fromStdString(path));
        return bytes;
    };
    // Serves a zip in place of Kinemark.zip, with a matching checksum.
    auto serveZip = [&](const std::string& zip) {
        service_.put("/update/Kinemark.zip", zip);
        std::string text = description();
        const size_t at = text.find(Sha256Hex(zip_));
        text.replace(at, 64, Sha256Hex(zip));
        publish(text);
    };

    // Each is told to the user, for the reason given.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<bool(size_t)> failBeforeReplace;
        Failure failure;
    } cases[] = {
        {"a file is not found", [&] { service_.put("/update/missing.dat", HttpReply::text("gone", 404)); }, {},
         Failure::Download},
        {"a body cut off",
         [&] {
             HttpReply r = HttpReply::text(missing_);
             r.cutAfter = 5000;
             service_.put("/update/missing.dat", r);
         },
         {}, Failure::Download},
        {"a bad signature", [&] { publish(description(), otherSigner); }, {}, Failure::BadSignature},
        {"no signature", [&] { service_.put("/update/qmUpdateInfo.ini.sig", HttpReply::text("", 404)); }, {},
         Failure::NotSigned},
        {"a changed description",
         [&] {
             const std::string text = description();
             service_.put("/update/qmUpdateInfo.ini", text + " ");
         },
         {}, Failure::BadSignature},
        {"a wrong SHA-256", [&] { service_.put("/update/libnewer.so", newerLib_ + "x"); }, {}, Failure::Checksum},
        {"a file without SHA-256",
         [&] {
             std::string text = description();
             text.replace(text.find("SHA256=" + Sha256Hex(missing_)), 71, "");
             publish(text);
         },
         {}, Failure::NoChecksum},
        {"a zip entry ../evil", [&] { serveZip(zipOf({{"../evil", "evil"}})); }, {}, Failure::Unpack},
        {"a symlink entry", [&] { serveZip(zipOf({{"Kinemark", "/etc/passwd", true}})); }, {}, Failure::Unpack},
        {"a zip bomb", [&] { serveZip(zipOf({{"Kinemark", "", false, false, uint64_t(64) << 20}})); }, {},
         Failure::Unpack},
        {"homeurl on another host",
         [&] {
             std::string text = description();
             text.replace(text.find(home()), home().size(), other.server.url("/"));
             publish(text);
         },
         {}, Failure::Refused},
        {"a name with a slash",
         [&] {
             std::string text = description();
             text.replace(text.find("UseFile="), 8, "UseFile=../../evil;");
             publish(text);
         },
         {}, Failure::Refused},
        {"a redirect to http",
         [&] { service_.put("/update/missing.dat", HttpReply::redirect(plain.url("/update/missing.dat"))); }, {},
         Failure::Download},
        {"a redirect to another host",
         [&] { service_.put("/update/missing.dat", HttpReply::redirect(other.server.url("/update/missing.dat"))); },
         {}, Failure::Download},
        {"a failure between two renames", [] {}, [](size_t i) { return i != 1; }, Failure::Install},
        {"a failure at the last rename", [] {}, [](size_t i) { return i != 2; }, Failure::Install},
    };
    const auto before = snapshot(QString::fromStdString(machine_->home));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine_ = std::make_unique<Machine>();
        const QString root = QString::fromStdString(machine_->home);
        SetUp();  // the service as published
        c.arrange();
        const Outcome o = run(settings(), c.failBeforeReplace);
        EXPECT_FALSE(o.installed);
        EXPECT_FALSE(o.error.empty());
        EXPECT_EQ(o.failure, c.failure) << o.error;
        EXPECT_TRUE(IsToldToUser(o.failure));
        EXPECT_EQ(snapshot(root), withWorkLock(before));  // nothing half-installed, nothing left behind
        EXPECT_FALSE(QFile::exists(root + "/evil"));
        EXPECT_FALSE(QFile::exists(root + "/app/evil"));
        EXPECT_FALSE(QFile::exists(root + "/work/evil"));
        EXPECT_EQ(other.server.requestCount(), 0u);
        EXPECT_EQ(plain.requestCount(), 0u);
    }
}

TEST_F(UpdateSessionTest, PlainHttpOnlyToLoopbackAndOnlyWhenAllowed)
{
    // The same service over plain http.
    LocalServer plain([this](const HttpRequest& r) {
        std::lock_guard<std::mutex> lock(service_.mutex);
        const auto it = service_.files.find(r.target);
        return it == service_.files.end() ? HttpReply::text("not found", 404) : it->second;
    });
    Settings s = settings();
    s.homeUrl = plain.url("/");
    std::string text = description();
    text.replace(text.find(home()), home().size(), plain.url("/"));
    publish(text);
    EXPECT_EQ(run(s).check, UpdateSession::Check::Failed);
    EXPECT_EQ(plain.requestCount(), 0u);
    s.allowLoopbackHttp = true;
    const Outcome o = run(s);
    EXPECT_TRUE(o.installed) << o.error;
    EXPECT_EQ(readAll(machine_->program), v2_);
}

TEST_F(UpdateSessionTest, WithoutAKeyNothingIsFetchedOrInstalled)
{
    service_.put("/update/qmUpdateInfo.ini.sig", HttpReply::text("", 404));
    Settings s = settings();
    s.publicKey.clear();
    const Outcome o = run(s);
    EXPECT_EQ(o.check, UpdateSession::Check::Failed);
    EXPECT_FALSE(o.installed);
    EXPECT_EQ(o.failure, Failure::NoKey);
    EXPECT_FALSE(IsToldToUser(o.failure));  // the product starts as it is; the log says why
    EXPECT_EQ(service_.server.requestCount(), 0u);
    EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
    // The settings file's PublicKey= is the key (the build's key, none in
    // tests, is only its default).
    IniFile ini;
    ini.parse("[Update]\nPublicKey=" + publicKey_ + "\n");
    EXPECT_EQ(Settings::fromIni(ini).publicKey, publicKey_);
    // A key that is not one refuses everything, and is told.
    s.publicKey = "not a key";
    const Outcome bad = run(s);
    EXPECT_EQ(bad.check, UpdateSession::Check::Failed);
    EXPECT_EQ(bad.failure, Failure::BadKey);
    EXPECT_TRUE(IsToldToUser(bad.failure));
    EXPECT_EQ(service_.server.requestCount(), 0u);
}

TEST_F(UpdateSessionTest, CancelInstallsNothing)
{
    UpdateSession session(settings(), "Kinemark", machine_->program);
    ASSERT_EQ(session.check(), UpdateSession::Check::Update);
    struct CancelAfterFirst : Observer {
        std::atomic<bool>* cancel;
        void overall(int done, int) override
        {
            if (done == 1)
                *cancel = true;
        }
    } obs;
    std::atomic<bool> cancel{false};
    obs.cancel = &cancel;
    EXPECT_FALSE(session.download(obs, Pacer(0), cancel));
    EXPECT_TRUE(session.cancelled());
    session.deleteDownloads();
    EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
    const std::vector<std::string> asked = service_.targets();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/update/missing.dat"), 0);
}

TEST_F(UpdateSessionTest, UnusableProductKeys)
{
    for (const char* key : {"", "../x", "a/b", ".hidden"}) {
        UpdateSession session(settings(), key, machine_->program);
        EXPECT_EQ(session.check(), UpdateSession::Check::Failed) << key;
    }
    EXPECT_EQ(service_.server.requestCount(), 0u);
}

TEST_F(UpdateSessionTest, ATrickleCannotHoldTheCheckOrADownload)
{
    // Two bytes a second: any of these would take many minutes to arrive.
    const struct {
        const char* what;
        std::string target;
        Failure failure;
    } cases[] = {
        {"the description", "/update/qmUpdateInfo.ini", Failure::Unreachable},
        {"its signature", "/update/qmUpdateInfo.ini.sig", Failure::Unreachable},
        {"a file", "/update/missing.dat", Failure::Download},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine_ = std::make_unique<Machine>();
        SetUp();
        {
            std::lock_guard<std::mutex> lock(service_.mutex);
            service_.files[c.target].pieceBytes = 2;
            service_.files[c.target].pauseMs = 1000;
        }
        // Only the deadline of what trickles is short: on a busy machine the
        // description alone may take longer than that to come from the server.
        Settings s = settings();
        if (c.failure == Failure::Unreachable) {
            s.descriptionDeadlineMs = 300;
        } else {
            s.fileDeadlineMs = 300;
            s.fileMinBytesPerSecond = 1 << 20;  // the file's 20,000 bytes add 19 ms
        }
        const Outcome o = run(s);
        EXPECT_FALSE(o.installed);
        EXPECT_EQ(o.failure, c.failure) << o.error;
        EXPECT_NE(o.error.find("no answer in time"), std::string::npos) << o.error;
        EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
    }

    // A file that takes longer than the fixed part of its deadline but keeps
    // to the minimum speed for its announced size arrives whole.
    machine_ = std::make_unique<Machine>();
    SetUp();
    {
        std::lock_guard<std::mutex> lock(service_.mutex);
        service_.files["/update/missing.dat"].pieceBytes = 1000;  // twenty pieces, 1.9 s at least
        service_.files["/update/missing.dat"].pauseMs = 100;
    }
    Settings s = settings();
    s.fileDeadlineMs = 1000;
    s.fileMinBytesPerSecond = 100;  // 1 s + 200 s for 20,000 bytes
    const Outcome o = run(s);
    EXPECT_TRUE(o.installed) << o.error;
    EXPECT_EQ(readAll(machine_->shared + "missing.dat"), missing_);
}

TEST_F(UpdateSessionTest, AFileThatHardlyMovesIsGivenUpWhateverSizeItAnnounces)
{
    // 512 MiB announced and two bytes a second sent: the deadline that the
    // size allows is hours away, and the gauge would stand still all that
    // time.  Less than 1 KiB in a second (in place of a minute) gives up.
    HttpReply trickle = HttpReply::text(missing_);
    trickle.announceLength = false;
    trickle.headers.push_back({"Content-Length", std::to_string(int64_t(512) << 20)});
    trickle.pieceBytes = 2;
    trickle.pauseMs = 1000;
    service_.put("/update/missing.dat", trickle);
    Settings s = settings();
    s.maxFileBytes = int64_t(512) << 20;
    ASSERT_EQ(s.fileStallBytes, 1024);
    ASSERT_EQ(s.fileStallSeconds, 60);
    ASSERT_EQ(s.fileDeadlineMs, 60'000);
    s.fileStallSeconds = 1;
    const Outcome o = run(s);
    EXPECT_FALSE(o.installed);
    EXPECT_EQ(o.failure, Failure::Download);
    EXPECT_EQ(o.subject, "missing.dat");
    EXPECT_NE(o.error.find("too slowly"), std::string::npos) << o.error;
    EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
}

TEST_F(UpdateSessionTest, ANameLookupThatNeverReturnsHoldsNeitherTheCheckNorAClose)
{
    // The service's name server never answers.
    const struct {
        const char* what;
        bool close;
        long deadlineMs;
        Failure failure;
    } cases[] = {
        {"the description's deadline", false, 300, Failure::Unreachable},
        {"a close", true, 3'600'000, Failure::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zib::test::UnansweredLookups lookups;
        Settings s = settings();
        s.homeUrl = std::string("https://") + zib::test::UnansweredLookups::kHost + "/";
        s.descriptionDeadlineMs = c.deadlineMs;
        s.connectTimeoutMs = 3'600'000;
        UpdateSession session(s, "Kinemark", machine_->program);
        std::atomic<bool> cancel{false};
        std::thread closer([&] {
            if (c.close) {
                EXPECT_TRUE(lookups.waitUntilHeld());
                cancel = true;
            }
        });
        EXPECT_EQ(session.check(&cancel), UpdateSession::Check::Failed);
        closer.join();
        EXPECT_EQ(session.failure(), c.failure) << session.error();
        EXPECT_EQ(lookups.returned(), 0);  // it ended while the lookup hung
        EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
    }
}

TEST_F(UpdateSessionTest, ASecondUpdaterStaysOutWhileTheFirstRuns)
{
    auto first = std::make_unique<UpdateSession>(settings(), "Kinemark", machine_->program);
    ASSERT_TRUE(first->recover()) << first->error();
    // The user, or a cleaner of the cache, removes the download folder (or
    // the whole working folder) under the running updater.
    for (const std::string& removed : {first->downloadFolder(), machine_->work}) {
        SCOPED_TRACE(removed);
        std::error_code ec;
        std::filesystem::remove_all(removed, ec);
        ASSERT_FALSE(ec) << ec.message();
        UpdateSession second(settings(), "Kinemark", machine_->program);
        EXPECT_EQ(second.check(), UpdateSession::Check::Failed);
        EXPECT_EQ(second.failure(), Failure::Busy) << second.error();
        EXPECT_EQ(service_.server.requestCount(), 0u);
        QDir().mkpath(QString::fromStdString(machine_->work));
    }
    // The first goes on, makes its folder again and updates.
    ASSERT_EQ(first->check(), UpdateSession::Check::Update) << first->error();
    Observer quiet;
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(first->download(quiet, Pacer(0), cancel)) << first->error();
    ASSERT_TRUE(first->install(quiet, Pacer(0))) << first->error();
    first->deleteDownloads();
    EXPECT_EQ(readAll(machine_->program), v2_);
    // Once it has ended the next one may run; the lock file stays.
    const std::string lock = first->lockFile();
    first.reset();
    UpdateSession next(settings(), "Kinemark", machine_->program);
    EXPECT_TRUE(next.recover()) << next.error();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(lock)).isFile());
    EXPECT_EQ(QFileInfo(QString::fromStdString(lock)).path().toStdString() + "/", machine_->locks);
}

TEST_F(UpdateSessionTest, NamesWithBlanksAndSignsAreInstalled)
{
    auto describe = [&](const std::string& names, const std::map<std::string, std::string>& files) {
        std::string text = "[COMMON]\r\nhomeurl=" + home() + "\r\n[Kinemark FILE]\r\nUseFile=" + names + "\r\n";
        for (const auto& [name, bytes] : files)
            text += "[" + name + "]\r\nVERSION=1.0.0.1\r\nSHA256=" + Sha256Hex(bytes) + "\r\n";
        publish(text);
    };
    // The service finds "libstdc++.so.6" as it is and "My Effects.dat" with
    // its blank encoded, as any web server does.
    service_.put("/update/libstdc++.so.6", "plus");
    service_.put("/update/My%20Effects.dat", "blank");
    describe("libstdc++.so.6; My Effects.dat ", {{"libstdc++.so.6", "plus"}, {"My Effects.dat", "blank"}});
    const Outcome o = run(settings());
    ASSERT_TRUE(o.installed) << o.error;
    EXPECT_EQ(readAll(machine_->shared + "libstdc++.so.6"), "plus");
    EXPECT_EQ(readAll(machine_->shared + "My Effects.dat"), "blank");

    // A name that could leave the folder, hide or read as an option refuses
    // the whole description before any file is fetched.
    for (const char* bad : {"../evil", "..", "sub/evil", "..\\evil", "/tmp/evil", "-rf", ".profile"}) {
        SCOPED_TRACE(bad);
        machine_ = std::make_unique<Machine>();
        const auto before = snapshot(QString::fromStdString(machine_->home));
        const size_t asked = service_.server.requestCount();
        describe(std::string("libstdc++.so.6;") + bad, {{"libstdc++.so.6", "plus"}, {bad, "evil"}});
        const Outcome refused = run(settings());
        EXPECT_EQ(refused.check, UpdateSession::Check::Failed);
        EXPECT_EQ(refused.failure, Failure::Refused);
        EXPECT_EQ(service_.server.requestCount(), asked + 2);  // the description and its signature
        EXPECT_EQ(snapshot(QString::fromStdString(machine_->home)), withWorkLock(before));
    }
}

TEST_F(UpdateSessionTest, WhatAKilledRunLeftIsPutRightAtTheNextStart)
{
    auto write = [](const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; };
    const std::string folder = machine_->work + "Kinemark/";
    QDir().mkpath(QString::fromStdString(folder));
    // Downloads under their scratch names: a partial one, an unpacking cut
    // short; the description and a temporary of it; and another product's
    // description, which stays.
    write(folder + ".missing.dat.Ab3dEf6hIj9k.part", "part");
    write(folder + ".Kinemark.Ab3dEf6hIj9k.unpack", "unpacked in part");
    write(machine_->work + "Kinemark.qmUpdateInfo.ini", "old");
    write(machine_->work + ".Kinemark.qmUpdateInfo.ini.Ab3dEf6hIj9k.tmp", "old");
    write(machine_->work + "Grabbet.qmUpdateInfo.ini", "other");
    // And an installation killed after its second target was replaced.
    UpdateSession first(settings(), "Kinemark", machine_->program);
    write(machine_->home + "/new-program", v2_);
    write(machine_->home + "/new-lib", newerLib_);
    write(machine_->home + "/new-data", missing_);
    const std::vector<InstallItem> items = {{machine_->home + "/new-program", machine_->program},
                                            {machine_->home + "/new-lib", machine_->shared + "libnewer.so"},
                                            {machine_->home + "/new-data", machine_->shared + "missing.dat"}};
    // Steps: noted, three staged, noted, backup and rename twice.
    ASSERT_EQ(test::installKilledAfter(items, first.journalFile(), 9), test::Interrupted::AtThatStep);
    EXPECT_EQ(readAll(machine_->program), v2_);
    const QStringList hidden = QDir(QString::fromStdString(machine_->shared)).entryList(QDir::Hidden | QDir::Files);
    EXPECT_EQ(hidden.filter(QRegularExpression("^\\.")).size(), 2) << hidden.join(' ').toStdString();

    // The next start puts it all right before it asks the service anything.
    UpdateSession session(settings(), "Kinemark", machine_->program);
    ASSERT_TRUE(session.recover());
    EXPECT_EQ(session.recovery(), Installer::Recovery::RolledBack);
    EXPECT_EQ(service_.server.requestCount(), 0u);
    EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
    EXPECT_EQ(readAll(machine_->shared + "libnewer.so"), readAll(ZIB_FAKE_PRODUCT_V1));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(machine_->shared + "missing.dat")));
    EXPECT_EQ(QDir(QString::fromStdString(machine_->shared)).entryList(QDir::Hidden | QDir::Files),
              (QStringList{"equal.so", "libnewer.so"}));
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Hidden | QDir::Files), QStringList{});
    EXPECT_EQ(QDir(QString::fromStdString(machine_->work)).entryList(QDir::Hidden | QDir::Files),
              (QStringList{"Grabbet.qmUpdateInfo.ini", "Kinemark.lock"}));

    // While it works, a second updater of the same product is turned away
    // and touches nothing (the log says why; the first starts the product).
    UpdateSession second(settings(), "Kinemark", machine_->program);
    EXPECT_EQ(second.check(), UpdateSession::Check::Failed);
    EXPECT_EQ(second.failure(), Failure::Busy);
    EXPECT_FALSE(IsToldToUser(second.failure()));
    EXPECT_EQ(service_.server.requestCount(), 0u);

    // The update then runs as usual.
    EXPECT_EQ(session.check(), UpdateSession::Check::Update) << session.error();
}

// Every file under a folder, with the SHA-256 of its bytes, and every folder.
std::map<std::string, std::string> everythingIn(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            out[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            out[name] = Sha256Hex(readAll(e.path().string()));
        else
            out[name] = "<folder>";
    }
    return out;
}

// A folder of the user's files, among them some with the names that the
// updater gives its downloads and unpacked files (but the download
// folder's own, in the working folder).
void putTheUsersFiles(const std::string& folder, bool working)
{
    QDir().mkpath(QString::fromStdString(folder + "/letters"));
    std::ofstream(folder + "/notes.txt") << "the user's notes";
    std::ofstream(folder + "/letters/to the bank.txt") << "a letter";
    for (const char* name : {"Kinemark.zip", "libnewer.so", "missing.dat", ".missing.dat.part", ".Kinemark.unpack",
                             "Kinemark.qmUpdateInfo.ini.bak", "Kinemark.install.old"})
        std::ofstream(folder + "/" + name) << "the user's own " << name;
    if (!working)
        std::ofstream(folder + "/Kinemark") << "the user's own Kinemark";
}

TEST_F(UpdateSessionTest, TheCleanUpLeavesTheUsersFilesWhereverTheFoldersLead)
{
    // The user's files lie in the download folder (a real one), or in a
    // folder that a link of the user's in place of the download folder or
    // of the working folder leads to, on this disk or on another one.
    std::unique_ptr<QTemporaryDir> otherDisk;
    struct stat here {}, there {};
    if (::stat("/dev/shm", &there) == 0 && ::stat(machine_->home.c_str(), &here) == 0 && here.st_dev != there.st_dev) {
        otherDisk = std::make_unique<QTemporaryDir>("/dev/shm/tidewell-test-XXXXXX");
        if (!otherDisk->isValid())
            otherDisk.reset();
    }
    enum class Place { DownloadFolder, LinkedDownloadFolder, LinkedWorkFolder };
    const struct {
        const char* what;
        Place place;
        bool onAnotherDisk;
    } cases[] = {
        {"the download folder itself", Place::DownloadFolder, false},
        {"a link in place of the download folder", Place::LinkedDownloadFolder, false},
        {"a link in place of the download folder, into another disk", Place::LinkedDownloadFolder, true},
        {"a link in place of the working folder", Place::LinkedWorkFolder, false},
        {"a link in place of the working folder, into another disk", Place::LinkedWorkFolder, true},
    };
    for (const auto& c : cases) {
        for (const bool reachable : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (reachable ? ", the service reachable" : ", the service out of reach"));
            if (c.onAnotherDisk && !otherDisk) {
                std::cout << "[   NOTE   ] no other disk here: " << c.what << "\n";
                continue;
            }
            machine_ = std::make_unique<Machine>();
            SetUp();
            const std::string base = c.onAnotherDisk ? otherDisk->path().toStdString() + "/" +
                                                           std::to_string(&c - cases) + std::to_string(reachable)
                                                     : machine_->home;
            const std::string documents = base + "/Documents";
            putTheUsersFiles(documents, c.place == Place::LinkedWorkFolder);
            Settings s = settings();
            switch (c.place) {
            case Place::DownloadFolder:
                ASSERT_EQ(::rename(documents.c_str(), (machine_->work + "Kinemark").c_str()), 0);
                break;
            case Place::LinkedDownloadFolder:
                ASSERT_EQ(::symlink(documents.c_str(), (machine_->work + "Kinemark").c_str()), 0);
                break;
            case Place::LinkedWorkFolder:
                s.workDir = machine_->home + "/cache/tidewell/";
                QDir().mkpath(QString::fromStdString(machine_->home + "/cache"));
                ASSERT_EQ(::symlink(documents.c_str(), (machine_->home + "/cache/tidewell").c_str()), 0);
                break;
            }
            const std::string users = c.place == Place::DownloadFolder ? machine_->work + "Kinemark" : documents;
            const auto before = everythingIn(users);
            if (!reachable)
                s.homeUrl = "https://127.0.0.1:1/";
            const Outcome o = run(s);
            if (reachable) {
                EXPECT_TRUE(o.installed) << o.error;
                EXPECT_EQ(readAll(machine_->program), v2_);
            } else {
                EXPECT_EQ(o.failure, Failure::Unreachable) << o.error;
            }
            auto after = everythingIn(users);
            // Beside the journal's lock, when the working folder is there.
            after.erase("Kinemark.lock");
            if (c.place == Place::LinkedWorkFolder)
                after.erase("Kinemark");  // the download folder, empty
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(UpdateSessionTest, ManyFilesHeldOpenUntilTheirInstallationStayWithinTheOpenFilesLimit)
{
    // Each download stays open until it is installed: 400 files where the
    // process may open only 100 more than it holds.
    constexpr int kFiles = 400;
    std::string names, sections;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "part" + std::to_string(i) + ".dat";
        service_.put("/update/" + name, "bytes of " + name);
        names += name + ";";
        sections += "[" + name + "]\r\nVERSION=1.0.0.1\r\nSHA256=" + Sha256Hex("bytes of " + name) + "\r\n";
    }
    publish("[COMMON]\r\nhomeurl=" + home() + "\r\n[Kinemark FILE]\r\nUseFile=" + names + "\r\n" + sections);
    size_t open = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open;
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < rlim_t(open + kFiles + 300)) {
        std::cout << "[   NOTE   ] the open files limit is too low here for this test\n";
        return;
    }
    struct rlimit low = before;
    low.rlim_cur = rlim_t(open + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const Outcome o = run(settings());
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(o.installed) << o.error;
    EXPECT_EQ(readAll(machine_->shared + "part399.dat"), "bytes of part399.dat");
}

// The steps of the work, for the table below.
const char* stepName(UpdateSession::Step step)
{
    switch (step) {
    case UpdateSession::Step::Downloaded: return "after the download";
    case UpdateSession::Step::Checked: return "between the checksum and the unpacking";
    case UpdateSession::Step::Staged: return "during the staging";
    }
    return "";
}

TEST_F(UpdateSessionTest, FoldersSwappedDuringTheWorkChangeNothingOfWhatIsInstalled)
{
    // Another user who may rename what lies in a folder on the way to the
    // working folder (its group's, say) moves the user's folder away and
    // puts one of theirs in its place, with their own program under every
    // name that the updater gives or reads there, at each step of the work.
    const std::string evil = "#!/bin/sh\necho theirs\n";
    const std::string evilZip = [&] {
        const std::string path = machine_->home + "/evil.zip";
        EXPECT_TRUE(test::makeZip(path, {{"Kinemark", evil}}));
        const std::string bytes = readAll(path);
        QFile::remove(QString::fromStdString(path));
        return bytes;
    }();
    const std::vector<std::string> onTheWay = {"cache", "cache/lbvideo", "cache/lbvideo/tmp",
                                               "cache/lbvideo/tmp/tidewell", "cache/lbvideo/tmp/tidewell/Kinemark"};
    const std::string work = "cache/lbvideo/tmp/tidewell";
    for (const UpdateSession::Step when :
         {UpdateSession::Step::Downloaded, UpdateSession::Step::Checked, UpdateSession::Step::Staged}) {
        for (const std::string& swapped : onTheWay) {
            SCOPED_TRACE(std::string(stepName(when)) + ": " + swapped);
            machine_ = std::make_unique<Machine>();
            SetUp();
            const std::string home = machine_->home + "/";
            QDir().mkpath(QString::fromStdString(home + work));
            Settings s = settings();
            s.workDir = home + work + "/";
            // Their folder: the rest of the way, and their files in the
            // download folder's and the working folder's places.
            const std::string theirs = home + "theirs";
            const std::string theirWork = theirs + work.substr(swapped.size() > work.size() ? work.size() : swapped.size());
            const std::string theirDownloads = swapped.size() > work.size() ? theirs : theirWork + "/Kinemark";
            QDir().mkpath(QString::fromStdString(theirDownloads));
            for (const char* name : {"Kinemark", "libnewer.so", "missing.dat"})
                std::ofstream(theirDownloads + "/" + name) << evil;
            std::ofstream(theirDownloads + "/Kinemark.zip") << evilZip;
            if (theirDownloads != theirs)
                std::ofstream(theirWork + "/Kinemark.install") << evil;
            if (::geteuid() == 0) {
                std::error_code ec;
                for (const auto& e : std::filesystem::recursive_directory_iterator(theirs))
                    ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
            }
            const auto theirsBefore = everythingIn(theirs);

            UpdateSession session(s, "Kinemark", machine_->program);
            bool swappedNow = false;
            session.afterStep = [&](UpdateSession::Step step, size_t i) {
                if (step != when || i != 0 || swappedNow)
                    return;
                swappedNow = true;
                const std::string at = home + swapped;
                ASSERT_EQ(::rename(at.c_str(), (at + ".moved").c_str()), 0);
                ASSERT_EQ(::rename(theirs.c_str(), at.c_str()), 0);
            };
            ASSERT_EQ(session.check(), UpdateSession::Check::Update) << session.error();
            Observer quiet;
            std::atomic<bool> cancel{false};
            const bool installed = session.download(quiet, Pacer(0), cancel) && session.install(quiet, Pacer(0));
            session.deleteDownloads();
            EXPECT_TRUE(swappedNow);
            // What the service signed is installed, or nothing and the user
            // is told; never theirs, and nothing of theirs is touched.
            EXPECT_NE(readAll(machine_->program), evil);
            EXPECT_NE(readAll(machine_->shared + "libnewer.so"), evil);
            EXPECT_NE(readAll(machine_->shared + "missing.dat"), evil);
            if (installed) {
                EXPECT_EQ(readAll(machine_->program), v2_);
                EXPECT_EQ(readAll(machine_->shared + "libnewer.so"), newerLib_);
                EXPECT_EQ(readAll(machine_->shared + "missing.dat"), missing_);
            } else {
                EXPECT_TRUE(IsToldToUser(session.failure())) << session.error();
                EXPECT_EQ(readAll(machine_->program), readAll(ZIB_FAKE_PRODUCT_V1));
            }
            // The folders were held: it goes on as if nothing happened.
            EXPECT_TRUE(installed) << session.error();
            EXPECT_EQ(everythingIn(home + swapped), theirsBefore);
        }
    }
}

// Runs f in a child process as another user than root (uid and gid 65534)
// when the tests run as root, else as this user: what f returns, or
// "<failed>".
std::string asAnotherUser(const std::function<std::string()>& f)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return "<failed>";
    const pid_t pid = zib::test::forkAlone();
    if (pid == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(1);
        const std::string r = f();
        const bool written = ::write(out[1], r.data(), r.size()) == ssize_t(r.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string r;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        r.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<failed>";
    return r;
}

TEST_F(UpdateSessionTest, AsAUserOtherThanRootTheBoxesAdviseWhatThatUserCanDo)
{
    // A folder of the user's (65534 when the tests run as root).
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    }
    auto reasonOf = [&](const Settings& s, const std::function<void()>& arrange) {
        return asAnotherUser([&] {
            arrange();
            UpdateSession session(s, "Kinemark", machine_->program);
            if (session.recover())
                return std::string("<recovered>");
            return session.failureFolder()     ? FolderReasonText(session.failureFolder())
                   : session.failureObstacle() ? ObstacleText(session.failureObstacle())
                                               : ReasonText(session.failure(), session.failureSubject());
        });
    };
    Settings s = settings();
    s.workDir = home + "/work/";
    s.lockDir = home + "/locks/";
    s.systemDir = home + "/shared/";

    // A SharedDir= of root's, the root folder itself among them.
    for (const char* shared : {"/", "/usr/lib"}) {
        SCOPED_TRACE(shared);
        Settings root = s;
        root.systemDir = shared;
        EXPECT_EQ(reasonOf(root, [] {}), std::string(shared == std::string("/") ? "/" : shared) +
                                             " 폴더는 관리자(root)의 것이어서 쓰지 않습니다. 자신의 폴더를 쓰도록 "
                                             "설정한 뒤 다시 실행하여 주십시오.");
    }
    // The user's own lock file, which the user cannot read.
    EXPECT_EQ(reasonOf(s,
                       [&] {
                           ::mkdir(s.lockDir.c_str(), 0700);
                           const std::string lock = s.lockDir + "tidewell-Kinemark.lock";
                           std::ofstream(lock) << "";
                           ::chmod(lock.c_str(), 0);
                       }),
              s.lockDir + "tidewell-Kinemark.lock 자리에 읽거나 쓸 수 없는 파일이 있어서 업데이트의 잠금 파일로 쓸 수 "
                          "없습니다. 그것을 옮기거나 지운 뒤 다시 실행하면 됩니다.");
}

TEST(UpdateFailureReasons, KoreanForPeople)
{
    // Every reason is a Korean sentence; only the file's own name is not.
    for (int f = int(Failure::Cancelled); f <= int(Failure::Install); ++f) {
        SCOPED_TRACE(f);
        const std::string text = ReasonText(Failure(f), "a.dll");
        ASSERT_FALSE(text.empty());
        std::string rest = text;
        if (const size_t at = rest.find("a.dll"); at != std::string::npos)
            rest.erase(at, 5);
        EXPECT_EQ(rest.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 4), "다.") << text;  // ends as the program's other messages do
    }
    EXPECT_EQ(ReasonText(Failure::Download, "LBAppsLauncher"), "LBAppsLauncher 파일을 받지 못했습니다.");
    EXPECT_EQ(ReasonText(Failure::Checksum, "a.dll"), "받은 a.dll 파일이 업데이트 정보와 다릅니다.");
}

TEST(UpdateOverallBar, IntegerArithmetic)
{
    // 185 / n × done in floating point stops one pixel short for 11, 22 and
    // 23 files; the bar fills exactly.
    for (int total : {7, 11, 22, 23}) {
        SCOPED_TRACE(total);
        int last = 0;
        for (int done = 1; done <= total; ++done) {
            const int w = OverallBarWidth(185, done, total);
            EXPECT_EQ(w, 185 * done / total);
            EXPECT_GE(w, last);
            last = w;
        }
        EXPECT_EQ(last, 185);
    }
    EXPECT_EQ(std::trunc(185.0 / 11 * 11), 184.0);
    const int seven[] = {26, 52, 79, 105, 132, 158, 185};
    for (int done = 1; done <= 7; ++done)
        EXPECT_EQ(OverallBarWidth(185, done, 7), seven[done - 1]);
    EXPECT_EQ(OverallBarWidth(185, 0, 7), 0);
    EXPECT_EQ(OverallBarWidth(185, 3, 0), 0);
}

}  // namespace
}  // namespace zib::updater
