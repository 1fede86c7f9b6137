/*
 * Starts programs by absolute path through posix_spawn, collects their exit status, and lists this
 * user's processes from /proc. Every start goes through spawn, which checks the path with
 * isExecutableFile and builds the argument vector. startProgram reaps the child on a detached
 * thread, runProgram blocks in waitFor, and spawnProgram leaves the reaping to calls of
 * pollProgram. userProcesses reads each numeric /proc entry owned by the real user id, and
 * findProcesses filters that list by the executable's base name.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zib {

namespace {

// Only an absolute path to an existing regular file passes, so a bare name is never looked up on
// PATH; stat follows symbolic links, and access checks execute permission for the real user id.
bool isExecutableFile(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

// Starts the program with a clean signal state, in workingDir unless that
// is empty; the child gets the argument list as it is (argv[0] is the path),
// and no shell sees it.
pid_t spawn(const std::string& path, const std::vector<std::string>& args, const std::string& workingDir = {})
{
    if (!isExecutableFile(path))
        return -1;
    std::vector<char*> argv;
    // Room for the path as argv[0], each argument and the closing null; the pointers stay valid
    // because path and args outlive the posix_spawn call.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask and every signal reset to its default keep the child from inheriting what this
    // process blocks or ignores.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    // Retries when a signal interrupts the wait; any other failure, and a child ended by a signal,
    // give -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string baseName(const std::string& p)
{
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

long startProgram(const std::string& absolutePath, const std::vector<std::string>& args,
                  const std::string& workingDir)
{
    const pid_t pid = spawn(absolutePath, args, workingDir);
    if (pid <= 0)
        return -1;
    // Nobody waits for the program; a small thread collects its exit status
    // so that it leaves no zombie behind.
    std::thread([pid] { waitFor(pid); }).detach();
    return long(pid);
}

int runProgram(const std::string& absolutePath, const std::vector<std::string>& args)
{
    const pid_t pid = spawn(absolutePath, args);
    if (pid <= 0)
        return -1;
    return waitFor(pid);
}

long spawnProgram(const std::string& absolutePath, const std::vector<std::string>& args)
{
    const pid_t pid = spawn(absolutePath, args);
    return pid > 0 ? long(pid) : -1;
}

int pollProgram(long pid)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    pid_t r;
    do {
        // WNOHANG makes waitpid return 0 while the child runs, which gives -2; once the child has
        // been collected its id is gone, so a later poll of the same id fails and gives -1.
        r = ::waitpid(pid_t(pid), &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return -2;
    if (r < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<RunningProcess> userProcesses()
{
    std::vector<RunningProcess> out;
    DIR* d = ::opendir("/proc");
    if (!d)
        return out;
    const uid_t me = ::getuid();
    while (const dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Keeps only entries whose whole name is a positive decimal number, such as "1234"; names
        // like "self" stop strtol at once and are skipped.
        if (pid <= 0 || !end || *end != '\0')
            continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        char buf[4096];
        // readlink does not end the text with a null, so the returned length n builds the string.
        const ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            continue;  // a kernel thread or a process that just ended
        std::string exe(buf, size_t(n));
        static const char kDeleted[] = " (deleted)";
        // For example "/usr/bin/tool (deleted)" becomes "/usr/bin/tool"; a path that is only the
        // suffix is left as it is.
        if (exe.size() > sizeof kDeleted - 1 &&
            exe.compare(exe.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
            exe.resize(exe.size() - (sizeof kDeleted - 1));
        out.push_back({pid, std::move(exe)});
    }
    ::closedir(d);
    return out;
}

std::vector<long> findProcesses(const std::string& exeBaseName)
{
    std::vector<long> out;
    if (exeBaseName.empty())
        return out;
    for (const RunningProcess& p : userProcesses())
        if (baseName(p.exe) == exeBaseName)
            out.push_back(p.pid);
    return out;
}

}  // namespace zib
