#include "capture/leftover_recordings.h"

#include "capture/capture_settings.h"
#include "capture/session/avi_repair.h"
#include "capture/session/recording_file.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

constexpr size_t kMinDigits = 6;

bool namedAsRecording(const std::string& name, const std::string& prefix, const std::string& ext)
{
    const std::string tail = "." + ext;
    if (name.size() < prefix.size() + kMinDigits + tail.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const auto first = name.begin() + std::ptrdiff_t(prefix.size());
    const auto last = name.end() - std::ptrdiff_t(tail.size());
    return std::all_of(first, last, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::vector<std::string> recordingNames(const std::string& folder, const std::string& prefix, const std::string& ext)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir))
        if (namedAsRecording(e->d_name, prefix, ext))
            names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<LeftoverRecording> recoverLeftoverRecordings(const std::string& folder, const std::string& prefix,
                                                         const std::string& ext)
{
    std::vector<LeftoverRecording> out;
    for (const std::string& name : recordingNames(folder, prefix, ext)) {
        const std::string path = joinPath(folder, name);
        // Opened without following a link and without waiting on anything
        // that is not a file.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        RecordingFile file(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // The program that writes a recording holds its lock until the file
        // is finished.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (!aviUnfinished(file))
            continue;
        LeftoverRecording left;
        left.path = path;
        left.repaired = repairAvi(file, &left.error);
        out.push_back(std::move(left));
    }
    return out;
}

}  // namespace zib::capture
