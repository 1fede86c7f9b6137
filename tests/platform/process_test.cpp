/*
 * Tests helpers that run programs by absolute path with argument lists: runProgram waits and
 * returns the exit code, startProgram and spawnProgram return a process id, pollProgram reports on
 * a spawned id, and findProcesses lists ids by name. -1 marks a refused path, and pollProgram
 * gives -2 while the program still runs.
 */
#include "platform/process.h"
#include "tests/common/event_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/stat.h>

using namespace zib;
using zib::test::kEventTimeoutMs;

namespace {

// The exit code of a program from spawnProgram, once it has ended.
int exitCodeOf(long pid)
{
    int code = -2;
    // qWaitFor polls until pollProgram stops returning -2; a timeout fails the expectation and
    // returns -2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (code = pollProgram(pid)) != -2; }, kEventTimeoutMs));
    return code;
}

}  // namespace

TEST(Process, RunWithArguments)
{
    EXPECT_EQ(runProgram("/bin/true", {}), 0);
    EXPECT_EQ(runProgram("/bin/false", {}), 1);
    // Arguments reach the program as they are, with no shell in between.
    EXPECT_EQ(runProgram("/bin/sh", {"-c", "test \"$1\" = 'a b;c $(x)'", "sh", "a b;c $(x)"}), 0);
    EXPECT_EQ(runProgram("/bin/sh", {"-c", "exit 3"}), 3);
}

TEST(Process, RefusesWhatIsNotAnAbsoluteExecutable)
{
    QTemporaryDir dir;
    const std::string plain = dir.path().toStdString() + "/plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    ::chmod(plain.c_str(), 0600);
    struct Case {
        std::string path;
    } cases[] = {{"true"}, {"bin/true"}, {""}, {"/no/such/program"}, {plain}, {"/bin"}};
    for (const auto& c : cases) {
        EXPECT_EQ(startProgram(c.path, {}), -1) << c.path;
        EXPECT_EQ(runProgram(c.path, {}), -1) << c.path;
    }
}

TEST(Process, StartAndFind)
{
    const long pid = startProgram("/bin/sleep", {"30"});
    ASSERT_GT(pid, 0);
    // Polls because the new process may not be listed at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<long> pids = findProcesses("sleep");
            return std::find(pids.begin(), pids.end(), pid) != pids.end();
        },
        kEventTimeoutMs));
    EXPECT_TRUE(findProcesses("no-such-program-name").empty());
    ::kill(pid_t(pid), SIGTERM);
}

TEST(Process, SpawnAndPollForTheExitCode)
{
    const long pid = spawnProgram("/bin/sh", {"-c", "exit 4"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitCodeOf(pid), 4);
    // spawnProgram refuses a bare name just as the others do.
    EXPECT_EQ(spawnProgram("sh", {}), -1);
    const long sleeper = spawnProgram("/bin/sleep", {"30"});
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(pollProgram(sleeper), -2);
    ::kill(pid_t(sleeper), SIGTERM);
    // A program ended by SIGTERM reports -1 rather than an exit code.
    EXPECT_EQ(exitCodeOf(sleeper), -1);
}
