// The ending roll of N credits (a title and a content of three lines each,
// or LINES lines, 16-pixel letters), as the production makes it: laid out,
// then placed on every frame of a 10-second ending at 30 frames a second.
//
//   bench_ending_roll ENTRIES [WIDTH [HEIGHT [LINES]]]   (default 640 x 480, 3 lines)
//
// Prints the roll's height, the time to make it, the time to scroll it over
// all 300 frames, the frames that showed credits, the time to show every
// row of the roll once (frame after frame, a frame's height apart, as a
// slow scroll does), and the peak memory of the process.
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
        std::fprintf(stderr, "usage: %s ENTRIES [WIDTH [HEIGHT [LINES]]]\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int width = argc > 2 ? std::atoi(argv[2]) : 640;
    const int height = argc > 3 ? std::atoi(argv[3]) : 480;
    const int lines = argc > 4 ? std::atoi(argv[4]) : 3;
    if (n < 0 || width <= 0 || height <= 0 || lines <= 0) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<EndingObjPtr> entries;
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<EndingObj>();
        e->title = "역할 " + std::to_string(i + 1);
        if (lines == 3) {
            e->content = "홍길동 " + std::to_string(i) + "\r\nKim Chul-soo\r\n이영희";
        } else {
            // Names of every kind, one a line.
            const char* const names[] = {"홍길동", "Kim Chul-soo", "이영희", "Park Ji-sung (촬영)"};
            for (int l = 0; l < lines; ++l)
                e->content += (l ? "\r\n" : "") + std::string(names[l % 4]) + " " + std::to_string(l + 1);
        }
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

    // Every row once: the cost of the whole roll, which grows with its lines.
    const auto t2 = std::chrono::steady_clock::now();
    for (int64_t top = 0; top < roll.height(); top += height) {
        Bitmap32 frame = background;
        roll.draw(frame, int(-top));
    }
    const double everyRow = seconds(t2);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%d entries of %d content lines at %d x %d: roll %s %d rows, made in %.3f s, 300 frames in %.3f s "
                "(%d with credits), every row shown in %.3f s, peak %.1f MiB\n",
                n, lines, width, height, made ? "of" : "not made,", roll.height(), make, scroll, shown, everyRow,
                double(ru.ru_maxrss) / 1024.0);
    return 0;
}
