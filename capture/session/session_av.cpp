/*
 * Runs the capture session on libavdevice: it lists V4L2 cameras and ALSA microphones, plus lavfi
 * test graphs when asked, and keeps the chosen devices as indexes into those lists. Each input is
 * opened through an InputReader whose reading thread calls back into the session. Video frames go
 * to the active recorder and into a small pool of preview pictures, and frameReady is queued at
 * most once until latestFrame is read. The recorder is shared with the reading threads through
 * activeRecorder_ under recorderMutex_. Failures arrive as queued calls that act only if they
 * still concern the current input or recorder.
 */
#include "capture/session/session_av.h"

#include "capture/session/codec_tables.h"
#include "capture/session/input_reader.h"
#include "capture/str_res.h"

#include <QMetaObject>
#include <QPointer>

#include <unistd.h>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

namespace zib::capture {

namespace {

// Names shown in the device lists for the lavfi inputs; such devices have an empty url, and their
// filter graph is built when they are opened.
const char* const kTestCamera = "Test pattern (lavfi)";
const char* const kTestMicrophone = "Test tone (lavfi)";

// The picture formats the test camera offers; the first is its own.
const VideoFormat kTestFormats[] = {
    {"yuyv422", "YUYV", 320, 240, 30, 1},
    {"yuyv422", "YUYV", 640, 480, 30, 1},
    {"yuyv422", "YUYV", 176, 144, 15, 1},
};

// Sound formats offered for a microphone; -1 keeps the device's own.
const struct {
    // The order of this table is what audioFormatTexts lists and what setAudioFormat and
    // audioFormat count in.
    int rate;
    int channels;
} kAudioFormats[] = {{44100, 2}, {48000, 2}, {22050, 2}, {22050, 1}, {11025, 1}, {8000, 1}};
// The entries of the formats the devices give when none is chosen: the test
// tone's, and that of FFmpeg's ALSA input (48 kHz stereo).
constexpr int kTestToneFormat = 0;
// audioFormat reports these entries when no format is chosen, so the list can mark the entry that
// matches the device's default.
constexpr int kAlsaOwnFormat = 1;

// For 44100 and 2 this gives "PCM 44,100 Hz, 16 bit, stereo" in an English locale, since %L1
// groups digits the locale's way; any channel count other than 1 is called stereo.
QString audioFormatText(int rate, int channels)
{
    return QString("PCM %L1 Hz, 16 bit, %2").arg(rate).arg(channels == 1 ? "mono" : "stereo");
}

// Returns pairs of device name and description, with the name standing in for a missing
// description; an unknown driver or a failed listing gives an empty list.
std::vector<std::pair<std::string, std::string>> listSources(const char* driver)
{
    std::vector<std::pair<std::string, std::string>> out;
    const AVInputFormat* fmt = av_find_input_format(driver);
    if (!fmt)
        return out;
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(fmt, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* d = list->devices[i];
            if (d && d->device_name)
                out.emplace_back(d->device_name, d->device_description ? d->device_description : d->device_name);
        }
    }
    avdevice_free_list_devices(&list);
    return out;
}

// Descriptions can span lines; this joins them with commas so each fits one list entry, e.g.
// "Card\nUSB" becomes "Card, USB".
QString oneLine(const std::string& s)
{
    QString t = QString::fromStdString(s);
    t.replace('\n', ", ");
    return t.trimmed();
}

}  // namespace

AvCaptureSession::AvCaptureSession(bool testDevices, QObject* parent)
    : CaptureSession(parent), testDevices_(testDevices)
{
    // Registration lets av_find_input_format find the v4l2, alsa and lavfi inputs; FFmpeg logging
    // is cut down to errors.
    avdevice_register_all();
    av_log_set_level(AV_LOG_ERROR);
}

AvCaptureSession::~AvCaptureSession()
{
    // The recording is ended before the camera input is closed, with its error discarded, so the
    // recorder no longer takes frames when the reading thread goes.
    if (recorder_) {
        std::string ignored;
        endRecording(&ignored);
    }
    closeVideo();
}

// ---------------------------------------------------------------------------
// Devices

