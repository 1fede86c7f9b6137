// One recording of the main window, from its start to its finished file.
//
// The file is made exclusively under the next free name of the video folder
// ("video000001.avi" ...) and handed to the capture session by descriptor;
// a start that fails leaves no file behind.  The session finishes the file
// when the recording ends, whether the user stopped it or it ended by itself
// (a full disk, a camera that went away).  What the user is told when a
// recording cannot start or ends with an error is said here as well.
#pragma once

#include "capture/capture_settings.h"

#include <QString>

#include <string>

namespace zib::capture {

class CaptureSession;

class Recording {
public:
    explicit Recording(CaptureSession& session) : session_(session) {}

    // The text of a message box and its details.
    struct Message {
        QString text, details;
    };

    // Starts recording into the next free file of the settings' video
    // folder with their compressors and sound.  False with what to tell the
    // user.
    bool start(const CaptureSettings& settings, Message* failure);
    bool running() const { return !file_.empty(); }
    // The file being written ("" when none).
    const std::string& file() const { return file_; }

    // Ends the recording: the user stopped it (abortError empty), or it
    // ended by itself and the session said why.  Answers the finished file
    // ("" when none was left: a recording that holds no picture goes, as
    // one that could not start); *failed and *failure tell whether the user
    // must hear of a recording that ended or was finished with an error.
    std::string end(const QString& abortError, bool* failed, Message* failure);

private:
    CaptureSession& session_;
    std::string file_;
};

}  // namespace zib::capture
