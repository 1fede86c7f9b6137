// Feeding the program's recorder as a camera and a microphone do, but as
// fast as it writes, for the capture tests; and recordings that a kill left
// unfinished: the recorder writes into a file made by the program's own
// opening function, in a child process that is killed before it finishes
// the file, as a crash or `kill -9` leaves it.
#pragma once

#include "camera_pictures.h"

#include "capture/capture_settings.h"
#include "capture/session/avi_recorder.h"
#include "capture/session/recording_file.h"
#include "capture/strip_record.h"
#include "tests/common/fork_alone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace zib::capture::test {

// `samples` samples of a stereo tone at `rate`, from sample `start` on.
inline AVFrame* toneFrame(int64_t start, int rate, int samples)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = rate;
    av_channel_layout_default(&f->ch_layout, 2);
    f->nb_samples = samples;
    av_frame_get_buffer(f, 0);
    // A saw tooth of 100 samples: the first one is worked out, the rest
    // copied.
    constexpr int kPeriod = 100;
    auto* s = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < std::min(kPeriod, samples); ++i)
        s[2 * i] = s[2 * i + 1] = int16_t(((start + i) % kPeriod - 50) * 200);
    for (int i = kPeriod; i < samples; i += kPeriod)
        std::memcpy(s + 2 * i, s, sizeof(int16_t) * 2 * size_t(std::min(kPeriod, samples - i)));
    return f;
}

// What the recorder is fed: its compressors, the camera's pictures, one every
// `slotsPerPicture` frame slots of a thirtieth of a second (or in the slots
// `slotOf` gives), and with sound the tone in between.
struct RecorderFeed {
    const char* videoEncoder = "mjpeg";
    const char* audioEncoder = nullptr;  // none: no sound
    RecorderVideoInput camera = cameraInput();
    AVFrame* (*picture)(int n) = cameraPicture;
    int slotsPerPicture = 1;
    // When given, the frame slot of picture n (rising), as when the camera's
    // pictures between were dropped; else n * slotsPerPicture.
    int64_t (*slotOf)(int n) = nullptr;
    int soundRate = 44100;

    int64_t slot(int n) const { return slotOf ? slotOf(n) : int64_t(n) * slotsPerPicture; }

    bool open(AviRecorder& rec, std::unique_ptr<RecordingFile> file, std::string* error) const
    {
        const RecorderAudioInput sound{soundRate, 2, AV_SAMPLE_FMT_S16};
        return rec.open(std::move(file), videoEncoder, camera, audioEncoder ? audioEncoder : "",
                        audioEncoder ? &sound : nullptr, error);
    }
    // Hands over picture n and the sound up to the next one, then waits
    // until the picture is written, so that none is dropped.  False once the
    // recorder has failed.
    bool feed(AviRecorder& rec, int n) const
    {
        AVFrame* f = picture(n);
        rec.pushVideo(f, slot(n), AVRational{1, 30});
        av_frame_free(&f);
        // The sound in stretches of a fiftieth of a second, as a microphone
        // gives it.
        const int64_t from = slot(n) * soundRate / 30, to = slot(n + 1) * soundRate / 30;
        for (int64_t at = from; audioEncoder && at < to; at += soundRate / 50) {
            f = toneFrame(at, soundRate, int(std::min<int64_t>(soundRate / 50, to - at)));
            rec.pushAudio(f);
            av_frame_free(&f);
        }
        while (rec.videoFramesWritten() < n + 1 && !rec.failed())
            std::this_thread::yield();
        return !rec.failed();
    }
};

// A recording that a kill ends.
struct KilledRecording {
    RecorderFeed feed;
    // Asked after each picture n is written, with the file's descriptor:
    // whether the kill comes now.  Without it the kill comes before the
    // first picture.
    std::function<bool(int n, int fd)> enough;
    // When given, the child first names the recording in a strip record of
    // its own there, as the program does.
    std::string recordFolder;
};

// Records in a child process into the next free file of the folder and
// kills the child; answers the file's path.
inline std::string killedRecording(const std::string& folder, const KilledRecording& how)
{
    std::string path;
    const int fd = createNextFreeFile(folder, "video", "avi", &path);
    EXPECT_GE(fd, 0);
    const pid_t child = zib::test::forkAlone();
    if (child == 0) {
        StripRecord record;
        std::vector<RecordedFile> ended;
        if (!how.recordFolder.empty() && !(record.open(how.recordFolder, &ended) && record.write({}, path)))
            ::_exit(4);
        AviRecorder rec;
        std::string error;
        const int watched = ::dup(fd);
        if (!how.feed.open(rec, std::make_unique<RecordingFile>(fd), &error))
            ::_exit(2);
        for (int n = 0; how.enough; ++n) {
            if (!how.feed.feed(rec, n))
                ::_exit(5);
            if (how.enough(n, watched))
                break;
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    ::close(fd);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recording child ended with " << status;
    return path;
}

// The same, killed once `frames` pictures are written (0: before the first).
inline std::string killedRecording(const std::string& folder, const char* videoEncoder, const char* audioEncoder,
                                   int frames, const std::string& recordFolder = {})
{
    KilledRecording how;
    how.feed.videoEncoder = videoEncoder;
    how.feed.audioEncoder = audioEncoder;
    how.recordFolder = recordFolder;
    if (frames > 0)
        how.enough = [frames](int n, int) { return n + 1 >= frames; };
    return killedRecording(folder, how);
}

}  // namespace zib::capture::test
