// What the capture program's widget tests share: a launcher that records what
// it was asked, a fixed screen size, and a main window on a fake session in
// a folder of its own.
#pragma once

#include "capture/capture_message.h"
#include "capture/control_form.h"
#include "capture/launcher.h"
#include "capture/placement.h"
#include "capture/session_fake.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace zib::capture::test {

struct LaunchLog {
    std::vector<std::string> opened, edited;
    struct Mail {
        std::string subject, attachment;
        bool attachmentExisted;
    };
    std::vector<Mail> mails;
    bool mailOk = true;
};

class FakeLauncher : public Launcher {
public:
    explicit FakeLauncher(LaunchLog* log) : log_(log) {}
    bool open(const std::string& path) override
    {
        log_->opened.push_back(path);
        return true;
    }
    bool edit(const std::string& path) override
    {
        log_->edited.push_back(path);
        return true;
    }
    void mail(const std::string& subject, const std::string& attachment, std::function<void(bool)> done) override
    {
        log_->mails.push_back({subject, attachment, QFile::exists(QString::fromStdString(attachment))});
        if (done)
            done(log_->mailOk);
    }

private:
    LaunchLog* log_;
};

struct ScreenSize {
    explicit ScreenSize(QSize s) { previous = setScreenSizeProvider([s] { return s; }); }
    ~ScreenSize() { setScreenSizeProvider(previous); }
    std::function<QSize()> previous;
};

// A main window on a fake session; the settings file and the folders lie in
// a temporary folder.
class CaptureFixture {
public:
    CaptureFixture() : screen_({1024, 768})
    {
        paths.programFolder = dir.path().toStdString() + "/qmCapture/";
        paths.settingsPath = dir.path().toStdString() + "/QMINI.INI";
    }
    // Writes the settings file before the window is made.
    void writeSettings(const std::string& text)
    {
        QFile f(QString::fromStdString(paths.settingsPath));
        f.open(QIODevice::WriteOnly);
        f.write(text.data(), qint64(text.size()));
    }
    ControlForm& make(std::unique_ptr<FakeCaptureSession> session = std::make_unique<FakeCaptureSession>())
    {
        fake = session.get();
        form = std::make_unique<ControlForm>(std::move(session), std::make_unique<FakeLauncher>(&log), paths);
        return *form;
    }
    std::string settingsText() const
    {
        QFile f(QString::fromStdString(paths.settingsPath));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }

    QTemporaryDir dir;
    ControlFormPaths paths;
    LaunchLog log;
    FakeCaptureSession* fake = nullptr;
    std::unique_ptr<ControlForm> form;

private:
    ScreenSize screen_;
};

}  // namespace zib::capture::test
