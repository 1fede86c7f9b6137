// A whole production as the editor runs it: one video cut of CLIP with a
// picture object (PNG) at (40, 40) and a subtitle 75 pixels above the
// bottom, written at WxH and 2000 kbit/s to each format asked for (default:
// WMV, then FLV), as OUTDIR/ours.<ext>.  bench_produce.sh runs it against
// the ffmpeg program doing the same decode, overlay, text and encode.
//
// Usage: bench_produce CLIP STICKER.png OUTDIR [WxH [SECONDS [FORMAT ...]]]
#include "engine/cut_info.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_text.h"
#include "engine/writer/production.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zib;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CLIP STICKER.png OUTDIR [WxH [SECONDS [FORMAT ...]]]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    QGuiApplication app(qargc, argv);  // fonts for the subtitle

    const std::string clip = argv[1];
    const QImage sticker(QString::fromLocal8Bit(argv[2]));
    if (sticker.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string outDir = argv[3];
    int width = 640, height = 480;
    if (argc > 4 && std::sscanf(argv[4], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bad size %s\n", argv[4]);
        return 2;
    }
    const int64_t length = (argc > 5 ? std::atoll(argv[5]) : 20) * av::kTicksPerSecond;
    std::vector<int> formats;
    for (int i = 6; i < argc; ++i)
        formats.push_back(std::atoi(argv[i]));
    if (formats.empty())
        formats = {0, 1};

    int status = 0;
    for (int format : formats) {
        CutInfo cut;
        cut.kind = CutKind::Video;
        cut.sourceFile = clip;
        cut.start = 0;
        cut.end = length;
        cut.checked = true;
        auto pic = std::make_unique<BmpFrameObj>();
        pic->picture = Bitmap32::fromImage(sticker);
        pic->picture.setDrawMode(DrawMode::Blend);
        pic->rect = {40, 40, 40 + sticker.width(), 40 + sticker.height()};
        pic->start = 0;
        pic->duration = cut.end;
        cut.objects.AddObject(FrameObjList::Picture, std::move(pic));
        auto text = std::make_unique<TextFrameObj>();
        text->text = "Subtitle on every frame";
        text->font.color = 0x00FFFFFF;
        text->rect = {40, height - 80, width - 40, height - 30};
        text->start = 0;
        text->duration = cut.end;
        cut.objects.AddText(std::move(text));

        ProductionSettings s;
        s.format = format;
        s.width = width;
        s.height = height;
        s.bitRate = 2000;
        s.outputPath = outDir + "/ours" + av::formatExtension(format);
        Production production;
        int frames = 0;
        production.onFrameWritten = [&](WriteManager&) { ++frames; };
        const auto t0 = std::chrono::steady_clock::now();
        const ProductionResult r = production.run({&cut}, s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.ok()) {
            std::fprintf(stderr, "format %d: %s\n", format, r.message.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %d frames in %.2f s (%.1f frames/s)\n", Production::FormatName(format).c_str(), frames,
                    seconds, frames / seconds);
    }
    return status;
}
