// The ending roll of N credits (a title and a three-line content each,
// 16-pixel letters), as the production makes it: laid out, then placed on
// every frame of a 10-second ending at 30 frames a second.
//
//   bench_ending_roll ENTRIES [WIDTH [HEIGHT]]   (default 640 x 480)
//
// Prints the roll's height, the time to make it, the time to scroll it over
// all 300 frames, the frames that showed credits and the peak memory of the
// process.
#include "engine/ending_roll.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zib;

namespace {

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENTRIES [WIDTH [HEIGHT]]\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int width = argc > 2 ? std::atoi(argv[2]) : 640;
    const int height = argc > 3 ? std::atoi(argv[3]) : 480;
    if (n < 0 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<EndingObjPtr> entries;
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<EndingObj>();
        e->title = "역할 " + std::to_string(i + 1);
        e->content = "홍길동 " + std::to_string(i) + "\r\nKim Chul-soo\r\n이영희";
        e->titleFont.name = e->contentFont.name = "굴림";
        e->titleFont.height = e->contentFont.height = 16;
        e->titleFont.color = 0x00FFFF;
        e->contentFont.color = 0xFFFFFF;
        entries.push_back(std::move(e));
    }

    const auto t0 = std::chrono::steady_clock::now();
    EndingRoll roll;
    const bool made = MakeEndingRoll(roll, entries, width, height);
    const double make = seconds(t0);

    const Bitmap32 background(width, height, 0xFF000000);
    const int64_t T = 100'000'000;  // 10 s
    int shown = 0;
    const auto t1 = std::chrono::steady_clock::now();
    for (int k = 0; k < 300; ++k) {
        Bitmap32 frame = background;
        PlaceEndingRoll(frame, roll, k * T / 300, T);
        shown += frame != background;
    }
    const double scroll = seconds(t1);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%d entries at %d x %d: roll %s %d rows, made in %.3f s, 300 frames in %.3f s (%d with credits), "
                "peak %.1f MiB\n",
                n, width, height, made ? "of" : "not made,", roll.height(), make, scroll, shown,
                double(ru.ru_maxrss) / 1024.0);
    return 0;
}
