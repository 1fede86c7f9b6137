// EndSignals: the signals by which the desktop or a terminal asks the
// program to end (SIGTERM at a log-out, SIGHUP, SIGINT), delivered as a Qt
// signal on the user-interface thread, so that the program can end properly
// (its recording finished, its files kept, its settings written).  The
// signal handler only writes the signal's number into a pipe; a socket
// notifier reads it in the event loop.
//
// hold() at the very start of the program keeps the signals waiting until
// the handlers are in place, so that none ends the program at once.  A
// signal the program was started ignoring (SIGHUP under nohup) stays
// ignored.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace zib::capture {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the signals for this thread and the threads it starts from now
    // on; a signal that comes meanwhile waits.
    static void hold();

    // Installs the handlers for the signals that are not ignored, then lets
    // the signals through (a held one arrives now and is read once the event
    // loop runs, or is dropped when ignored); one object at a time.  The
    // handlers in place before come back when it is destroyed.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool installed() const { return installed_; }

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace zib::capture
