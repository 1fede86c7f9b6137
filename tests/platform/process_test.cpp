#include "platform/process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace zib;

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
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        const std::vector<long> pids = findProcesses("sleep");
        found = std::find(pids.begin(), pids.end(), pid) != pids.end();
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(findProcesses("no-such-program-name").empty());
    ::kill(pid_t(pid), SIGTERM);
}

TEST(Process, SpawnAndPollForTheExitCode)
{
    const long pid = spawnProgram("/bin/sh", {"-c", "exit 4"});
    ASSERT_GT(pid, 0);
    int code = -2;
    for (int i = 0; i < 500 && code == -2; ++i) {
        code = pollProgram(pid);
        if (code == -2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(code, 4);
    EXPECT_EQ(spawnProgram("sh", {}), -1);
    const long sleeper = spawnProgram("/bin/sleep", {"30"});
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(pollProgram(sleeper), -2);
    ::kill(pid_t(sleeper), SIGTERM);
    code = -2;
    for (int i = 0; i < 500 && code == -2; ++i) {
        code = pollProgram(sleeper);
        if (code == -2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(code, -1);
}
