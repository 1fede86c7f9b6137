#include "tests/updater/interrupt_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace zib::updater::test {

Interrupted installKilledAfter(const std::vector<InstallItem>& items, const std::string& journal, int step)
{
    constexpr int kKilled = 3, kDone = 0;
    const pid_t pid = ::fork();
    if (pid < 0)
        return Interrupted::Failed;
    if (pid == 0) {
        // As if killed: _exit runs no destructor and no clean-up.
        Installer installer(items, journal);
        int steps = 0;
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
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return Interrupted::Failed;
    switch (WEXITSTATUS(status)) {
    case kKilled: return Interrupted::AtThatStep;
    case kDone: return Interrupted::NotReached;
    default: return Interrupted::Failed;
    }
}

}  // namespace zib::updater::test
