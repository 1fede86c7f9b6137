// Shows the preview player playing a clip with a marked range and saves a
// picture of it; with "dialog" it shows the time range dialog instead.
//
//   zib_shot_wnd_player CLIP OUT.png [dialog]
#include "editor/dlg_time_range.h"
#include "editor/wnd_player.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace zib;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLIP OUT.png [dialog]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool dialog = argc > 3 && QByteArray(argv[3]) == "dialog";
    if (dialog) {
        DlgTimeRange dlg;
        dlg.SetRange(12'340'000, 1'235'000'000, 0, 2'000'000'000);
        dlg.show();
        QTimer::singleShot(300, [&] {
            if (!dlg.grab().save(out))
                std::fprintf(stderr, "cannot save %s\n", argv[2]);
            app.quit();
        });
        return app.exec();
    }
    WndPlayer player;
    player.resize(462, 392);
    player.show();
    player.OpenFile(QString::fromLocal8Bit(argv[1]), 20'000'000, 60'000'000);
    QTimer::singleShot(1500, [&] {
        if (!player.grab().save(out))
            std::fprintf(stderr, "cannot save %s\n", argv[2]);
        app.quit();
    });
    return app.exec();
}
