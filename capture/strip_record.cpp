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

// The record is text: a first line that names it, a line "run" with the
// run's number, one line for each file ("file", "saved" or "recording", a
// space, the path with "\" and line breaks written as "\\" and "\n"), one
// line "copying" for each folder a save copies into, and a last line "end".
// It is rewritten in place, so a record cut short by a kill shows no "end"
// and an older, longer one may follow the last "end".  Records of earlier
// versions carry no run number: they count as older than any that does.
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

uint64_t runNumber(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(text);
}

// What a record's text holds; false when the text is no record.
bool parse(const std::string& text, StripRecordContents* contents)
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
        if (kind == "run") {
            contents->run = runNumber(line.substr(space + 1));
            continue;
        }
        const std::string path = unescaped(line.substr(space + 1));
        if (path.empty() || path[0] != '/')
            continue;
        if (kind == "file" || kind == "saved" || kind == "recording")
            contents->files.push_back({path, kind == "saved"});
        else if (kind == "copying")
            contents->copyFolders.push_back(path);
    }
    return !first;
}

void addOnce(std::vector<RecordedFile>* to, const RecordedFile& f)
{
    if (std::none_of(to->begin(), to->end(), [&](const RecordedFile& g) { return g.path == f.path; }))
        to->push_back(f);
}

// A record in the folder, unless it is no regular file of this user's: its
// descriptor, and whether its lock was free (its program has ended).
int openRecord(const std::string& path, bool* ended, struct timespec* time)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    *ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat st;
    // A record another starting program took over meanwhile is gone from
    // the folder by the time its lock is free.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    *time = st.st_mtim;
    return fd;
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

StripRecord::~StripRecord() { close(); }

bool StripRecord::open(const std::string& folder, std::vector<RecordedFile>* ended,
                       std::vector<std::string>* endedCopyFolders)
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

    // Every record in the folder tells its run's number; those of ended
    // runs are taken over, oldest run first.  Records of earlier versions
    // (no number) come first, in the order they were last written.
    struct Found {
        std::string path;
        int fd;
        struct timespec time;
        StripRecordContents contents;
    };
    std::vector<Found> found;
    uint64_t lastRun = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            const std::string p = joinPath(folder, n);
            if (n.compare(0, sizeof kPrefix - 1, kPrefix) != 0 || p == path_)
                continue;
            bool ended = false;
            Found f{p, -1, {}, {}};
            f.fd = openRecord(p, &ended, &f.time);
            if (f.fd < 0)
                continue;
            const bool isRecord = parse(readAll(f.fd), &f.contents);
            lastRun = std::max(lastRun, f.contents.run);
            if (isRecord && ended)
                found.push_back(std::move(f));
            else
                ::close(f.fd);
        }
        ::closedir(dir);
    }
    // A run number has no more digits than a record's reader takes.
    run_ = std::min<uint64_t>(lastRun + 1, 999'999'999'999'999'999u);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.contents.run != b.contents.run)
            return a.contents.run < b.contents.run;
        if (a.contents.run == 0 && (earlier(a.time, b.time) || earlier(b.time, a.time)))
            return earlier(a.time, b.time);
        return a.path < b.path;
    });
    for (const Found& f : found) {
        for (const RecordedFile& r : f.contents.files)
            addOnce(ended, r);
        if (endedCopyFolders)
            for (const std::string& c : f.contents.copyFolders)
                if (std::find(endedCopyFolders->begin(), endedCopyFolders->end(), c) == endedCopyFolders->end())
                    endedCopyFolders->push_back(c);
        ended_.push_back({f.path, f.fd});
    }
    return write({}, {});
}

bool StripRecord::write(const std::vector<RecordedFile>& files, const std::string& recording,
                        const std::vector<std::string>& copyFolders)
{
    if (fd_ < 0)
        return false;
    std::string text = std::string(kHeader) + "\nrun " + std::to_string(run_) + "\n";
    for (const RecordedFile& f : files)
        text += std::string(f.saved ? "saved " : "file ") + escaped(f.path) + "\n";
    if (!recording.empty())
        text += "recording " + escaped(recording) + "\n";
    for (const std::string& c : copyFolders)
        text += "copying " + escaped(c) + "\n";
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

StripRecordContents readStripRecord(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    StripRecordContents contents;
    const bool isRecord = parse(readAll(fd), &contents);
    ::close(fd);
    return isRecord ? contents : StripRecordContents{};
}

}  // namespace zib::capture
