// CaptureSession: what the capture program's windows need of the capture
// graph.  One session holds at most one video device and one audio device,
// shows a preview of the video device and records AVI files.
//
// Every operation is called on the user-interface thread and returns quickly;
// reading the devices, decoding, encoding and writing happen on the session's
// own threads.  The session tells about new preview frames and about a
// recording that ended by itself through signals, delivered on the
// user-interface thread.
//
// Devices and compressors are addressed by their index in the lists that
// the session gives, -1 meaning none.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zib::capture {

// One adjustable setting of the video device (brightness, contrast, ...).
struct VideoControl {
    enum class Kind { Integer, Boolean, Menu };
    unsigned id = 0;
    QString name;
    Kind kind = Kind::Integer;
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    QStringList menuItems;  // Menu: the text of each value from minimum on
};

struct RecordRequest {
    // The file, already created (empty) and owned by this program; the
    // session writes it through this descriptor and closes it.
    std::string path;
    int fd = -1;
    int videoCompressor = -1;  // -1: uncompressed pictures
    int audioCompressor = -1;  // -1: uncompressed sound
    bool useAudio = true;
};

class CaptureSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CaptureSession() override = default;

    // Friendly names, listed afresh on every call.
    virtual QStringList videoDeviceNames() = 0;
    virtual QStringList audioDeviceNames() = 0;
    // The compressors this build can record with, in a fixed order.
    virtual QStringList videoCompressorNames() = 0;
    virtual QStringList audioCompressorNames() = 0;

    // Takes the device (index into videoDeviceNames(), -1 for none) and stops
    // any preview; returns the index used (clamped to the list) or -1.
    virtual int selectVideoDevice(int index) = 0;
    virtual int selectAudioDevice(int index) = 0;
    virtual int videoDevice() const = 0;
    virtual int audioDevice() const = 0;

    // The picture formats of the video device, each as a text that tells it
    // apart from the others (the same text for the same format in every run).
    virtual QStringList formatTexts() = 0;
    // The format the device is set to ("" without a device).
    virtual QString formatText() = 0;
    // Sets the format whose text equals text exactly; false (and no change)
    // when none does.
    virtual bool setFormatByText(const QString& text) = 0;
    // The picture size of the current format (empty without a device).
    virtual QSize videoSize() = 0;

    // Adjustable settings of the video device, and setting one.
    virtual std::vector<VideoControl> videoControls() = 0;
    virtual bool setVideoControl(unsigned id, int value) = 0;
    // Sound formats the audio device is offered in; the one in use (the
    // chosen one, else the entry of the device's own format; -1 when none
    // is); choosing one (-1: the device's own).
    virtual QStringList audioFormatTexts() = 0;
    virtual int audioFormat() const = 0;
    virtual bool setAudioFormat(int index) = 0;

    // Starts or stops reading the video device for the preview.  False with
    // lastError() when the device cannot be opened.
    virtual bool setPreview(bool on) = 0;
    virtual bool previewing() const = 0;
    // The newest preview picture (null before the first); never queued up:
    // frameReady() only says that a newer one is there.
    virtual QImage latestFrame() const = 0;
    // The newest picture as it came from the device, for a snapshot (null
    // when there is none).
    virtual QImage grabFrame() = 0;

    // Starts writing the request's file (it keeps previewing).  False with
    // lastError() when the recording cannot start; the descriptor is closed
    // either way.
    virtual bool startRecording(const RecordRequest& request) = 0;
    // Ends the recording and finishes the file; false with lastError() when
    // the file could not be completed.
    virtual bool stopRecording() = 0;
    virtual bool recording() const = 0;
    // Whether the recording that ended last holds no picture.
    virtual bool lastRecordingEmpty() const = 0;
    // The seconds at the end of the recording that ended last that went to
    // make room for its index (0 when none did).
    virtual double lastRecordingSecondsCut() const = 0;
    // Milliseconds of the running recording (0 when none).
    virtual qint64 recordPosition() const = 0;

    virtual QString lastError() const = 0;

signals:
    // A newer preview picture is there (see latestFrame()).
    void frameReady();
    // The running recording ended by itself (the device went away, the disk
    // is full): the file is finished as far as it can be; error says why.
    void recordingAborted(const QString& error);
    // The preview stopped by itself (the device went away).
    void previewFailed(const QString& error);
};

}  // namespace zib::capture
