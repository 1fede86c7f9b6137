#include "capture/leftover_recordings.h"

#include "capture/capture_settings.h"
#include "capture/file_copy.h"
#include "capture/session/avi_repair.h"
#include "capture/session/error_text.h"
#include "capture/session/recording_file.h"
#include "capture/str_res.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zib::capture {

namespace {

const char kUnreadableText[] = "녹화 내용을 알아볼 수 없어 마무리하지 못했습니다.";

// This user's regular file with no other name.
bool ownSingleFile(const struct stat& st)
{
    static const uid_t me = ::geteuid();
    return S_ISREG(st.st_mode) && st.st_uid == me && st.st_nlink == 1;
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

int fcntlLease(int fd, int type) { return ::fcntl(fd, F_SETLEASE, type); }

LeaseCall leaseCall = fcntlLease;

enum class Writers { None, Some, Unknown };

// Whether another program has the file open for writing; fd is this one's
// only descriptor of it, open for reading.  The system grants a read lease
// only while no descriptor of any process, of any user, has the file open
// for writing, and readers do not stand in its way.  The lease lasts until
// fd is closed, right after the file was looked at: a program that opens
// the file for writing meanwhile waits for that, and the signal that would
// tell this one of its wait is one that is ignored unless a handler asks
// for it (SIGURG), not SIGIO, which would end the program.  Where the file
// system grants no leases nothing can be told.
Writers writersOf(int fd)
{
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return Writers::Unknown;
    if (leaseCall(fd, F_RDLCK) != 0)
        return errno == EAGAIN ? Writers::Some : Writers::Unknown;
    return Writers::None;
}

enum class TakeBack { Listed, Left, Unchecked };

// Whether the file is taken back: not when it changed under its name, when
// another program has it open for writing, or when it is a recording killed
// before its first picture (removed then, as a recording that holds no
// picture is when it ends).  A recording whose writing never ended is
// finished.
TakeBack takeBack(RestoredFile& f, const struct stat& named, bool recording)
{
    // Opened without following a link and without waiting on anything that
    // is not a file; it must still be the file that was looked at.
    const auto sameFile = [&](int fd) {
        struct stat st;
        return ::fstat(fd, &st) == 0 && ownSingleFile(st) && st.st_ino == named.st_ino &&
               st.st_dev == named.st_dev;
    };
    {
        const int fd = ::open(f.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return TakeBack::Left;
        const RecordingFile reader(fd);
        if (!sameFile(fd))
            return TakeBack::Left;
        const Writers writers = writersOf(fd);
        const int err = errno;
        switch (writers) {
        case Writers::Some:
            logError(f.path + " is open for writing in another program; it is left alone");
            return TakeBack::Left;
        case Writers::Unknown:
            logError(f.path + ": whether another program writes it cannot be told (" + std::strerror(err) +
                     "); it is left alone");
            return TakeBack::Unchecked;
        case Writers::None:
            break;
        }
        if (!recording || !aviUnfinished(reader))
            return TakeBack::Listed;
    }
    const int fd = ::open(f.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TakeBack::Left;
    RecordingFile file(fd);
    if (!sameFile(fd))
        return TakeBack::Left;
    // A program that writes a recording holds its lock until it is finished.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return TakeBack::Left;
    if (!aviUnfinished(file))
        return TakeBack::Listed;
    std::string why;
    AviRepairOutcome outcome;
    if (repairAvi(file, &why, &outcome)) {
        if (outcome.pictures == 0) {
            // Still the file repaired, which this run holds locked.
            struct stat now;
            if (::lstat(f.path.c_str(), &now) == 0 && now.st_ino == named.st_ino && now.st_dev == named.st_dev)
                ::unlink(f.path.c_str());
            return TakeBack::Left;
        }
        f.state = RestoredFile::State::Repaired;
    } else {
        logError("the recording " + f.path + " cannot be finished: " + why);
        f.state = RestoredFile::State::Broken;
        f.error = kUnreadableText;
    }
    return TakeBack::Listed;
}

}  // namespace

std::vector<RestoredFile> restoreRecordedFiles(const std::vector<RecordedFile>& files, const OwnFolders& own)
{
    std::vector<RestoredFile> out;
    for (const RecordedFile& r : files) {
        const bool recording = namedByProgram(r.path, own.video, "video", "avi");
        if (!recording && !namedByProgram(r.path, own.snap, "img", "jpg"))
            continue;
        struct stat st;
        if (::lstat(r.path.c_str(), &st) != 0 || !ownSingleFile(st))
            continue;
        RestoredFile f;
        f.path = r.path;
        f.saved = r.saved;
        switch (takeBack(f, st, recording)) {
        case TakeBack::Listed:
            out.push_back(std::move(f));
            break;
        case TakeBack::Unchecked:
            f.state = RestoredFile::State::Unchecked;
            out.push_back(std::move(f));
            break;
        case TakeBack::Left:
            break;
        }
    }
    return out;
}

LeaseCall setLeaseCall(LeaseCall call) { return std::exchange(leaseCall, call ? call : fcntlLease); }

RestoreNote restoreNote(const std::vector<RestoredFile>& files)
{
    QStringList repaired, broken, unchecked;
    for (const RestoredFile& f : files) {
        const QString name = QString::fromStdString(fileNameOf(f.path));
        if (f.state == RestoredFile::State::Repaired)
            repaired << name;
        else if (f.state == RestoredFile::State::Broken)
            broken << name + ": " + QString::fromStdString(f.error);
        else if (f.state == RestoredFile::State::Unchecked)
            unchecked << QString::fromStdString(f.path);  // not listed: where to find it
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
    if (!unchecked.isEmpty()) {
        const QString text = caption(u"지난번에 남은 파일 가운데 다른 프로그램이 쓰고 있는지 확인할 수 없는 파일은 "
                                     u"손대지 않고 목록에도 넣지 않았습니다.");
        note.show = true;
        note.text = note.text.isEmpty() ? text : note.text + "\n" + text;
        note.details = note.details.isEmpty() ? unchecked.join('\n') : note.details + "\n" + unchecked.join('\n');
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
        if (f.state == RestoredFile::State::Unchecked)
            continue;
        strip.add(f.path);
        strip.item(strip.count() - 1).saved = f.saved;
    }
    // Only once this run's record names them may the ended ones go.
    if (record.write(recordedFiles(strip), {}))
        record.dropEnded();
    return restoreNote(files);
}

}  // namespace zib::capture