void AvCaptureSession::listDevices()
{
    video_.clear();
    audio_.clear();
    for (const auto& [name, desc] : listSources("v4l2"))
        video_.push_back({oneLine(desc), "v4l2", name});
    // Test devices come after the real ones, so real devices keep the same indexes whether or not
    // test devices are on.
    if (testDevices_)
        video_.push_back({kTestCamera, "lavfi", {}});
    for (const auto& [name, desc] : listSources("alsa"))
        if (name != "null")  // gives nothing but silence
            audio_.push_back({oneLine(desc), "alsa", name});
    if (testDevices_)
        audio_.push_back({kTestMicrophone, "lavfi", {}});
    listed_ = true;
}

QStringList AvCaptureSession::videoDeviceNames()
{
    // The list is kept while a device of it is in use, so that indexes stay.
    if (!listed_ || (videoDevice_ < 0 && !videoIn_))
        listDevices();
    QStringList out;
    for (const Device& d : video_)
        out << d.name;
    return out;
}

// Microphones are listed on the first call only; later calls reuse that list unless a camera
// listing has rebuilt both.
QStringList AvCaptureSession::audioDeviceNames()
{
    if (!listed_)
        listDevices();
    QStringList out;
    for (const Device& d : audio_)
        out << d.name;
    return out;
}

QStringList AvCaptureSession::videoCompressorNames() { return codecNames(videoCompressors()); }
QStringList AvCaptureSession::audioCompressorNames() { return codecNames(audioCompressors()); }

const AvCaptureSession::Device* AvCaptureSession::videoDev() const
{
    // Null when nothing is selected or the index no longer fits the list.
    return videoDevice_ >= 0 && videoDevice_ < int(video_.size()) ? &video_[size_t(videoDevice_)] : nullptr;
}

const AvCaptureSession::Device* AvCaptureSession::audioDev() const
{
    return audioDevice_ >= 0 && audioDevice_ < int(audio_.size()) ? &audio_[size_t(audioDevice_)] : nullptr;
}

// Choosing a camera ends any recording, with its error discarded, closes the preview and drops the
// chosen format of the old device; preview is not reopened here.
int AvCaptureSession::selectVideoDevice(int index)
{
    if (recorder_) {
        std::string ignored;
        endRecording(&ignored);
    }
    closeVideo();
    chosen_.reset();
    if (!listed_)
        listDevices();
    if (index < 0 || video_.empty())
        return videoDevice_ = -1;
    // Indexes past the end clamp to the last device, e.g. index 5 with 2 cameras selects 1; a
    // negative index clears the selection and returns -1.
    videoDevice_ = std::min(index, int(video_.size()) - 1);
    return videoDevice_;
}

int AvCaptureSession::selectAudioDevice(int index)
{
    if (!listed_)
        listDevices();
    // A newly chosen microphone starts from its own format again.
    audioFormat_ = -1;
    if (index < 0 || audio_.empty())
        return audioDevice_ = -1;
    audioDevice_ = std::min(index, int(audio_.size()) - 1);
    return audioDevice_;
}

// ---------------------------------------------------------------------------
// Formats and controls

std::vector<VideoFormat> AvCaptureSession::formats()
{
    const Device* d = videoDev();
    if (!d)
        return {};
    // The test camera offers the fixed table, while a V4L2 camera is asked through its device path
    // on each call.
    if (d->driver == "lavfi")
        return std::vector<VideoFormat>(std::begin(kTestFormats), std::end(kTestFormats));
    return listV4l2Formats(d->url);
}

VideoFormat AvCaptureSession::effectiveFormat()
{
    // A format the user chose wins; otherwise it is the device's present one, which for lavfi is
    // the first test format.
    if (chosen_)
        return *chosen_;
    const Device* d = videoDev();
    if (!d)
        return {};
    if (d->driver == "lavfi")
        return kTestFormats[0];
    return currentV4l2Format(d->url);
}

QStringList AvCaptureSession::formatTexts()
{
    QStringList out;
    for (const VideoFormat& f : formats())
        out << QString::fromStdString(f.text());
    return out;
}

QString AvCaptureSession::formatText()
{
    const VideoFormat f = effectiveFormat();
    // A zero width stands for no device or an unknown format, and gives an empty text.
    return f.width > 0 ? QString::fromStdString(f.text()) : QString();
}

