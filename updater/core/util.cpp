/*
 * Gathers the updater's file and process helpers: finding and making folders, splitting text and
 * paths, looking up a product in an INI file, replacing files in one step, unnamed scratch files,
 * exclusive file locks, and finding, starting and ending processes. Replacement files and fallback
 * scratch files get hidden names beside their target: a dot, a stem, a dot, twelve random letters
 * or digits and a suffix. HiddenSiblingPrefix, IsHiddenSibling and IsScratchName can then
 * recognise such names when a run is interrupted. Most file routines have a path form that
 * forwards to a folder-descriptor form with AT_FDCWD. The only state kept is each thread's random
 * generator.
 */
#include "updater/core/util.h"

#include "platform/ascii.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "updater/core/version_note.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

namespace {

// ASCII letters only, as the product list compares its names: the user's
// language must not change them (in Turkish "i" has no capital "I").
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Resolves links and "." or ".." into an absolute path, or "" when the path does not exist or
// cannot be resolved, so callers can treat "" as no such program.
std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

bool EnsureDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    std::string p = path;
    // Trailing slashes are dropped so "/a/b/" is made as "/a/b"; a lone "/" stays as it is.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // Walks each prefix that ends before a slash, searching from index 1 so a leading "/" yields
    // no empty part: "/a/b" makes "/a" then "/a/b", and "a/b" makes "a" then "a/b".
    for (size_t at = p.find('/', 1);; at = p.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? p : p.substr(0, at);
        // EEXIST is accepted for parents that already exist, but a plain file of that name gives
        // it too, which is why the final stat checks that the whole path is a folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetSystemDir(FolderRefusal* why)
{
    const std::string data = userDataDir(why);
    // The shared subfolder is made private below the data folder; any refusal is reported through
    // why and yields "".
    if (data.empty() || !makePrivateDir(data + "/shared", why))
        return {};
    return data + "/shared/";
}

std::string GetTempDir(FolderRefusal* why)
{
    const std::string tmp = userTempDir(why);
    if (tmp.empty() || !makePrivateDir(tmp + "/tidewell", why))
        return {};
    return tmp + "/tidewell/";
}

std::string GetLockDir(FolderRefusal* why)
{
    const std::string home = userHomeDir();
    if (home.empty()) {
        // With no home folder the refusal names the lock folder's place with ENOENT, since
        // userHomeDir gives no reason of its own.
        if (why)
            *why = FolderRefusal{FolderRefusal::Reason::CannotMake, "~/.local/share/lbvideo", ENOENT};
        return {};
    }
    const std::string dir = home + "/.local/share/lbvideo";
    return makePrivateDir(dir, why) ? dir + "/" : std::string();
}

std::string SplitFirst(std::string& text, const std::string& delimiter)
{
    // An empty delimiter counts as not found, so the whole text is taken instead of splitting at
    // position 0.
    const size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    if (at == std::string::npos) {
        std::string all = std::move(text);
        text.clear();
        return all;
    }
    std::string first = text.substr(0, at);
    // Erases through the end of the delimiter: SplitFirst on "a, b" with ", " returns "a" and
    // leaves "b".
    text.erase(0, at + delimiter.size());
    return first;
}

std::string GetFileVersionString(const std::string& path) { return GetFileVersionString(AT_FDCWD, path); }

std::string GetFileVersionString(int folder, const std::string& name)
{
    VersionParts v{};
    // A file that cannot be opened, is not ELF or has no version note gives "noversion".
    return ReadVersionNote(folder, name, v) ? VersionText(v) : std::string("noversion");
}

std::string ProductsFilePath(FolderRefusal* why)
{
    const std::string dir = userConfigDir(why);
    return dir.empty() ? std::string() : dir + "/products.ini";
}

std::string GetProductExePath(const std::string& key, const std::string& productsFile, std::string* listedKey)
{
    // Cleared first so every early return leaves listedKey empty.
    if (listedKey)
        listedKey->clear();
    const std::string file = productsFile.empty() ? ProductsFilePath() : productsFile;
    if (key.empty() || file.empty())
        return {};
    IniFile ini;
    if (!ini.load(file))
        return {};
    // The section name is the key in ASCII upper case, so "video" and "Video" both look in
    // "VIDEO".
    const std::string section = upper(key);
    if (listedKey) {
        // Takes the first entry of that section whose upper-cased name equals the section name, so
        // a product listed as "Video" and asked for as "video" yields "Video".
        for (const std::string& listed : ini.keys(section)) {
            if (upper(listed) == section) {
                *listedKey = listed;
                break;
            }
        }
    }
    const std::string path = ini.readString(section, key, "");
    // A relative or empty value is refused, so a product path never depends on the working folder.
    return !path.empty() && path[0] == '/' ? path : std::string();
}

std::vector<long> FindProgramProcesses(const std::string& programPath)
{
    std::vector<long> out;
    // Resolving first lets a link or relative path find the same processes as the real file; a
    // path that cannot be resolved finds none.
    const std::string want = realPath(programPath);
    if (want.empty())
        return out;
    // The updater's own process is left out so it never counts itself as a running copy.
    const long self = long(::getpid());
    for (const RunningProcess& p : userProcesses())
        if (p.pid != self && p.exe == want)
            out.push_back(p.pid);
    return out;
}

bool IsProgramRunning(const std::string& programPath) { return !FindProgramProcesses(programPath).empty(); }

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept: "/a/b" gives "/a/", so HiddenSiblingPrefix can append the hidden stem
    // directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsSafeFileName(const std::string& name)
{
    // Bytes of 0x80 and above pass the scan below, so UTF-8 names are allowed.
    if (name.empty() || name.size() > 39 || name[0] == '.' || name[0] == '-')
        return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }
    return true;
}

namespace {

// "." + the file's name + ".", built by appending (g++ 12 at -O3 warns
// falsely of overlapping copies in "literal" + temporary string).
std::string hiddenStem(const std::string& file)
{
    std::string stem(1, '.');
    stem += FileNameOf(file);
    stem += '.';
    return stem;
}

}  // namespace

// For "/opt/x/app" this gives "/opt/x/.app."; for a bare "app" it gives ".app.".
std::string HiddenSiblingPrefix(const std::string& file) { return FolderOf(file) + hiddenStem(file); }

bool IsHiddenSibling(const std::string& path, const std::string& file, const std::string& suffix)
{
    constexpr size_t kRandomChars = 12;
    const std::string prefix = HiddenSiblingPrefix(file);
    // The exact length is checked first so the compares and the letter scan stay inside path: for
    // file "/d/f" the prefix "/d/.f." has 6 bytes, so with suffix ".tmp" path must have 6+12+4 =
    // 22.
    if (path.size() != prefix.size() + kRandomChars + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + kRandomChars; ++i)
        if (!isAsciiAlnum(path[i]))
            return false;
    return true;
}

namespace {

std::string randomLetters(size_t n)
{
    // Seeded once per thread from random_device, so threads never share one generator.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += letters[rng() % (sizeof letters - 1)];
    return s;
}

constexpr size_t kScratchLetters = 12;

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* lockedFd)
{
    return WriteFileReplacingAt(AT_FDCWD, path, bytes, lockedFd);
}

bool WriteFileReplacingAt(int folder, const std::string& name, const std::string& bytes, int* lockedFd)
{
    if (name.empty() || name.back() == '/') {
        // An empty name or one ending in "/" names no file; EINVAL gives callers a reason.
        errno = EINVAL;
        return false;
    }
    std::string temp;
    int fd = -1;
    // O_EXCL with a fresh random name: a taken name retries, and any other open error ends at
    // once; after 100 taken names fd is still -1 and the call fails.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = HiddenSiblingPrefix(name) + randomLetters(kScratchLetters) + ".tmp";
        fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may store fewer bytes than asked, so it loops; EINTR retries, and a zero-byte write is
    // reported as ENOSPC so errno is never left stale.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            break;
        }
        done += size_t(w);
    }
    // The data reaches disk before the rename, so after a crash the path never names a
    // half-written file; with lockedFd the lock is taken before the rename, so no other process
    // can lock the new file first.
    bool ok = done == bytes.size() && ::fsync(fd) == 0 && (!lockedFd || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
    if (!lockedFd)
        ok = ::close(fd) == 0 && ok;
    // The rename replaces the file in one step, so readers see either the old contents or the new
    // ones.
    ok = ok && ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        // errno is saved because unlinkat and close may change it.
        const int error = errno;
        ::unlinkat(folder, temp.c_str(), 0);
        if (lockedFd)
            ::close(fd);
        errno = error;
        return false;
    }
    if (lockedFd)
        *lockedFd = fd;
    return true;
}

