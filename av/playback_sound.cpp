#include "av/playback_sound.h"

#include "av/zibav.h"

#ifdef ZIB_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#endif

namespace zib::av {

#ifdef ZIB_HAVE_QT_MULTIMEDIA

namespace {

// The device the sink reads: whatever the playback hands over.
class PullDevice final : public QIODevice {
public:
    explicit PullDevice(SoundOutput::Pull pull) : pull_(std::move(pull)) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        const int64_t n = maxlen / kBytesPerSampleFrame * kBytesPerSampleFrame;
        if (n <= 0)
            return 0;
        return pull_(reinterpret_cast<uint8_t*>(data), n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundOutput::Pull pull_;
};

class QtSoundOutput final : public SoundOutput {
public:
    QtSoundOutput(const QAudioDevice& device, const QAudioFormat& format, Pull pull)
        : device_(std::move(pull)), sink_(device, format)
    {
        // About a fifth of a second in the device: small enough for the
        // picture to stay with the sound, large enough not to break up.
        sink_.setBufferSize(kBytesPerSecond / 5 / kBytesPerSampleFrame * kBytesPerSampleFrame);
        device_.open(QIODevice::ReadOnly);
    }
    ~QtSoundOutput() override
    {
        sink_.stop();
        device_.close();
    }

    void resume() override
    {
        if (!started_) {
            started_ = true;
            sink_.start(&device_);
        } else {
            sink_.resume();
        }
    }
    void suspend() override
    {
        if (started_)
            sink_.suspend();
    }
    int64_t latency() const override
    {
        const qint64 held = std::max<qint64>(0, sink_.bufferSize() - sink_.bytesFree());
        return held * kTicksPerSecond / kBytesPerSecond;
    }

private:
    PullDevice device_;
    QAudioSink sink_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::openDefault(Pull pull)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return nullptr;
    return std::make_unique<QtSoundOutput>(device, format, std::move(pull));
}

#else

std::unique_ptr<SoundOutput> SoundOutput::openDefault(Pull) { return nullptr; }

#endif

}  // namespace zib::av
