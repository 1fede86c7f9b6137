// The playback at work, as the preview player runs it.
//
//   bench_playback play CLIP [SECONDS]
//     plays CLIP at real-time pace for SECONDS (default 10) or to its end,
//     with its sound pulled every 20 ms as an audio device would; compare
//     the CPU it takes with  ffmpeg -re -i CLIP -f null -  (bench_playback.sh).
//   bench_playback seek CLIP
//     exact seeks to 20 places, each 9.9 s after a key frame when the clip
//     has one every 10 s (the longest way from a key frame): prints the
//     longest and the median time from the seek to the frame shown.
#include "av/playback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace zib;

namespace {

int play(const char* clip, double seconds)
{
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Pulled;
    auto p = av::createPlayback(o);
    std::string error;
    if (!p->open(clip, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int64_t frames = 0;
    uint32_t sum = 0;
    QObject::connect(p.get(), &av::Playback::frameShown, [&](qint64) {
        ++frames;
        const Bitmap32& f = p->frame();
        sum += f.pixel(f.width() / 2, f.height() / 2);
    });
    // The device: 20 ms of sound every 20 ms.
    std::vector<uint8_t> buf(size_t(av::kBytesPerSecond / 50));
    QTimer device;
    device.setTimerType(Qt::PreciseTimer);
    QObject::connect(&device, &QTimer::timeout, [&] {
        p->pullSound(buf.data(), int64_t(buf.size()));
        sum += buf[0];
    });
    QObject::connect(p.get(), &av::Playback::ended, qApp, &QCoreApplication::quit);
    QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    device.start(20);
    p->play();
    qApp->exec();
    std::printf("%lld frames shown, %08x\n", static_cast<long long>(frames), sum);
    return 0;
}

int seek(const char* clip)
{
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    auto p = av::createPlayback(o);
    std::string error;
    if (!p->open(clip, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int64_t d = p->duration();
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        // Spread over the clip, each 9.9 s after a multiple of 10 s.
        const int64_t block = (d / av::kTicksPerSecond / 10) * i / 20;
        const int64_t t = std::min(d - av::kTicksPerSecond, block * 10 * av::kTicksPerSecond + 99'000'000);
        QElapsedTimer timer;
        timer.start();
        p->seek(t, av::SeekMode::Exact);
        if (!p->waitForFrame(10'000)) {
            std::fprintf(stderr, "no frame at %lld\n", static_cast<long long>(t));
            return 1;
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (p->frameTime() < t || p->frameTime() > t + av::kTicksPerSecond / 25) {
            std::fprintf(stderr, "seek to %lld landed at %lld\n", static_cast<long long>(t),
                         static_cast<long long>(p->frameTime()));
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("exact seek: longest %.1f ms, median %.1f ms over %zu seeks\n", ms.back(), ms[ms.size() / 2],
                ms.size());
    return ms.back() < 300.0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0)
        return play(argv[2], argc > 3 ? std::atof(argv[3]) : 10.0);
    if (argc >= 3 && std::strcmp(argv[1], "seek") == 0)
        return seek(argv[2]);
    std::fprintf(stderr, "usage: %s play CLIP [SECONDS] | seek CLIP\n", argv[0]);
    return 2;
}
