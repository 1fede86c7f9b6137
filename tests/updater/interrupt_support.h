// An installation killed half-way, for the updater's tests: it runs in a
// child process that ends at once, without any clean-up, after a given step.
#pragma once

#include "updater/core/install.h"

#include <string>
#include <vector>

namespace zib::updater::test {

enum class Interrupted {
    AtThatStep,  // the child ended after the step asked for
    NotReached,  // the installation ran to its end first
    Failed,      // the installation failed or the child could not run
};

// Stages and commits the items with the journal; the child ends after the
// step-th change to the disk (from 1).
Interrupted installKilledAfter(const std::vector<InstallItem>& items, const std::string& journal, int step);

// An installation that a child process runs up to the step-th change to
// the disk and holds there, alive, until it is told to go on or is killed.
class PausedInstallation {
public:
    PausedInstallation(const std::vector<InstallItem>& items, const std::string& journal, int step);
    ~PausedInstallation();  // kills the child when it still runs
    PausedInstallation(const PausedInstallation&) = delete;
    PausedInstallation& operator=(const PausedInstallation&) = delete;

    // Whether it holds at that step (false: it ran to its end first, or
    // could not run).
    bool paused() const { return paused_; }
    // Lets it go on; true when it then ran to its end and succeeded.
    bool resume();

private:
    int pid_ = -1;
    int toChild_ = -1;
    bool paused_ = false;
};

}  // namespace zib::updater::test
