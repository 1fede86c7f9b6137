// EndSignals: the signals by which the desktop or a terminal asks the
// program to end (SIGTERM at a log-out, SIGHUP, SIGINT), delivered as a Qt
// signal on the user-interface thread, so that the program can end as its
// close button ends it.  The signal handler only writes the signal's number
// into a pipe; a socket notifier reads it in the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace zib::capture {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time.  The handlers in place
    // before come back when it is destroyed.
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
