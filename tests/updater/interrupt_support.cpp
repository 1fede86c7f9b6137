/*
 * Runs an installation in a forked child that counts its afterStep calls and, at the step asked
 * for, either exits at once with code 3 or tells the parent through one pipe and waits for a byte
 * on another before going on. installKilledAfter reads the outcome from the child's exit status: 3
 * means it stopped at that step, 0 means it ran to its end first, anything else is a failure.
 * PausedInstallation keeps the child's pid and the write end of the downward pipe. resume sends
 * one byte and reaps the child, and the destructor kills and reaps a child that was never resumed.
 */
#include "tests/updater/interrupt_support.h"

#include "tests/common/fork_alone.h"
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zib::updater::test {

Interrupted installKilledAfter(const std::vector<InstallItem>& items, const std::string& journal, int step)
{
    // kKilled differs from the 1 used for a failed stage or commit, so the parent can tell a
    // deliberate stop from a real failure.
    constexpr int kKilled = 3, kDone = 0;
    const pid_t pid = zib::test::forkAlone();
    if (pid < 0)
        return Interrupted::Failed;
    if (pid == 0) {
        // As if killed: _exit runs no destructor and no clean-up.
        Installer installer(items, journal);
        int steps = 0;
        // The count starts at 1 on the first disk change, so step 1 stops the child right after
        // the journal is first written.
        installer.afterStep = [&] {
            if (++steps == step)
                ::_exit(kKilled);
        };
        for (size_t i = 0; i < installer.size(); ++i)
            if (!installer.stage(i))
                ::_exit(1);
        ::_exit(installer.commit() ? kDone : 1);
    }
    int status = 0;
    // A child ended by a signal is not WIFEXITED and counts as Failed.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return Interrupted::Failed;
    switch (WEXITSTATUS(status)) {
    case kKilled: return Interrupted::AtThatStep;
    case kDone: return Interrupted::NotReached;
    default: return Interrupted::Failed;
    }
}

PausedInstallation::PausedInstallation(const std::vector<InstallItem>& items, const std::string& journal, int step)
{
    int up[2], down[2];
    // O_CLOEXEC keeps the pipe ends from passing into any program a process later runs.
    if (::pipe2(up, O_CLOEXEC) != 0)
        return;
    if (::pipe2(down, O_CLOEXEC) != 0) {
        ::close(up[0]);
        ::close(up[1]);
        return;
    }
    const pid_t pid = zib::test::forkAlone();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        Installer installer(items, journal);
        int steps = 0;
        installer.afterStep = [&] {
            if (++steps != step)
                return;
            char c = 'p';
            char go = 0;
            // If the parent has gone, read returns 0 and the child exits with 3 instead of going
            // on unsupervised.
            if (::write(up[1], &c, 1) != 1 || ::read(down[0], &go, 1) != 1)
                ::_exit(3);
        };
        for (size_t i = 0; i < installer.size(); ++i)
            if (!installer.stage(i))
                ::_exit(1);
        ::_exit(installer.commit() ? 0 : 1);
    }
    ::close(up[1]);
    ::close(down[0]);
    toChild_ = down[1];
    if (pid < 0) {
        ::close(up[0]);
        return;
    }
    pid_ = pid;
    char c = 0;
    // If the child finishes before the step, it exits and its write end closes, so read returns 0
    // and paused_ stays false.
    paused_ = ::read(up[0], &c, 1) == 1;
    ::close(up[0]);
}

bool PausedInstallation::resume()
{
    if (pid_ < 0)
        return false;
    const char go = 'g';
    const bool told = ::write(toChild_, &go, 1) == 1;
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

PausedInstallation::~PausedInstallation()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (toChild_ >= 0)
        ::close(toChild_);
}

}  // namespace zib::updater::test
