#include "capture/leftover_recordings.h"

#include "capture/capture_settings.h"
#include "capture/file_copy.h"
#include "capture/session/avi_repair.h"
#include "capture/session/error_text.h"
#include "capture/session/recording_file.h"
#include "capture/str_res.h"

#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

const char kUnreadableText[] = "녹화 내용을 알아볼 수 없어 마무리하지 못했습니다.";

// This user's regular file with no other name.
bool ownSingleFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the path is one the program gives a file of its own: directly in
// one of the folders, named as the program names its files there.
bool namedByProgram(const std::string& path, const std::vector<std::string>& folders, const char* prefix,
                    const char* ext)
{
    const std::string name = fileNameOf(path);
    if (!isNumberedName(name, prefix, ext))
        return false;
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return !f.empty() && joinPath(f, name) == path; });
}

// Finishes the file when it is an AVI recording whose writing never ended.
// False when it is not to be taken back: it changed under its name, it is a
// recording that a program which runs still writes, or a recording killed
// before its first picture (removed then, as a recording that holds no
// picture is when it ends).
bool finishRecording(RestoredFile& f, const struct stat& named)
{
    // Opened without following a link and without waiting on anything that
    // is not a file; it must still be the file that was looked at.
    const int fd = ::open(f.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    RecordingFile file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !ownSingleFile(st) || st.st_ino != named.st_ino || st.st_dev != named.st_dev)
        return false;
    if (!aviUnfinished(file))
        return true;
    // A program that writes a recording holds its lock until it is finished.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    std::string why;
    AviRepairOutcome outcome;
    if (repairAvi(file, &why, &outcome)) {
        if (outcome.pictures == 0) {
            // Still the file repaired, which this run holds locked.
            struct stat now;
            if (::lstat(f.path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
                ::unlink(f.path.c_str());
            return false;
        }
        f.state = RestoredFile::State::Repaired;
    } else {
        logError("the recording " + f.path + " cannot be finished: " + why);
        f.state = RestoredFile::State::Broken;
        f.error = kUnreadableText;
    }
    return true;
}

}  // namespace

std::vector<RestoredFile> restoreRecordedFiles(const std::vector<RecordedFile>& files, const OwnFolders& own)
{
    std::vector<RestoredFile> out;
    for (const RecordedFile& r : files) {
        if (!namedByProgram(r.path, own.video, "video", "avi") && !namedByProgram(r.path, own.snap, "img", "jpg"))
            continue;
        struct stat st;
        if (::lstat(r.path.c_str(), &st) != 0 || !ownSingleFile(st))
            continue;
        RestoredFile f;
        f.path = r.path;
        f.saved = r.saved;
        if (finishRecording(f, st))
            out.push_back(std::move(f));
    }
    return out;
}

RestoreNote restoreNote(const std::vector<RestoredFile>& files)
{
    QStringList repaired, broken;
    for (const RestoredFile& f : files) {
        const QString name = QString::fromStdString(fileNameOf(f.path));
        if (f.state == RestoredFile::State::Repaired)
            repaired << name;
        else if (f.state == RestoredFile::State::Broken)
            broken << name + ": " + QString::fromStdString(f.error);
    }
    RestoreNote note;
    if (!broken.isEmpty()) {
        note.show = note.failure = true;
        note.text = caption(u"마무리되지 않은 녹화 파일을 복구하지 못했습니다. 파일은 그대로 목록에 넣었습니다.");
        note.details = (broken + repaired).join('\n');
    } else if (!repaired.isEmpty()) {
        note.show = true;
        note.text = caption(u"마무리되지 않은 녹화 파일을 복구하여 목록에 넣었습니다. "
                            u"저장하지 않으면 종료할 때 삭제됩니다.");
        note.details = repaired.join('\n');
    }
    return note;
}

RestoreNote takeBackEndedStrips(const std::string& recordFolder, const OwnFolders& own,
                                const struct timespec& started, StripRecord& record, StripList& strip)
{
    std::vector<RecordedFile> ended;
    std::vector<std::string> parts;
    record.open(recordFolder, &ended, &parts);
    const std::vector<RestoredFile> files = restoreRecordedFiles(ended, own);
    for (const std::string& part : parts)
        removeLeftoverPart(part, started);
    for (const RestoredFile& f : files) {
        strip.add(f.path);
        strip.item(strip.count() - 1).saved = f.saved;
    }
    // Only once this run's record names them may the ended ones go.
    if (record.write(recordedFiles(strip), {}))
        record.dropEnded();
    return restoreNote(files);
}

}  // namespace zib::capture
