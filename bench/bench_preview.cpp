// The object dialogs' preview composition against decoding.
//
//   bench_preview CLIP BALLOON.ztxt
//   bench_preview --pass NAME CLIP BALLOON.ztxt
//
// Decodes every frame of CLIP once and times it (process CPU); then decodes
// them again for each object dialog and composes every frame as its preview
// does (DlgObjBase::ComposeFrame: turned as the cut says, fitted into the
// 640 x 480 output frame, then the dialog's objects: five subtitles, two
// balloons, a filter object), and once with all eight.  Prints each
// composition's cost as a ratio of the decoding's (at most 1.0 keeps the
// preview at the clip's frame rate on one core beside the decoder).
//
// With --pass the program does one thing, for timing the whole process from
// outside: NAME subtitles, balloons, filter or all decodes the clip once and
// composes every frame for that dialog; NAME decode decodes the clip twice
// and composes nothing.  Both set up the same objects, so "all" costs no
// more than "decode" exactly when the composition costs no more than
// decoding the same frames.  Every mode first draws the objects once on a
// blank frame (fonts and glyphs loaded), as the dialog does when it opens.
//
// With --plain or --avx2 first, the pixel loops run as on a processor
// without vector units or with AVX2 but no AVX-512.
#include "av/zibav.h"
#include "engine/cut_info.h"
#include "engine/effects/byte_tables.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "editor/objects/dlg_obj_base.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace zib;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc >= 2 && (std::strcmp(argv[1], "--plain") == 0 || std::strcmp(argv[1], "--avx2") == 0)) {
        const VectorLoops limit = argv[1][2] == 'p' ? VectorLoops::Plain : VectorLoops::Avx2;
        SetByteTablesLoopsLimit(limit);
        setBlendRunsLoopsLimit(limit);
        ++argv;
        --argc;
    }
    const char* only = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--pass") == 0) {
        only = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--plain|--avx2] [--pass subtitles|balloons|filter|all|decode] CLIP BALLOON.ztxt\n", argv[0]);
        return 2;
    }
    CutInfo cut;
    cut.kind = CutKind::Video;
    cut.sourceFile = argv[1];
    cut.start = 0;
    cut.end = av::kMaxTicks;
    const char* texts[] = {"첫 번째 자막입니다", "Second subtitle", "세 번째\r\n두 줄 자막", "4번 자막 - subtitle",
                           "다섯 번째"};
    for (int i = 0; i < 5; ++i) {
        auto t = std::make_unique<TextFrameObj>();
        t->text = texts[i];
        t->rect = {20 + i * 40, 20 + i * 85, 330 + i * 40, 90 + i * 85};
        t->start = 0;
        t->duration = av::kMaxTicks;
        t->font.name = "굴림";
        t->font.color = 0x00FFFF;
        t->font.style = fsBold;
        cut.objects.AddText(std::move(t));
    }
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = argv[2];
        b->rect = {300 + i * 150, 40 + i * 200, 450 + i * 150, 190 + i * 200};
        b->SetText("말풍선\r\nballoon");
        b->start = 0;
        b->duration = av::kMaxTicks;
        b->Prepare();
        if (b->picture.empty()) {
            std::fprintf(stderr, "no balloon picture in %s\n", argv[2]);
            return 1;
        }
        cut.objects.AddBalloon(std::move(b));
    }
    auto f = std::make_unique<FrameFilterObj>();
    f->brightness = 20;
    f->contrast = 15;
    f->start = 0;
    f->duration = av::kMaxTicks;
    cut.objects.AddObject(FrameObjList::Filter, std::move(f));

    auto reader = av::ffmpegLibrary().openReader(argv[1]);
    if (!reader) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // Each dialog's preview draws the objects of its own kind while playing
    // (the filter dialog's preview composes after seeks and changes only).
    struct Pass {
        const char* key;
        const char* name;
        bool filters, balloons, texts;
    };
    const Pass passes[] = {
        {"subtitles", "subtitle dialog (5 subtitles)", false, false, true},
        {"balloons", "balloon dialog (2 balloons)", false, true, false},
        {"filter", "filter dialog (1 filter)", true, false, false},
        {"all", "all eight objects at once", true, true, true},
    };
    uint32_t sum = 0;
    Bitmap32 scratch, view(640, 480);
    auto compose = [&](const Pass& pass) {
        reader->copy(0, av::kMaxTicks,
                     [&](int64_t t, const Bitmap32& b) {
                         DlgObjBase::ComposeFrame(b, &cut, scratch, view);
                         if (pass.filters)
                             cut.objects.DrawFilters(t, view);
                         if (pass.balloons)
                             cut.objects.DrawList(FrameObjList::Balloon, t, view);
                         if (pass.texts)
                             cut.objects.DrawList(FrameObjList::Text, t, view);
                         sum += view.pixel(320, 240);
                         return 0;
                     },
                     nullptr);
    };
    auto decodeAll = [&] {
        int frames = 0;
        reader->copy(0, av::kMaxTicks,
                     [&](int64_t, const Bitmap32& b) {
                         sum += b.pixel(b.width() / 2, b.height() / 2);
                         ++frames;
                         return 0;
                     },
                     nullptr);
        return frames;
    };
    // Set-up common to every mode: the objects drawn once on a blank frame,
    // as a dialog shows them when it opens, so that fonts and glyphs are
    // loaded before anything is timed and the timed work is per frame.
    cut.objects.DrawFilters(0, view);
    cut.objects.DrawList(FrameObjList::Balloon, 0, view);
    cut.objects.DrawList(FrameObjList::Text, 0, view);
    sum += view.pixel(320, 240);

    if (only != nullptr) {
        if (std::strcmp(only, "decode") == 0) {
            decodeAll();
            decodeAll();
            std::printf("(%08x)\n", sum);
            return 0;
        }
        for (const Pass& pass : passes)
            if (std::strcmp(only, pass.key) == 0) {
                compose(pass);
                std::printf("(%08x)\n", sum);
                return 0;
            }
        std::fprintf(stderr, "unknown pass %s\n", only);
        return 2;
    }

    double t0 = cpuSeconds();
    const int frames = decodeAll();
    const double decode = cpuSeconds() - t0;
    std::printf("%d frames, decoding %.3f s CPU\n", frames, decode);

    for (const Pass& pass : passes) {
        t0 = cpuSeconds();
        compose(pass);
        const double composing = cpuSeconds() - t0 - decode;
        std::printf("%-30s composing %.3f s CPU, ratio %.3f\n", pass.name, composing, composing / decode);
    }
    std::printf("(%08x)\n", sum);
    return 0;
}
