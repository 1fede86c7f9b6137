// Starting programs by absolute path and finding running ones.
#pragma once

#include <string>
#include <vector>

namespace zib {

// Starts the program at an absolute path with its arguments, without a shell
// and without waiting, in the given working folder (this process's own when
// empty).  Returns the process id, or -1 when the path is not absolute, not
// an executable regular file, or the start failed.
long startProgram(const std::string& absolutePath, const std::vector<std::string>& args,
                  const std::string& workingDir = {});

// Runs the program and waits for it; returns its exit code, or -1.
int runProgram(const std::string& absolutePath, const std::vector<std::string>& args);

// Starts the program like startProgram but leaves its end to the caller,
// who collects it with pollProgram.  Returns the process id or -1.
long spawnProgram(const std::string& absolutePath, const std::vector<std::string>& args);
// Without waiting: the exit code of a program started with spawnProgram once
// it has ended (-1 when it did not exit normally), or -2 while it still runs.
int pollProgram(long pid);

// This user's running processes (from /proc) with the path of their program
// file; a program deleted or replaced since it started keeps its path
// (without the kernel's " (deleted)").
struct RunningProcess {
    long pid;
    std::string exe;
};
std::vector<RunningProcess> userProcesses();

// Process ids of this user's running processes whose executable file has the
// given base name.
std::vector<long> findProcesses(const std::string& exeBaseName);

}  // namespace zib
