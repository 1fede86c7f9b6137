// AvCaptureSession: the capture session on libavdevice.  Cameras come from
// V4L2, microphones from ALSA; FFmpeg's lavfi inputs stand in for both (a
// colour pattern and a tone, paced in real time) when the test devices are
// asked for.
//
// Each open input has its own reading thread, which decodes, turns the
// newest picture into the preview (older ones are replaced, never queued)
// and hands frames to the recorder, whose writer thread encodes and writes.
#pragma once

#include "capture/session/avi_recorder.h"
#include "capture/session/capture_session.h"
#include "capture/session/preview_convert.h"
#include "capture/session/recording_file.h"
#include "capture/session/v4l2_device.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
struct AVFrame;
}

namespace zib::capture {

class InputReader;

class AvCaptureSession : public CaptureSession {
    Q_OBJECT
public:
    explicit AvCaptureSession(bool testDevices, QObject* parent = nullptr);
    ~AvCaptureSession() override;

    // Test devices that stop after this many seconds, as a camera or a
    // microphone that is pulled out (0: they never stop).
    void setTestDeviceLifetime(double seconds) { testLifetime_ = seconds; }
    // Writes a recording through the descriptor it is given; tests put in a
    // file on a disk that fills up (the descriptor stays the one the
    // program opened).
    std::function<std::unique_ptr<RecordingFile>(int fd)> recordingFile;

    QStringList videoDeviceNames() override;
    QStringList audioDeviceNames() override;
    QStringList videoCompressorNames() override;
    QStringList audioCompressorNames() override;
    int selectVideoDevice(int index) override;
    int selectAudioDevice(int index) override;
    int videoDevice() const override { return videoDevice_; }
    int audioDevice() const override { return audioDevice_; }
    QStringList formatTexts() override;
    QString formatText() override;
    bool setFormatByText(const QString& text) override;
    QSize videoSize() override;
    std::vector<VideoControl> videoControls() override;
    bool setVideoControl(unsigned id, int value) override;
    QStringList audioFormatTexts() override;
    int audioFormat() const override;
    bool setAudioFormat(int index) override;
    bool setPreview(bool on) override;
    bool previewing() const override;
    QImage latestFrame() const override;
    QImage grabFrame() override;
    bool startRecording(const RecordRequest& request) override;
    bool stopRecording() override;
    bool recording() const override { return recorder_ != nullptr; }
    bool lastRecordingEmpty() const override { return lastPictures_ == 0; }
    double lastRecordingSecondsCut() const override { return lastSecondsCut_; }
    qint64 recordPosition() const override;
    QString lastError() const override { return error_; }

    // Pictures written so far by the running recording (0 when none).
    int64_t recordedFrames() const;
    // Frames the recorder dropped and wrote in the last recording.
    int64_t lastDroppedFrames() const { return lastDropped_; }
    int64_t lastWrittenFrames() const { return lastWritten_; }

private:
    struct Device {
        QString name;
        std::string driver;  // "v4l2", "alsa" or "lavfi"
        std::string url;     // device path, ALSA name, or (lavfi) empty
    };
    struct AudioFormatChoice {
        int sampleRate;
        int channels;
    };

    void listDevices();
    const Device* videoDev() const;
    const Device* audioDev() const;
    std::vector<VideoFormat> formats();
    VideoFormat effectiveFormat();
    bool openVideo();
    void closeVideo();
    void onVideoFrame(const ::AVFrame* frame, int64_t time, AVRational tb);
    void onAudioFrame(const ::AVFrame* frame);
    void onVideoEnded(const std::string& error);
    void onRecorderFailed(const std::string& error);
    bool endRecording(std::string* error);
    std::string lavfiVideoGraph(const VideoFormat& f) const;
    std::string lavfiAudioGraph() const;

    bool testDevices_;
    double testLifetime_ = 0;
    std::vector<Device> video_, audio_;
    bool listed_ = false;
    int videoDevice_ = -1, audioDevice_ = -1;
    std::optional<VideoFormat> chosen_;
    int audioFormat_ = -1;
    std::unique_ptr<InputReader> videoIn_;
    uint64_t videoInputs_ = 0;  // video inputs opened so far; names the current one
    std::unique_ptr<InputReader> audioIn_;
    std::shared_ptr<AviRecorder> recorder_;
    std::mutex recorderMutex_;  // the recorder as the reading threads see it
    std::shared_ptr<AviRecorder> activeRecorder_;
    std::chrono::steady_clock::time_point recordStart_;
    mutable std::mutex frameMutex_;
    QImage latest_;
    std::atomic<bool> framePending_{false};
    // Used by the video thread only: the preview's conversion and a few
    // pictures to convert into.
    QImage previewBuffer(QSize size);
    static constexpr int kPreviewPool = 3;
    PreviewConverter preview_;
    QImage previewPool_[kPreviewPool];
    int previewPoolNext_ = 0;
    QString error_;
    int64_t lastDropped_ = 0, lastWritten_ = 0, lastPictures_ = 0;
    double lastSecondsCut_ = 0;
};

}  // namespace zib::capture