bool AvCaptureSession::setFormatByText(const QString& text)
{
    const std::string t = text.toStdString();
    std::optional<VideoFormat> match;
    // Formats are matched on their display text; if several share a text, the last one wins.
    for (const VideoFormat& f : formats())
        if (f.text() == t)
            match = f;
    if (!match)
        return false;
    // The preview is closed and reopened around the change so the new format takes effect. While
    // recording the change is refused, and when not previewing the format is only stored for the
    // next open.
    const bool wasPreviewing = videoIn_ != nullptr;
    if (wasPreviewing && !recorder_)
        closeVideo();
    else if (recorder_)
        return false;  // the format stays while a recording runs
    chosen_ = match;
    if (wasPreviewing)
        openVideo();
    return true;
}

QSize AvCaptureSession::videoSize()
{
    const VideoFormat f = effectiveFormat();
    return f.width > 0 ? QSize(f.width, f.height) : QSize();
}

std::vector<VideoControl> AvCaptureSession::videoControls()
{
    const Device* d = videoDev();
    // Only V4L2 cameras have controls; test devices and no selection give none.
    if (!d || d->driver != "v4l2")
        return {};
    return listV4l2Controls(d->url);
}

bool AvCaptureSession::setVideoControl(unsigned id, int value)
{
    const Device* d = videoDev();
    return d && d->driver == "v4l2" && setV4l2Control(d->url, id, value);
}

QStringList AvCaptureSession::audioFormatTexts()
{
    QStringList out;
    if (!audioDev())
        return out;
    for (const auto& f : kAudioFormats)
        out << audioFormatText(f.rate, f.channels);
    return out;
}

int AvCaptureSession::audioFormat() const
{
    // -1 stands for the device's own format, which is reported as the table entry matching it.
    if (audioFormat_ >= 0)
        return audioFormat_;
    const Device* d = audioDev();
    if (!d)
        return -1;
    return d->driver == "lavfi" ? kTestToneFormat : kAlsaOwnFormat;
}

bool AvCaptureSession::setAudioFormat(int index)
{
    // Accepts -1 through the last table entry; refused while recording, because the microphone was
    // opened with the old format.
    if (index < -1 || index >= int(std::size(kAudioFormats)) || recorder_)
        return false;
    audioFormat_ = index;
    return true;
}

// ---------------------------------------------------------------------------
// Preview

std::string AvCaptureSession::lavfiVideoGraph(const VideoFormat& f) const
{
    // Colour bars with a small green square near the bottom edge that moves
    // on by 8 pixels with every picture, so that no two pictures in a row
    // are alike.
    const std::string rate = std::to_string(f.rateNum) + "/" + std::to_string(f.rateDen);
    // With 320x240 at 30/1 this gives smptebars=size=320x240:rate=30/1; a lifetime of 5 adds
    // :duration=5, which ends the input as a pulled-out camera would.
    std::string g = "smptebars=size=" + std::to_string(f.width) + "x" + std::to_string(f.height) + ":rate=" + rate;
    if (testLifetime_ > 0)
        g += ":duration=" + std::to_string(testLifetime_);
    // The overlay's x runs through mod(n*8,W-w): at 320 wide the 8-pixel square steps 0, 8, … up
    // to 304 and wraps. shortest=1 ends the output with the bars, format converts to the format's
    // input pixel format, and realtime paces frames to the clock.
    return g + "[bars];color=c=0x00FF00:size=8x8:rate=" + rate +
           "[mark];[bars][mark]overlay=x='mod(n*8,W-w)':y=H-h-2:shortest=1,format=" + f.inputFormat + ",realtime";
}

std::string AvCaptureSession::lavfiAudioGraph() const
{
    // Without a chosen format the tone uses entry 0, the test tone's own format.
    const int format = audioFormat_ >= 0 ? audioFormat_ : kTestToneFormat;
    const int rate = kAudioFormats[format].rate, channels = kAudioFormats[format].channels;
    std::string g = "sine=frequency=440:sample_rate=" + std::to_string(rate);
    if (testLifetime_ > 0)
        g += ":duration=" + std::to_string(testLifetime_);
    // asetnsamples makes each frame a fiftieth of a second: 44100 Hz gives 882 samples, 8000 Hz
    // gives 160.
    return g + ",aformat=sample_fmts=s16:channel_layouts=" + (channels == 1 ? "mono" : "stereo") +
           ",asetnsamples=n=" + std::to_string(rate / 50) + ",arealtime";
}

