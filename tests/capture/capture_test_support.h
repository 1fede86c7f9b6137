// What the capture program's widget tests share: a launcher that records what
// it was asked, a fixed screen size, and a main window on a fake session in
// a folder of its own.
#pragma once

#include "capture/capture_message.h"
#include "capture/control_form.h"
#include "capture/launcher.h"
#include "capture/placement.h"
#include "capture/session/session_fake.h"
#include "tests/common/event_wait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace zib::capture::test {

// A click on the middle of a control, as a user makes it.
inline void clickOn(QWidget* w, QPoint at = {})
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// Chooses a menu command as a user does: a click on the button that pops
// the menu up, then on the command's entry.  False when the menu did not
// come up.
inline bool chooseCommand(QWidget* button, QMenu* menu, QAction* command)
{
    clickOn(button);
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, zib::test::kEventTimeoutMs))
        return false;
    clickOn(menu, menu->actionGeometry(command).center());
    return true;
}

// Shows a dialog, lets the test act on it, and ends it with a click on its
// OK or Cancel button; answers the dialog's result.
template <class Act>
int answerDialog(QDialog& d, Act act, const char* button)
{
    d.show();
    act();
    if (auto* b = d.findChild<QAbstractButton*>(button))
        clickOn(b);
    return d.result();
}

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
    // The window as it starts; what it says at start (shown once its event
    // loop runs) has been said when this returns.
    ControlForm& make(std::unique_ptr<FakeCaptureSession> session = std::make_unique<FakeCaptureSession>())
    {
        fake = session.get();
        return started(std::move(session));
    }
    ControlForm& started(std::unique_ptr<CaptureSession> session)
    {
        form = std::make_unique<ControlForm>(std::move(session), std::make_unique<FakeLauncher>(&log), paths);
        zib::test::deliverPostedEvents();
        return *form;
    }
    // Where the window keeps the records of its strip.
    std::string recordFolder() const { return paths.programFolder + "Strip"; }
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
