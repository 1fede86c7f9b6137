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

}  // namespace zib::updater::test