int OpenScratchFile(int folder, const std::string& stem, const std::string& suffix)
{
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // The listed errors mean the file system or kernel has no unnamed files, so a named file is
    // tried instead; any other error is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // No unnamed files here: a name of its own, for a moment.  A run ended
    // in that moment leaves a scratch name, which the next start removes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + stem + "." + randomLetters(kScratchLetters) + suffix;
        const int named = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (named < 0 && errno == EEXIST)
            continue;
        // The name is removed right after creation so the file acts as unnamed; if removal fails
        // the file is closed and -1 returned rather than a named file left open.
        if (named >= 0 && ::unlinkat(folder, name.c_str(), 0) != 0) {
            const int error = errno;
            ::close(named);
            errno = error;
            return -1;
        }
        return named;
    }
    errno = EEXIST;
    return -1;
}

bool IsScratchName(const std::string& name, const std::string& suffix)
{
    // tail covers the dot, the 12 letters and the suffix: ".app.abcdefghijkl.part" with suffix
    // ".part" has 22 bytes and a tail of 18, so the dot sits at 4 and the stem is "app".
    const size_t tail = 1 + kScratchLetters + suffix.size();
    // The minimum length needs at least one stem byte between the leading dot and the tail.
    if (name.size() < 1 + 1 + tail || name[0] != '.' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const size_t dot = name.size() - tail;
    if (name[dot] != '.')
        return false;
    for (size_t i = 1; i < dot; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '/')
            return false;
    }
    for (size_t i = dot + 1; i < dot + 1 + kScratchLetters; ++i)
        if (!isAsciiAlnum(name[i]))
            return false;
    return true;
}

