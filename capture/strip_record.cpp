#include "capture/strip_record.h"

#include "capture/capture_settings.h"
#include "capture/session/error_text.h"
#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

// The record is text: a first line that names it, one line for each file
// ("file", "saved" or "recording", a space, the path with "\" and line
// breaks written as "\\" and "\n"), and a last line "end".  It is rewritten
// in place, so a record cut short by a kill shows no "end" and an older,
// longer one may follow the last "end".
constexpr const char kHeader[] = "grabbet strip 1";
constexpr const char kEnd[] = "end";
constexpr const char kPrefix[] = "strip-";

std::string escaped(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string readAll(int fd)
{
    std::string text;
    char buf[4096];
    int64_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buf, size_t(n));
        at += n;
    }
}

// The files a record's text names; false when the text is no record.
bool parse(const std::string& text, std::vector<RecordedFile>* files)
{
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos)
            break;  // a line cut short
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        if (line == kEnd)
            break;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string kind = line.substr(0, space);
        RecordedFile f;
        f.path = unescaped(line.substr(space + 1));
        f.saved = kind == "saved";
        if ((kind == "file" || kind == "saved" || kind == "recording") && !f.path.empty() && f.path[0] == '/')
            files->push_back(std::move(f));
    }
    return !first;
}

void addOnce(std::vector<RecordedFile>* to, const RecordedFile& f)
{
    if (std::none_of(to->begin(), to->end(), [&](const RecordedFile& g) { return g.path == f.path; }))
        to->push_back(f);
}

// This user's regular file, with its lock taken: a record whose program
// has ended.  -1 for anything else.
int takeEnded(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // A record another starting program took over meanwhile is gone from
    // the folder by the time its lock is free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || st.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

StripRecord::~StripRecord() { close(); }

bool StripRecord::open(const std::string& folder, std::vector<RecordedFile>* ended)
{
    close();
    if (folder.empty() || !makePrivateDir(folder))
        return false;
    std::string name = joinPath(folder, std::string(kPrefix) + "XXXXXX");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // A record is always held by its program; a starting program that finds
    // this one before its first line is written leaves it alone.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        return false;
    }
    fd_ = fd;
    path_ = name;

    struct Found {
        std::string path;
        struct timespec time;
    };
    std::vector<Found> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            const std::string p = joinPath(folder, n);
            struct stat st;
            if (n.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && p != path_ && ::lstat(p.c_str(), &st) == 0)
                found.push_back({p, st.st_mtim});
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.time.tv_sec != b.time.tv_sec)
            return a.time.tv_sec < b.time.tv_sec;
        if (a.time.tv_nsec != b.time.tv_nsec)
            return a.time.tv_nsec < b.time.tv_nsec;
        return a.path < b.path;
    });
    for (const Found& f : found) {
        const int efd = takeEnded(f.path);
        if (efd < 0)
            continue;
        std::vector<RecordedFile> files;
        if (!parse(readAll(efd), &files)) {
            ::close(efd);
            continue;
        }
        for (const RecordedFile& r : files)
            addOnce(ended, r);
        ended_.push_back({f.path, efd});
    }
    return write({}, {});
}

bool StripRecord::write(const std::vector<RecordedFile>& files, const std::string& recording)
{
    if (fd_ < 0)
        return false;
    std::string text = std::string(kHeader) + "\n";
    for (const RecordedFile& f : files)
        text += std::string(f.saved ? "saved " : "file ") + escaped(f.path) + "\n";
    if (!recording.empty())
        text += "recording " + escaped(recording) + "\n";
    text += std::string(kEnd) + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::pwrite(fd_, text.data() + done, text.size() - done, off_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            systemFailure(w < 0 ? errno : ENOSPC, "cannot write the strip's record " + path_);
            return false;
        }
        done += size_t(w);
    }
    if (::ftruncate(fd_, off_t(text.size())) != 0) {
        systemFailure(errno, "cannot write the strip's record " + path_);
        return false;
    }
    return true;
}

void StripRecord::dropEnded()
{
    for (const Ended& e : ended_) {
        ::unlink(e.path.c_str());
        ::close(e.fd);
    }
    ended_.clear();
}

void StripRecord::close()
{
    // Records taken over but never named in this one stay for the next start.
    for (const Ended& e : ended_)
        ::close(e.fd);
    ended_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void StripRecord::remove()
{
    dropEnded();
    if (fd_ >= 0)
        ::unlink(path_.c_str());
    close();
}

std::vector<RecordedFile> recordedFiles(const StripList& strip)
{
    std::vector<RecordedFile> files;
    for (int i = 0; i < strip.count(); ++i)
        files.push_back({strip.item(i).path, strip.item(i).saved});
    return files;
}

std::vector<RecordedFile> readStripRecord(const std::string& path)
{
    std::vector<RecordedFile> files;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return files;
    if (!parse(readAll(fd), &files))
        files.clear();
    ::close(fd);
    return files;
}

}  // namespace zib::capture
