// Shows an object dialog on a generated clip with objects on the cut and
// saves a picture of it.  KIND balloon-screen opens the balloon dialog as the
// editor does, over a stand-in main window that fills the screen's available
// area above a task bar, and saves a picture of the whole screen, then one
// with the span entry open over it (OUT-span.png).
//
//   zib_shot_obj_dialogs KIND CLIP OUT.png [CONTENT]
//   KIND: base, text, balloon, balloon-screen, filter
#include "editor/dlg_time_range.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_obj_base.h"
#include "editor/objects/dlg_text_obj2.h"
#include "editor/ui/modal.h"
#include "engine/cut_info.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "platform/widgets/image_view.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zib;

namespace {

// Builds a text object that spans the whole cut: it starts at 0, and its 40,000,000 equal the
// cut's 50,000,000 end minus its 10,000,000 start. Appearing and disappearing take 5,000,000 each.
std::unique_ptr<TextFrameObj> subtitle(const char* text, IntRect rect, uint32_t colour, bool bold)
{
    auto t = std::make_unique<TextFrameObj>();
    t->text = text;
    t->rect = rect;
    t->start = 0;
    t->duration = 40'000'000;
    t->font.name = "굴림";
    t->font.color = colour;
    // Bold sets only the fsBold bit; otherwise the style is 0.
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
    // basket borrows a raw pointer. cut is declared before dlg, so the cut outlives the dialog
    // that is given this list.
    std::vector<CutInfo*> basket{cut.get()};

    // The editor's main window and the task bar below it, for balloon-screen.
    const bool onScreen = kind == "balloon-screen";
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget mainWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QLabel taskBar(QStringLiteral("  작업 표시줄"), nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (onScreen) {
        const QRect available = screen->availableGeometry();
        std::printf("screen %dx%d, available %d,%d %dx%d\n", screen->geometry().width(), screen->geometry().height(),
                    available.x(), available.y(), available.width(), available.height());
        mainWindow.setGeometry(available);
        mainWindow.setStyleSheet(QStringLiteral("background: #c0c0c0;"));
        mainWindow.show();
        // This is the strip between the available area and the screen's bottom edge. On a 1024 x
        // 768 screen whose available area ends at y 727, it starts at y 728 and is 40 high.
        const QRect below(available.x(), available.bottom() + 1, available.width(),
                          screen->geometry().bottom() - available.bottom());
        // When the available area reaches the screen's bottom, the height is 0, the rectangle is
        // empty and no task bar is shown.
        if (!below.isEmpty()) {
            taskBar.setGeometry(below);
            taskBar.setStyleSheet(QStringLiteral("background: #202020; color: white;"));
            taskBar.show();
        }
    }

    std::unique_ptr<DlgObjBase> dlg;
    if (kind == "text") {
        cut->objects.AddText(subtitle("첫 번째 자막입니다", {60, 330, 420, 400}, 0x00FFFF, true));
        cut->objects.AddText(subtitle("Second line\r\n두 번째 줄", {380, 60, 600, 150}, 0xFFFFFF, false));
        auto* d = new DlgTextObj2();
        dlg.reset(d);
    } else if (kind == "balloon" || onScreen) {
        const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
        // The list must hold at least five files, since index 4 is read below. CONTENT, when
        // given, names the folder they come from.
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
            // Starting at 10,000,000 for 30,000,000, the balloons show from 10,000,000 to
            // 40,000,000, within the cut's span.
            o->start = 10'000'000;
            o->duration = 30'000'000;
            cut->objects.AddBalloon(std::move(o));
        }
        dlg = std::make_unique<DlgBalloonObj>(onScreen ? &mainWindow : nullptr, nullptr, &folder);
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
        // Any other KIND, not just base, gets the plain dialog.
        dlg = std::make_unique<DlgObjBase>();
        dlg->setWindowTitle(QStringLiteral("base"));
    }
    dlg->SetVideoSize(640, 480);
    dlg->SetCuts(basket);
    if (onScreen) {
        // The whole screen, the task bar on top as the window system keeps
        // it (raised once the dialog is up, and drawn again by the time of
        // the picture).
        auto grabScreen = [&](const QString& path) {
            if (!screen->grabWindow(0).save(path))
                std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        };
        QString spanOut = out;
        // Every ".png" in the path is replaced, so out.png becomes out-span.png.
        spanOut.replace(QStringLiteral(".png"), QStringLiteral("-span.png"));
        // These timers are queued before execModal, so they fire inside its event loop. The task
        // bar is raised at 400 ms and the first screen picture is taken at 1000 ms.
        QTimer::singleShot(400, [&] { taskBar.raise(); });
        QTimer::singleShot(1000, [&] {
            const QRect g = dlg->frameGeometry();
            std::printf("balloon dialog at %d,%d %dx%d\n", g.x(), g.y(), g.width(), g.height());
            grabScreen(out);
            // Both timers are queued before the hand button is clicked, so they still fire if the
            // click does not return until the window it opens is closed. The second one ends the
            // span entry with 2 and then the balloon dialog with 1.
            QTimer::singleShot(400, [&] { taskBar.raise(); });
            QTimer::singleShot(1000, [&] {
                // When the active modal window is not a DlgTimeRange, no span picture is saved,
                // but the balloon dialog is still ended.
                if (auto* span = qobject_cast<DlgTimeRange*>(QApplication::activeModalWidget())) {
                    const QRect s = span->frameGeometry();
                    std::printf("span entry at %d,%d %dx%d\n", s.x(), s.y(), s.width(), s.height());
                    grabScreen(spanOut);
                    span->done(2);
                }
                dlg->done(1);
            });
            auto* hand = dlg->findChild<QWidget*>("btnCutHand");
            QTest::mouseClick(hand, Qt::LeftButton, {}, hand->rect().center());
        });
        // Blocks until dlg->done(1); the run exits 0 even when a screen picture could not be
        // saved.
        execModal(*dlg);
        return 0;
    }
    dlg->show();
    // After 800 ms the first text or balloon object is selected, so the picture shows a selected
    // layer. The static casts rely on KIND having made that dialog type above.
    QTimer::singleShot(800, [&] {
        if (kind == "text") {
            auto* d = static_cast<DlgTextObj2*>(dlg.get());
            // Nothing is selected when the list is missing or empty.
            if (d->textList() && !d->textList()->empty())
                d->SelectLayer(d->layerOf(d->textList()->front().get()));
        } else if (kind == "balloon") {
            auto* d = static_cast<DlgBalloonObj*>(dlg.get());
            if (d->balloonList() && !d->balloonList()->empty())
                d->SelectLayer(d->layerOf(d->balloonList()->front().get()));
        }
        // A further 300 ms lets the selection draw before the grab; app.quit() then ends
        // app.exec() below.
        QTimer::singleShot(300, [&] {
            if (!dlg->grab().save(out))
                std::fprintf(stderr, "cannot save %s\n", argv[3]);
            app.quit();
        });
    });
    return app.exec();
}