bool AvCaptureSession::openVideo()
{
    const Device* d = videoDev();
    if (!d) {
        error_ = caption(u"비디오 장치가 없습니다.");
        return false;
    }
    AVDictionary* opts = nullptr;
    std::string url = d->url;
    // For the test camera the empty url is replaced by a graph of the chosen or first test format.
    // A V4L2 camera gets the chosen format as demuxer options; without one it opens with whatever
    // it is set to.
    if (d->driver == "lavfi") {
        url = lavfiVideoGraph(chosen_ ? *chosen_ : kTestFormats[0]);
    } else if (chosen_) {
        av_dict_set(&opts, "input_format", chosen_->inputFormat.c_str(), 0);
        av_dict_set(&opts, "video_size",
                    (std::to_string(chosen_->width) + "x" + std::to_string(chosen_->height)).c_str(), 0);
        // A format without a known rate leaves the frame rate to the device.
        if (chosen_->rateNum > 0)
            av_dict_set(&opts, "framerate",
                        (std::to_string(chosen_->rateNum) + "/" + std::to_string(chosen_->rateDen)).c_str(), 0);
    }
    auto in = std::make_unique<InputReader>();
    std::string err;
    if (!in->open(d->driver, url, &opts, AVMEDIA_TYPE_VIDEO, &err)) {
        error_ = caption(u"비디오 장치를 열 수 없습니다.") + " (" + QString::fromStdString(err) + ")";
        return false;
    }
    // Cleared so that the first frame of the new input queues a frameReady even if an earlier one
    // was never fetched.
    framePending_ = false;
    // The end of an input that has since been closed (a camera that went
    // away just as the user chose another device or format) arrives after
    // the new one has started; it concerns only the input that sent it.
    const uint64_t input = ++videoInputs_;
    // The frame callback runs on the reading thread. The end callback is queued to the session's
    // thread, so onVideoEnded and the state it touches stay on that thread.
    in->start([this](const AVFrame* f, int64_t t, AVRational tb) { onVideoFrame(f, t, tb); },
              [this, input](const std::string& e) {
                  QMetaObject::invokeMethod(
                      this,
                      [this, input, e] {
                          if (input == videoInputs_)
                              onVideoEnded(e);
                      },
                      Qt::QueuedConnection);
              });
    videoIn_ = std::move(in);
    return true;
}

void AvCaptureSession::closeVideo()
{
    // The last picture is cleared as well, so latestFrame gives a null image while no camera is
    // open.
    if (videoIn_) {
        videoIn_->stop();
        videoIn_.reset();
    }
    std::lock_guard<std::mutex> lock(frameMutex_);
    latest_ = QImage();
}

bool AvCaptureSession::setPreview(bool on)
{
    // Turning preview off keeps the camera open while recording, since the recording takes its
    // frames from the same input.
    if (!on) {
        if (!recorder_)
            closeVideo();
        return true;
    }
    if (videoIn_)
        return true;
    return openVideo();
}

bool AvCaptureSession::previewing() const { return videoIn_ != nullptr; }

void AvCaptureSession::onVideoFrame(const AVFrame* f, int64_t t, AVRational tb)
{
    // Frames without a timestamp are stamped with the monotonic clock in microseconds, and the
    // time base is set to match.
    if (t == AV_NOPTS_VALUE) {
        t = av_gettime_relative();
        tb = AVRational{1, 1000000};
    }
    {
        // The lock lets endRecording drop the recorder without a frame being pushed halfway
        // through.
        std::lock_guard<std::mutex> lock(recorderMutex_);
        if (activeRecorder_)
            activeRecorder_->pushVideo(f, t, tb);
    }
    // The preview: the newest picture replaces the one before.
    if (f->width <= 0 || f->height <= 0)
        return;
    // The frame is converted into a free pool picture of this size when there is one, so a picture
    // is not allocated for every frame.
    QImage img = previewBuffer(QSize(f->width, f->height));
    if (!preview_.convert(f, img))
        return;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // After the swap, img holds the previous picture, which may still be shared with a copy
        // handed out by latestFrame.
        std::swap(latest_, img);
    }
    // The picture before goes back to the pool; it is written again only
    // once nobody else holds it.
    previewPool_[previewPoolNext_] = std::move(img);
    // Round robin over the kPreviewPool slots; whatever a slot held is simply replaced.
    previewPoolNext_ = (previewPoolNext_ + 1) % kPreviewPool;
    // Only one frameReady is queued at a time. The flag stays set until latestFrame clears it, so
    // a slow view does not pile up events.
    if (!framePending_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { emit frameReady(); }, Qt::QueuedConnection);
}

