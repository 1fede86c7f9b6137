/*
 * Starts and ends one recording. start creates the next free video file, hands its descriptor and
 * the settings' compressors to the capture session, and remembers the path. end stops the session,
 * removes a file that got no picture, and builds the message-box text for any failure. The
 * remembered path is what running() reports, and end clears it.
 */
#include "capture/recording.h"

#include "capture/session/capture_session.h"
#include "capture/session/error_text.h"
#include "capture/str_res.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zib::capture {

namespace {

// A full disk is recognised only by the known disk-full text appearing somewhere in the error
// message.
bool diskFull(const QString& error) { return error.contains(QString::fromUtf8(kDiskFullText)); }

// What the user reads when a recording could not start: the disk, or
// another reason.
Recording::Message startFailure(const QString& why)
{
    return {caption(diskFull(why) ? u"디스크 공간이 부족하여 녹화를 시작할 수 없습니다." : u"녹화를 시작할 수 없습니다."),
            why};
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // False for an empty path, a missing entry, or anything that is not a regular file, such as a
    // directory.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool Recording::start(const CaptureSettings& settings, Message* failure)
{
    RecordRequest r;
    r.fd = createNextFreeFile(settings.videoFolder, "video", "avi", &r.path);
    if (r.fd < 0) {
        // errno is saved at once, before the path and text building below can change it.
        const int err = errno;
        const std::string name = joinPath(settings.videoFolder, "video");
        const QString why = QString::fromStdString(systemFailure(err, "cannot create a recording in " + name));
        failure->text = caption(diskFull(why) ? u"디스크 공간이 부족하여 녹화를 시작할 수 없습니다."
                                              : u"녹화 파일을 만들 수 없습니다.");
        failure->details = QString::fromStdString(settings.videoFolder) + ": " + why;
        return false;
    }
    r.videoCompressor = settings.videoCompressor;
    r.audioCompressor = settings.audioCompressor;
    r.useAudio = settings.useAudio;
    if (!session_.startRecording(r)) {
        // The file never received a recording: it goes again.
        ::unlink(r.path.c_str());
        *failure = startFailure(session_.lastError());
        return false;
    }
    file_ = r.path;
    return true;
}

std::string Recording::end(const QString& abortError, bool* failed, Message* failure)
{
    if (file_.empty()) {
        *failed = false;
        return {};
    }
    // An abort reason passed in wins. The session is asked to stop only when the user stopped, and
    // a failed stop supplies the error instead.
    QString error = abortError;
    *failed = !abortError.isEmpty();
    if (!*failed && !session_.stopRecording()) {
        *failed = true;
        error = session_.lastError();
    }
    // file_ is cleared before any outcome is decided, so running() is false whatever follows.
    const std::string file = std::exchange(file_, {});
    if (session_.lastRecordingEmpty()) {
        // Not one picture reached the file: the recording never started,
        // and its file goes.
        ::unlink(file.c_str());
        *failed = true;
        *failure = startFailure(error.isEmpty() ? caption(u"카메라에서 받은 영상이 없습니다.") : error);
        return {};
    }
    if (*failed) {
        failure->text = caption(diskFull(error) ? u"디스크 공간이 부족하여 녹화가 중단되었습니다."
                                                : u"녹화가 중단되었습니다.");
        failure->details = error;
        // What of the recording went is said where it is read, not among
        // the details.
        if (const double cut = session_.lastRecordingSecondsCut(); cut > 0) {
            const QString said = QString::fromStdString(droppedRecordingText(cut));
            failure->text += " " + caption(said.toStdU16String());
            failure->details = error.remove(said).simplified();
        }
    }
    // A file that is no longer a regular file yields an empty path even when the recording ended
    // without error.
    return fileExists(file) ? file : std::string();
}

}  // namespace zib::capture
