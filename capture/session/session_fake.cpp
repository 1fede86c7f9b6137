/*
 * Acts out a capture session from fields a test fills in. Many methods append a line to calls.
 * Selections and formats are indexes into the given lists, and preview shows colour bars drawn at
 * the selected size. Recording writes a few fixed bytes to the request's descriptor and closes it,
 * or only closes it on failure, and otherwise just sets a flag that stopRecording and
 * abortRecording clear. Signals are emitted at once, not queued.
 */
#include "capture/session/session_fake.h"

#include <QPainter>

#include <algorithm>
#include <unistd.h>

namespace zib::capture {

FakeCaptureSession::FakeCaptureSession(QObject* parent) : CaptureSession(parent) {}

QStringList FakeCaptureSession::videoDeviceNames()
{
    calls << "videoDeviceNames";
    return videoDevices;
}

QStringList FakeCaptureSession::audioDeviceNames()
{
    calls << "audioDeviceNames";
    return audioDevices;
}

int FakeCaptureSession::selectVideoDevice(int index)
{
    calls << QString("selectVideoDevice %1").arg(index);
    // Choosing a camera stops the preview and drops the picture. A valid index also resets the
    // format to the first entry and clamps like the real session, e.g. 5 with two cameras gives 1.
    previewing_ = false;
    frame_ = QImage();
    if (index < 0 || videoDevices.isEmpty())
        return videoDevice_ = -1;
    videoDevice_ = std::min(index, int(videoDevices.size()) - 1);
    format_ = 0;
    return videoDevice_;
}

int FakeCaptureSession::selectAudioDevice(int index)
{
    calls << QString("selectAudioDevice %1").arg(index);
    audioFormat_ = -1;
    if (index < 0 || audioDevices.isEmpty())
        return audioDevice_ = -1;
    audioDevice_ = std::min(index, int(audioDevices.size()) - 1);
    return audioDevice_;
}

QStringList FakeCaptureSession::formatTexts()
{
    QStringList out;
    if (videoDevice_ >= 0)
        for (const auto& f : formats)
            out << f.text;
    return out;
}

QString FakeCaptureSession::formatText()
{
    if (videoDevice_ < 0 || format_ < 0 || format_ >= int(formats.size()))
        return {};
    return formats[size_t(format_)].text;
}

bool FakeCaptureSession::setFormatByText(const QString& text)
{
    calls << "setFormatByText " + text;
    if (videoDevice_ < 0)
        return false;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].text == text) {
            format_ = int(i);
            // A new format redraws the picture at its size, but only while previewing.
            if (previewing_)
                frame_ = testPicture(formats[i].size);
            return true;
        }
    return false;
}

QSize FakeCaptureSession::videoSize()
{
    if (videoDevice_ < 0 || format_ < 0 || format_ >= int(formats.size()))
        return {};
    return formats[size_t(format_)].size;
}

bool FakeCaptureSession::setVideoControl(unsigned id, int value)
{
    calls << QString("setVideoControl %1 %2").arg(id).arg(value);
    for (auto& c : controls)
        if (c.id == id) {
            c.value = value;
            return true;
        }
    return false;
}

bool FakeCaptureSession::setAudioFormat(int index)
{
    calls << QString("setAudioFormat %1").arg(index);
    if (index < -1 || index >= int(audioFormats.size()))
        return false;
    audioFormat_ = index;
    return true;
}

bool FakeCaptureSession::setPreview(bool on)
{
    calls << QString("setPreview %1").arg(on ? "on" : "off");
    if (!on) {
        previewing_ = false;
        return true;
    }
    // failPreview plays a device that cannot be opened.
    if (videoDevice_ < 0 || failPreview) {
        error_ = failPreview ? "the device cannot be opened" : "비디오 장치가 없습니다.";
        return false;
    }
    previewing_ = true;
    frame_ = testPicture(videoSize());
    // Emitted directly, so a connected view updates within this call.
    emit frameReady();
    return true;
}

bool FakeCaptureSession::startRecording(const RecordRequest& request)
{
    calls << "startRecording " + QString::fromStdString(request.path);
    lastRequest = request;
    // As in the real session, the descriptor is closed on failure too.
    if (failStart || videoDevice_ < 0) {
        if (request.fd >= 0)
            ::close(request.fd);
        error_ = failStart ? "the encoder cannot be opened" : "비디오 장치가 없습니다.";
        return false;
    }
    if (request.fd >= 0) {
        // A finished file that holds nothing.
        static const char kStandIn[] = "RIFF\4\0\0\0AVI ";
        ssize_t w = ::write(request.fd, kStandIn, sizeof kStandIn - 1);
        (void)w;
        ::close(request.fd);
    }
    recording_ = true;
    ++recordings;
    return true;
}

bool FakeCaptureSession::stopRecording()
{
    calls << "stopRecording";
    const bool was = recording_;
    recording_ = false;
    return was;
}

void FakeCaptureSession::abortRecording(const QString& error)
{
    // Does nothing when not recording, so the signal is not sent twice for one recording.
    if (!recording_)
        return;
    recording_ = false;
    emit recordingAborted(error);
}

QImage FakeCaptureSession::testPicture(QSize size)
{
    // An empty size, as with no device or format, gives a null picture.
    if (size.isEmpty())
        return QImage();
    QImage img(size, QImage::Format_RGB32);
    static const QRgb kBars[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
    QPainter p(&img);
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        // Integer division spreads the remainder over the bars: at width 320 the edges fall at 0,
        // 45, 91, 137, 182, 228, 274 and 320.
        const int x0 = size.width() * i / n, x1 = size.width() * (i + 1) / n;
        p.fillRect(QRect(x0, 0, x1 - x0, size.height()), QColor(kBars[i]));
    }
    return img;
}

}  // namespace zib::capture
