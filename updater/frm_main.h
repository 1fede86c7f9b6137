// FrmMain: the updater's one borderless window.  Started with a product's
// key (and up to two arguments for the product), it finds the product's
// program, refuses to work while the product runs, fetches and checks the
// update description, lists the files to update, downloads and installs
// them with progress, closes and restarts the maker's launcher when it is
// among them, starts the product and closes.
//
// The steps are driven by queued calls (check, run the update once, start
// the product, close); the long ones run on a worker thread and report
// their progress back to the window.  The window never goes while a step
// still runs: a close ends a fetch or a download at once (an installation
// runs to its end), and the product then starts with the files it has.
//
// A service that cannot be reached, a missing key and another updater at
// work on the product are only written to the log (stderr); a refused
// description, a failed download or installation, and a folder of the
// user's that is not fit to use (named, with the reason and what to do) are
// also told in a message box.
#pragma once

#include "controls/image_button.h"
#include "updater/core/update_session.h"
#include "updater/image_scroll_bar.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace zib {

// The bar gauge of the current download: cyan on black, no border, no text.
class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr) : QWidget(parent) {}
    void setRange(qint64 maximum);
    void setProgress(qint64 progress);
    qint64 maximum() const { return maximum_; }
    qint64 progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 maximum_ = 100;
    qint64 progress_ = 0;
};

class FrmMain : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The command line's arguments after the program's name: the
        // product key, then up to two arguments for the product.
        QStringList arguments;
        updater::Settings settings = updater::Settings::load();
        // The visible pauses (0 in tests).
        double pace = 1.0;
        // How long to wait for the launcher to end after asking it to.
        int launcherWaitMs = 5000;
    };
    explicit FrmMain(Options options, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Message boxes go through this (tests answer them).
    using MessageHandler = std::function<void(QMessageBox::Icon, const QString& text)>;
    void setMessageHandler(MessageHandler handler) { messages_ = std::move(handler); }

    // The steps, as the queued calls run them.
    void CheckForUpdates();
    void RunUpdate();
    void StartProduct();
    void CloseUpdater();
    // Queues the start of the product, then the close.
    void PostStartAndClose();

    void SetCancelEnabled(bool enabled);
    void FillTree();
    void SelectTreeNode(const QString& text);
    void ShowDescription(const QString& text);
    void ShowCount(const QString& text);

    // What the window holds, for tests.
    const QString& productKey() const { return productKey_; }
    const QString& productProgram() const { return productProgram_; }
    QStringList extraArguments() const;
    int overallDone() const { return done_; }
    int overallTotal() const { return total_; }
    int overallWidth() const;
    bool launcherWasRunning() const { return launcherWasRunning_; }
    bool stepRunning() const { return worker_.joinable(); }
    updater::UpdateSession* session() const { return session_.get(); }

signals:
    // The window has closed and done its last work (launcher, downloads).
    void finished();

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Reporter;
    void buildControls();
    void runStep(std::function<void()> work, std::function<void()> done);
    void stepEnded();
    void checked(updater::UpdateSession::Check result);
    void updated(bool ok);
    void closeLauncher();
    void restartLauncher();
    // The session's failure goes to the log, and to the user in a message
    // box when it is one to tell and mayTell.
    void failed(bool mayTell);
    void logRecovery();
    // A line on the program's log (stderr).
    void writeLog(const QString& line) const;
    void message(QMessageBox::Icon icon, const QString& text);
    void paintOverall();
    void finish();

    Options options_;
    MessageHandler messages_;
    QString productKey_;
    QString productProgram_;
    QString argument2_, argument3_;
    std::unique_ptr<updater::UpdateSession> session_;
    bool mayRunUpdate_ = true;
    bool checkPosted_ = false;
    std::atomic<bool> cancel_{false};
    bool closeRequested_ = false;
    bool finished_ = false;
    int total_ = 0;
    int done_ = 0;
    bool launcherWasRunning_ = false;
    std::thread worker_;
    std::function<void()> workerDone_;

    QLabel* imgBack_;
    QWidget* imgMove_;
    ImageButton* imgMinimize_;
    QLabel* lblInfo_;
    QTreeWidget* tvUpdateList_;
    ImageScrollBar* imgVertScrollBar_;
    QPlainTextEdit* memoDescription_;
    ImageButton* btnMomoUp_;
    ImageButton* btnMomoDown_;
    Gauge* gauge_;
    QLabel* pbxProgress_;
    QLabel* lblUpdateInfo_;
    QLabel* lblTimeInfo_;
    QLabel* pnlRightAD_;
    ImageButton* btnCancel_;
    ImageButton* btnQuit_;
    QPoint dragFrom_;
    bool dragging_ = false;
};

}  // namespace zib
