// FakeCaptureSession: a capture session without devices or threads, for
// tests and for pictures of the windows.  It lists the devices, formats and
// compressors it is given, shows a drawn test picture, writes a small
// stand-in file when recording, and records every call.
#pragma once

#include "capture/session/capture_session.h"

#include <QSize>

namespace zib::capture {

class FakeCaptureSession : public CaptureSession {
    Q_OBJECT
public:
    struct Format {
        QString text;
        QSize size;
    };

    explicit FakeCaptureSession(QObject* parent = nullptr);

    // What the fake offers.
    QStringList videoDevices = {"fake camera one", "fake camera two"};
    QStringList audioDevices = {"fake microphone"};
    QStringList videoCompressors = {"MJPEG", "MPEG-4 part 2"};
    QStringList audioCompressors = {"MP3 (LAME)", "MPEG audio layer 2"};
    std::vector<Format> formats = {{"RGB24 320 x 240, 30 fps", {320, 240}},
                                   {"RGB24 640 x 480, 30 fps", {640, 480}},
                                   {"RGB24 160 x 120, 15 fps", {160, 120}}};
    std::vector<VideoControl> controls;
    QStringList audioFormats = {"PCM 44,100 Hz, 16 bit, stereo", "PCM 22,050 Hz, 16 bit, mono"};
    int ownAudioFormat = 0;        // the entry of the microphone's own format
    bool failStart = false;        // startRecording fails
    bool failPreview = false;      // setPreview(true) fails
    bool recordsNothing = false;   // a recording holds no picture
    double secondsCut = 0;         // lastRecordingSecondsCut()
    qint64 position = 0;           // recordPosition() while recording

    // What was asked.
    QStringList calls;
    RecordRequest lastRequest;
    int recordings = 0;

    QStringList videoDeviceNames() override;
    QStringList audioDeviceNames() override;
    QStringList videoCompressorNames() override { return videoCompressors; }
    QStringList audioCompressorNames() override { return audioCompressors; }
    int selectVideoDevice(int index) override;
    int selectAudioDevice(int index) override;
    int videoDevice() const override { return videoDevice_; }
    int audioDevice() const override { return audioDevice_; }
    QStringList formatTexts() override;
    QString formatText() override;
    bool setFormatByText(const QString& text) override;
    QSize videoSize() override;
    std::vector<VideoControl> videoControls() override { return controls; }
    bool setVideoControl(unsigned id, int value) override;
    QStringList audioFormatTexts() override { return audioDevice_ < 0 ? QStringList() : audioFormats; }
    int audioFormat() const override
    {
        return audioFormat_ >= 0 ? audioFormat_ : audioDevice_ >= 0 ? ownAudioFormat : -1;
    }
    bool setAudioFormat(int index) override;
    bool setPreview(bool on) override;
    bool previewing() const override { return previewing_; }
    QImage latestFrame() const override { return frame_; }
    QImage grabFrame() override { return frame_; }
    bool startRecording(const RecordRequest& request) override;
    bool stopRecording() override;
    bool recording() const override { return recording_; }
    bool lastRecordingEmpty() const override { return recordsNothing; }
    double lastRecordingSecondsCut() const override { return secondsCut; }
    qint64 recordPosition() const override { return recording_ ? position : 0; }
    QString lastError() const override { return error_; }

    // Ends the running recording as a lost device would.
    void abortRecording(const QString& error);
    // The picture the fake shows (colour bars of the current size).
    static QImage testPicture(QSize size);

private:
    int videoDevice_ = -1;
    int audioDevice_ = -1;
    int format_ = 0;
    int audioFormat_ = -1;
    bool previewing_ = false;
    bool recording_ = false;
    QImage frame_;
    QString error_;
};

}  // namespace zib::capture
