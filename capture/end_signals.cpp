#include "capture/end_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace zib::capture {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

int pipeFds[2] = {-1, -1};
struct sigaction previous[kSignals.size()];
bool handled[kSignals.size()];

void onSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // A full pipe already holds a wish to end.
    [[maybe_unused]] const ssize_t w = ::write(pipeFds[1], &b, 1);
    errno = saved;
}

sigset_t endSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        sigaddset(&set, sig);
    return set;
}

}  // namespace

void EndSignals::hold()
{
    const sigset_t set = endSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignals.size(); ++i) {
            // Whoever started the program ignoring a signal meant it to be
            // ignored (nohup, a shell's background job).
            handled[i] = ::sigaction(kSignals[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN &&
                         ::sigaction(kSignals[i], &sa, nullptr) == 0;
        }
        installed_ = true;
    }
    // Held signals come now: to the handlers, or (when they could not be
    // installed) with their usual effect.
    const sigset_t set = endSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndSignals::~EndSignals()
{
    if (!installed_)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (handled[i])
            ::sigaction(kSignals[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void EndSignals::readPipe()
{
    unsigned char b;
    while (::read(pipeFds[0], &b, 1) == 1)
        emit received(int(b));
}

}  // namespace zib::capture