QImage AvCaptureSession::previewBuffer(QSize size)
{
    // isDetached is false while a copy from latestFrame is still held somewhere, so such a picture
    // is skipped rather than overwritten; taking one leaves its slot empty.
    for (QImage& p : previewPool_)
        if (p.size() == size && p.isDetached())
            return std::exchange(p, QImage());
    return QImage(size, QImage::Format_RGB32);
}

QImage AvCaptureSession::latestFrame() const
{
    // Clearing the flag before reading lets a frame that arrives during this call queue a new
    // notice.
    const_cast<std::atomic<bool>&>(framePending_).store(false);
    std::lock_guard<std::mutex> lock(frameMutex_);
    return latest_;
}

QImage AvCaptureSession::grabFrame()
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    // A deep copy, so the caller's picture shares no data with the preview pool.
    return latest_.copy();
}

void AvCaptureSession::onVideoEnded(const std::string& error)
{
    // Nothing to report once the camera has already been closed.
    if (!videoIn_)
        return;
    const QString why = caption(u"카메라에서 영상이 더 이상 들어오지 않습니다.") +
                        (error.empty() ? QString() : " (" + QString::fromStdString(error) + ")");
    // During a recording the file is finished first, with its own error discarded, and both
    // recordingAborted and previewFailed carry the same reason.
    if (recorder_) {
        std::string ignored;
        endRecording(&ignored);
        closeVideo();
        error_ = why;
        emit recordingAborted(why);
    } else {
        closeVideo();
    }
    error_ = why;
    emit previewFailed(why);
}

// ---------------------------------------------------------------------------
// Recording

bool AvCaptureSession::startRecording(const RecordRequest& request)
{
    // fd belongs to this call until it is handed to the recorder; fail closes it if it is still
    // held and stores the reason for lastError.
    int fd = request.fd;
    auto fail = [&](const QString& why) {
        if (fd >= 0)
            ::close(fd);
        error_ = why;
        return false;
    };
    if (recorder_)
        return fail(caption(u"이미 녹화하고 있습니다."));
    // Recording takes its frames from the camera input, which is opened here when preview was off.
    if (!videoIn_ && !openVideo())
        return fail(error_);
    const AVCodecContext* vdec = videoIn_->decoder();
    RecorderVideoInput vin;
    const VideoFormat f = effectiveFormat();
    // Decoder values win, and the format's size fills in when the decoder reports none.
    vin.width = vdec->width > 0 ? vdec->width : f.width;
    vin.height = vdec->height > 0 ? vdec->height : f.height;
    vin.format = vdec->pix_fmt;
    // Frame rate chain: the reader's rate, else the format's rate, else 30/1.
    AVRational rate = videoIn_->frameRate();
    if (rate.num <= 0 && f.rateNum > 0)
        rate = AVRational{f.rateNum, f.rateDen};
    if (rate.num <= 0)
        rate = AVRational{30, 1};
    vin.frameRate = rate;

    RecorderAudioInput ain;
    std::unique_ptr<InputReader> audio;
    const Device* ad = request.useAudio ? audioDev() : nullptr;
    // The microphone is opened before the recorder so its decoder's rate, channels and sample
    // format can describe the audio stream. If it fails, only the descriptor is closed and the
    // camera stays open.
    if (ad) {
        AVDictionary* opts = nullptr;
        std::string url = ad->url;
        if (ad->driver == "lavfi") {
            url = lavfiAudioGraph();
        } else if (audioFormat_ >= 0) {
            av_dict_set_int(&opts, "sample_rate", kAudioFormats[audioFormat_].rate, 0);
            av_dict_set_int(&opts, "channels", kAudioFormats[audioFormat_].channels, 0);
        }
        audio = std::make_unique<InputReader>();
        std::string err;
        if (!audio->open(ad->driver, url, &opts, AVMEDIA_TYPE_AUDIO, &err))
            return fail(caption(u"오디오 장치를 열 수 없습니다.") + " (" + QString::fromStdString(err) + ")");
        const AVCodecContext* adec = audio->decoder();
        ain.sampleRate = adec->sample_rate;
        ain.channels = adec->ch_layout.nb_channels;
        ain.format = adec->sample_fmt;
    }

    auto rec = std::make_shared<AviRecorder>();
    std::string err;
    // The recordingFile hook lets tests wrap the descriptor; otherwise a plain RecordingFile takes
    // it.
    std::unique_ptr<RecordingFile> file = recordingFile ? recordingFile(fd) : std::make_unique<RecordingFile>(fd);
    const bool ok = rec->open(std::move(file), videoEncoderFor(request.videoCompressor), vin,
                              audioEncoderFor(request.audioCompressor), ad ? &ain : nullptr, &err);
    fd = -1;  // the recorder owns it now
    // The descriptor has already gone with the file, so on failure fail closes nothing and only
    // stores the reason.
    if (!ok)
        return fail(QString::fromStdString(err));
    std::weak_ptr<AviRecorder> weak = rec;
    // onFailure is queued to the session's thread and ignored once a newer recorder, or none, is
    // current. A strong pointer here would keep rec alive through its own member.
    rec->onFailure = [this, weak](const std::string& e) {
        QMetaObject::invokeMethod(
            this,
            [this, weak, e] {
                if (auto r = weak.lock(); r && r == recorder_)
                    onRecorderFailed(e);
            },
            Qt::QueuedConnection);
    };
    recorder_ = rec;
    recordStart_ = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(recorderMutex_);
        // From here on the reading threads hand frames to this recorder.
        activeRecorder_ = rec;
    }
    // Audio starts only after activeRecorder_ is set, so its first frames find the recorder.
    if (audio) {
        audio->start([this](const AVFrame* fr, int64_t, AVRational) { onAudioFrame(fr); },
                     [this, weak](const std::string& e) {
                         // A microphone that goes away ends its recording as
                         // well (not one started after it).
                         QMetaObject::invokeMethod(
                             this,
                             [this, weak, e] {
                                 if (auto r = weak.lock(); r && r == recorder_)
                                     onRecorderFailed(caption(u"오디오 장치에서 소리가 더 이상 들어오지 않습니다.")
                                                          .toStdString() +
                                                      (e.empty() ? "" : " (" + e + ")"));
                             },
                             Qt::QueuedConnection);
                     });
        audioIn_ = std::move(audio);
    }
    return true;
}