FileLock OpenLocked(const std::string& path, int flags, int& fd) { return OpenLocked(AT_FDCWD, path, flags, fd); }

FileLock OpenLocked(int folder, const std::string& name, int flags, int& fd)
{
    fd = -1;
    // Up to 16 rounds of opening and locking; each round lost to a removal or replacement opens
    // the file that the path now names.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int f = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f < 0)
            return FileLock::Failed;
        if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(f);
            errno = error;
            // EWOULDBLOCK from a non-blocking flock means another open file holds the lock.
            return error == EWOULDBLOCK ? FileLock::Held : FileLock::Failed;
        }
        // Another process may have removed or replaced the file between
        // the open and the lock; a lock on a file that the path no longer
        // names keeps no one out.
        struct stat locked {}, named {};
        // Compares the device and inode of the locked descriptor with those of what the name now
        // names, without following a link.
        if (::fstat(f, &locked) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            fd = f;
            return FileLock::Locked;
        }
        ::close(f);
    }
    // 16 rounds all lost to a changing path are reported as Held.
    errno = EWOULDBLOCK;
    return FileLock::Held;
}

bool FileExists(const std::string& path) { return !path.empty() && FileExistsIn(AT_FDCWD, path); }

bool FileExistsIn(int folder, const std::string& name)
{
    struct stat st {};
    // The flags of 0 follow links, so a link to a regular file counts; folders and devices do not.
    return !name.empty() && ::fstatat(folder, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

long StartProgramIn(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingDir)
{
    return startProgram(program, args, workingDir);
}

bool EndProcesses(const std::vector<long>& pids, int timeoutMs)
{
    const uid_t me = ::getuid();
    std::vector<long> mine;
    for (long pid : pids) {
        struct stat st {};
        // Only a process whose /proc entry belongs to the real user id is signalled and waited
        // for; others are skipped and never make the result false.
        if (pid > 0 && ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == me) {
            ::kill(pid_t(pid), SIGTERM);
            mine.push_back(pid);
        }
    }
    // An empty list returns true at once; a timeout of 0 or less still checks once before giving
    // up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool alive = false;
        for (long pid : mine) {
            // A process that ended but was not yet collected counts as gone.
            char state = 0;
            // A /proc entry that is gone leaves state 0, which counts as ended.
            if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
                char line[512] = {};
                const size_t n = std::fread(line, 1, sizeof line - 1, f);
                std::fclose(f);
                const std::string text(line, n);
                // The command name in parentheses may itself hold ")", so the last one is used;
                // the state letter follows after a space, as "42 (a) b) S" gives 'S'.
                const size_t close = text.rfind(')');
                if (close != std::string::npos && close + 2 < text.size())
                    state = text[close + 2];
            }
            if (state != 0 && state != 'Z' && state != 'X')
                alive = true;
        }
        if (!alive)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The effective id is checked, so a set-user-id root program also counts.
bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace zib::updater
