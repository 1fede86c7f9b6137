// How long it takes to refuse what cannot be used:
//   - files that are no media (text, nothing, a cut-off MP4, noise), a pipe,
//     a folder and a missing file, through the reader and through the player;
//   - pictures larger than the largest frame (a 16000 x 16000 PNG of a few
//     bytes, and one a pixel too wide);
//   - frame content whose header values lie at the ends of the 32-bit range.
// Each should take a few milliseconds at most: a header that claims a huge
// picture costs no memory or time, a pipe is never waited on, and tiles that
// start far outside the picture are never walked one by one.
//
// Usage: bench_refusals FOLDER GOOD_MP4 [RUNS]
// Prints, per case, the median and the longest time in milliseconds and, per
// group, the longest of all.  bench_refusals.sh makes the clip and times
// ffprobe over the same media files as the peer.
#include "av/media_open.h"
#include "av/playback.h"
#include "av/zibav.h"
#include "contentlib/ornalib.h"
#include "tools/content/content_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

using namespace zib;

namespace {

using Clock = std::chrono::steady_clock;

double medianAndLongest(const std::function<void()>& run, int runs, double* longest)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    *longest = ms.back();
    return ms[ms.size() / 2];
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const auto crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return be32(uint32_t(data.size())) + body + be32(crc);
}

// A PNG whose header claims width x height RGB pixels over a few bytes of data.
std::string claimedPng(uint32_t width, uint32_t height)
{
    std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    Bytef z[64];
    uLongf zlen = sizeof z;
    const Bytef zeros[16] = {};
    compress(z, &zlen, zeros, sizeof zeros);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string(reinterpret_cast<const char*>(z), zlen)) + pngChunk("IEND", "");
}

// The media files that must be refused; returns their paths.
std::vector<std::string> makeBadMedia(const std::string& dir, const std::string& goodMp4)
{
    QFile good(QString::fromStdString(goodMp4));
    if (!good.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", goodMp4.c_str());
        std::exit(2);
    }
    std::string noise(100000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 3) * 104729) & 0xFF);
    writeBytes(dir + "/text.avi", "this is no movie at all\n");
    writeBytes(dir + "/empty.wmv", "");
    writeBytes(dir + "/cut.mp4", good.read(2000).toStdString());
    writeBytes(dir + "/noise.mpg", noise);
    writeBytes(dir + "/huge.png", claimedPng(16000, 16000));
    QImage wide(av::kMaxSourceSide + 2, 2, QImage::Format_RGB32);
    wide.fill(Qt::red);
    wide.save(QString::fromStdString(dir + "/wide.png"));
    ::mkfifo((dir + "/fifo.avi").c_str(), 0600);
    std::filesystem::create_directories(dir + "/folder.avi");
    std::vector<std::string> out;
    for (const char* n : {"text.avi", "empty.wmv", "cut.mp4", "noise.mpg", "huge.png", "wide.png", "fifo.avi",
                          "folder.avi", "gone.avi"})
        out.push_back(dir + "/" + n);
    return out;
}

void putLe32(contentwriter::Bytes& bytes, int offset, int32_t value)
{
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(offset + i)] = uint8_t(v >> (8 * i));
}

// A 30 x 30 frame picture with 10 x 10 pieces, and every header field set in
// turn to values at the ends of the 32-bit range.
std::vector<std::string> makeExtremeFrames(const std::string& dir)
{
    Bitmap32 src(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            src.setPixel(x, y, color32(x * 8, y * 8, 100, 200));
    const contentwriter::Bytes body =
        contentwriter::encodeZimg(src, contentwriter::ColourCodec::Bmp, contentwriter::MaskCodec::Png);
    std::vector<std::string> out;
    const int32_t values[] = {INT32_MIN, -100000, -1, 0, 1, 100000, INT32_MAX};
    for (int field = 0; field < 21; ++field)
        for (int32_t v : values) {
            contentwriter::Bytes bytes = contentwriter::zfrm(contentwriter::FrameHeader{}, body);
            // Every piece 10 x 10, no inner area, then the one field changed.
            for (int f = 0; f < 16; ++f)
                putLe32(bytes, contentwriter::frameFieldOffset(f), 10);
            for (int f : {18, 19})
                putLe32(bytes, contentwriter::frameFieldOffset(f), INT32_MAX);
            putLe32(bytes, contentwriter::frameFieldOffset(field), v);
            const std::string path = dir + "/f" + std::to_string(out.size()) + ".zfrm";
            contentwriter::writeFile(path, bytes);
            out.push_back(path);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER GOOD_MP4 [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/refusals";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    double worstReader = 0, worstPlayer = 0, worstFrame = 0;
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    auto player = av::createPlayback(o);
    std::printf("%-12s %14s %14s\n", "file", "reader ms", "player ms");
    for (const std::string& path : makeBadMedia(dir, argv[2])) {
        double longR = 0, longP = 0;
        const double medR = medianAndLongest(
            [&] {
                if (av::ffmpegLibrary().openReader(path))
                    std::fprintf(stderr, "%s was not refused by the reader\n", path.c_str());
            },
            runs, &longR);
        const double medP = medianAndLongest(
            [&] {
                if (player->open(path))
                    std::fprintf(stderr, "%s was not refused by the player\n", path.c_str());
            },
            runs, &longP);
        std::printf("%-12s %6.2f (%6.2f) %6.2f (%6.2f)\n", std::filesystem::path(path).filename().c_str(), medR,
                    longR, medP, longP);
        worstReader = std::max(worstReader, longR);
        worstPlayer = std::max(worstPlayer, longP);
    }
    for (const std::string& path : makeExtremeFrames(dir)) {
        double longest = 0;
        medianAndLongest(
            [&] {
                Bitmap32 out;
                FrameContent(path.c_str(), &out, 2000, 1500);
            },
            std::max(1, runs / 3), &longest);
        worstFrame = std::max(worstFrame, longest);
    }
    std::printf("longest refusal: reader %.2f ms, player %.2f ms; longest frame with extreme header values "
                "(2000 x 1500): %.2f ms\n",
                worstReader, worstPlayer, worstFrame);
    return 0;
}