void AvCaptureSession::onAudioFrame(const AVFrame* f)
{
    std::lock_guard<std::mutex> lock(recorderMutex_);
    if (activeRecorder_)
        activeRecorder_->pushAudio(f);
}

bool AvCaptureSession::endRecording(std::string* error)
{
    // The audio stops and activeRecorder_ is cleared before finish, so no reading thread pushes
    // into a file that is being closed.
    if (audioIn_) {
        audioIn_->stop();
        audioIn_.reset();
    }
    {
        std::lock_guard<std::mutex> lock(recorderMutex_);
        activeRecorder_.reset();
    }
    std::shared_ptr<AviRecorder> rec = std::move(recorder_);
    recorder_.reset();
    // Returns true when there is nothing to end, e.g. on a second call.
    if (!rec)
        return true;
    const bool ok = rec->finish(error);
    // The counts are kept for lastDroppedFrames, lastWrittenFrames, lastRecordingEmpty and
    // lastRecordingSecondsCut after the recorder is gone.
    lastDropped_ = rec->videoFramesDropped();
    lastWritten_ = rec->videoFramesWritten();
    lastPictures_ = rec->picturesInFile();
    lastSecondsCut_ = rec->secondsCut();
    return ok;
}

bool AvCaptureSession::stopRecording()
{
    // False when not recording, with lastError left as it was.
    if (!recorder_)
        return false;
    std::string err;
    const bool ok = endRecording(&err);
    if (!ok)
        error_ = QString::fromStdString(err);
    return ok;
}

void AvCaptureSession::onRecorderFailed(const std::string& error)
{
    // Finishing the file may add to the reason (when not even its index
    // could be written).
    std::string finished;
    endRecording(&finished);
    // The error from finishing replaces the first reason when there is one.
    error_ = QString::fromStdString(finished.empty() ? error : finished);
    emit recordingAborted(error_);
}

int64_t AvCaptureSession::recordedFrames() const { return recorder_ ? recorder_->videoFramesWritten() : 0; }

qint64 AvCaptureSession::recordPosition() const
{
    if (!recorder_)
        return 0;
    // This is wall time since the start, not recorded time: 2.5 s after the start it gives 2500,
    // however many frames were dropped.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - recordStart_)
        .count();
}

}  // namespace zib::capture
