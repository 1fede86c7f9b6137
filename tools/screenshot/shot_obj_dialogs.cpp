// Shows an object dialog on a generated clip with objects on the cut and
// saves a picture of it.
//
//   zib_shot_obj_dialogs KIND CLIP OUT.png [CONTENT]   KIND: base, text, balloon, filter
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_obj_base.h"
#include "editor/objects/dlg_text_obj2.h"
#include "engine/cut_info.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "platform/widgets/image_view.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zib;

namespace {

std::unique_ptr<TextFrameObj> subtitle(const char* text, IntRect rect, uint32_t colour, bool bold)
{
    auto t = std::make_unique<TextFrameObj>();
    t->text = text;
    t->rect = rect;
    t->start = 0;
    t->duration = 40'000'000;
    t->font.name = "굴림";
    t->font.color = colour;
    t->font.style = bold ? uint32_t(fsBold) : 0u;
    t->appearKind = 2;
    t->appearLength = 5'000'000;
    t->disappearKind = 1;
    t->disappearLength = 5'000'000;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s KIND CLIP OUT.png [CONTENT]\n", argv[0]);
        return 2;
    }
    const QByteArray kind = argv[1];
    const QString out = QString::fromLocal8Bit(argv[3]);

    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Video;
    cut->sourceFile = argv[2];
    cut->start = 10'000'000;
    cut->end = 50'000'000;
    cut->checked = true;
    std::vector<CutInfo*> basket{cut.get()};

    std::unique_ptr<DlgObjBase> dlg;
    if (kind == "text") {
        cut->objects.AddText(subtitle("첫 번째 자막입니다", {60, 330, 420, 400}, 0x00FFFF, true));
        cut->objects.AddText(subtitle("Second line\r\n두 번째 줄", {380, 60, 600, 150}, 0xFFFFFF, false));
        auto* d = new DlgTextObj2();
        dlg.reset(d);
    } else if (kind == "balloon") {
        const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
        const QStringList files = DlgBalloonObj::BalloonFilesOf(folder);
        const struct {
            int file;
            IntRect rect;
            const char* text;
            uint32_t colour;
        } balloons[] = {{0, {30, 30, 250, 190}, "안녕하세요!\r\n반가워요", 0x000000},
                        {4, {360, 220, 600, 400}, "Hello\r\nthere", 0xC00000}};
        for (const auto& b : balloons) {
            auto o = std::make_unique<BalloonFrameObj>();
            o->contentPath = files[b.file].toStdString();
            o->rect = b.rect;
            o->SetText(b.text);
            o->colour = b.colour;
            o->bold = true;
            o->start = 10'000'000;
            o->duration = 30'000'000;
            cut->objects.AddBalloon(std::move(o));
        }
        dlg = std::make_unique<DlgBalloonObj>(nullptr, nullptr, &folder);
    } else if (kind == "filter") {
        auto sepia = std::make_unique<FrameFilterObj>();
        sepia->sepiaTone = true;
        sepia->brightness = 10;
        sepia->start = 10'000'000;
        sepia->duration = 40'000'000;
        cut->objects.AddObject(FrameObjList::Filter, std::move(sepia));
        auto mosaic = std::make_unique<FrameFilterObj>();
        mosaic->mosaic = true;
        mosaic->mosaicSize = 10;
        mosaic->rgnLocal = true;
        mosaic->SetRegionType(FrameFilterObj::RegionEllipse);
        mosaic->region = {200, 140, 440, 340};
        mosaic->start = 20'000'000;
        mosaic->duration = 20'000'000;
        cut->objects.AddObject(FrameObjList::Filter, std::move(mosaic));
        dlg = std::make_unique<DlgFrameFilter>();
    } else {
        dlg = std::make_unique<DlgObjBase>();
        dlg->setWindowTitle(QStringLiteral("base"));
    }
    dlg->SetVideoSize(640, 480);
    dlg->SetCuts(basket);
    dlg->show();
    QTimer::singleShot(800, [&] {
        if (kind == "text") {
            auto* d = static_cast<DlgTextObj2*>(dlg.get());
            if (d->textList() && !d->textList()->empty())
                d->SelectLayer(d->layerOf(d->textList()->front().get()));
        } else if (kind == "balloon") {
            auto* d = static_cast<DlgBalloonObj*>(dlg.get());
            if (d->balloonList() && !d->balloonList()->empty())
                d->SelectLayer(d->layerOf(d->balloonList()->front().get()));
        }
        QTimer::singleShot(300, [&] {
            if (!dlg->grab().save(out))
                std::fprintf(stderr, "cannot save %s\n", argv[3]);
            app.quit();
        });
    });
    return app.exec();
}
