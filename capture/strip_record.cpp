#include "capture/strip_record.h"

#include "capture/capture_settings.h"
#include "capture/session/error_text.h"
#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <unordered_set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

// The record is text: a first line that names it, a line "run" with the
// run's number, one line for each file ("file", "saved" or "recording", a
// space, the path with "\" and line breaks written as "\\" and "\n"), one
// line "part" for each part of a copy being written, and a last line "end".
// It is rewritten in place, so a record cut short by a kill shows no "end"
// and an older, longer one may follow the last "end".  Records of earlier
// versions carry no run number: they count as older than any that does.
// Their "copying" lines named whole folders, not files of the program's
// own; they are passed over.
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

std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t slash = text.find('\\', i);
        out.append(text.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i));
        if (slash == std::string_view::npos)
            break;
        if (slash + 1 < text.size())
            out += text[slash + 1] == 'n' ? '\n' : text[slash + 1];
        else
            out += '\\';
        i = slash + 2;
    }
    return out;
}

// The record's bytes, unless it is larger than any record: false then.
bool readRecord(int fd, std::string* text)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > kStripRecordLimit)
        return false;
    text->clear();
    text->reserve(size_t(st.st_size));
    char buf[1 << 16];
    int64_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        at += n;
        if (at > kStripRecordLimit)
            return false;  // grew since
        text->append(buf, size_t(n));
    }
}

uint64_t runNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return std::stoull(std::string(text));
}

// The paths, each once, in the order they first came.
template <class T, class Path>
void addEachOnce(std::vector<T>* to, std::unordered_set<std::string>* seen, const std::vector<T>& from, Path path)
{
    for (const T& item : from)
        if (seen->insert(path(item)).second)
            to->push_back(item);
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

bool parseStripRecord(std::string_view text, StripRecordContents* contents)
{
    *contents = {};
    if (int64_t(text.size()) > kStripRecordLimit)
        return false;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos)
            break;  // a line cut short
        const std::string_view line = text.substr(at, eol - at);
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
        if (space == std::string_view::npos)
            continue;
        const std::string_view kind = line.substr(0, space);
        if (kind == "run") {
            contents->run = runNumber(line.substr(space + 1));
            continue;
        }
        if (kind != "file" && kind != "saved" && kind != "recording" && kind != "part")
            continue;
        std::string path = unescaped(line.substr(space + 1));
        if (path.empty() || path[0] != '/')
            continue;
        if (kind == "part")
            contents->parts.push_back(std::move(path));
        else
            contents->files.push_back({std::move(path), kind == "saved"});
    }
    if (first)
        *contents = {};
    return !first;
}

StripRecord::~StripRecord() { close(); }

bool StripRecord::open(const std::string& folder, std::vector<RecordedFile>* ended,
                       std::vector<std::string>* endedParts)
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
            std::string text;
            const bool read = readRecord(f.fd, &text);
            const bool isRecord = read && parseStripRecord(text, &f.contents);
            // (A running program's record is empty until its first line.)
            if (ended && !isRecord && (!read || !text.empty()))
                logError("the strip record " + p + " is damaged or far too large; it is left as it is");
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
    std::unordered_set<std::string> seenFiles, seenParts;
    for (const Found& f : found) {
        addEachOnce(ended, &seenFiles, f.contents.files, [](const RecordedFile& r) { return r.path; });
        if (endedParts)
            addEachOnce(endedParts, &seenParts, f.contents.parts, [](const std::string& p) { return p; });
        ended_.push_back({f.path, f.fd});
    }
    return write({}, {});
}

bool StripRecord::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

bool StripRecord::write(const std::vector<RecordedFile>& files, const std::string& recording)
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_ = files;
    recording_ = recording;
    return writeLocked();
}

bool StripRecord::notePart(const std::string& part, bool made)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = std::find(parts_.begin(), parts_.end(), part);
    if (made && at == parts_.end())
        parts_.push_back(part);
    else if (!made && at != parts_.end())
        parts_.erase(at);
    return writeLocked();
}

bool StripRecord::writeLocked()
{
    if (fd_ < 0)
        return false;
    std::string text = std::string(kHeader) + "\nrun " + std::to_string(run_) + "\n";
    for (const RecordedFile& f : files_)
        text += std::string(f.saved ? "saved " : "file ") + escaped(f.path) + "\n";
    if (!recording_.empty())
        text += "recording " + escaped(recording_) + "\n";
    for (const std::string& p : parts_)
        text += "part " + escaped(p) + "\n";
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
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Ended& e : ended_) {
        ::unlink(e.path.c_str());
        ::close(e.fd);
    }
    ended_.clear();
}

void StripRecord::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Records taken over but never named in this one stay for the next start.
    for (const Ended& e : ended_)
        ::close(e.fd);
    ended_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    files_.clear();
    recording_.clear();
    parts_.clear();
}

void StripRecord::remove()
{
    dropEnded();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0)
            ::unlink(path_.c_str());
    }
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
    std::string text;
    const bool isRecord = readRecord(fd, &text) && parseStripRecord(text, &contents);
    ::close(fd);
    return isRecord ? contents : StripRecordContents{};
}

}  // namespace zib::capture
