// Shows one of the editor's picture dialogs filled with sample content and
// saves a picture of it.
//
//   zib_shot_dialogs logo    BACKGROUND.png LOGO.png OUT.png
//   zib_shot_dialogs ending  BACKGROUND.png OUT.png [scrolling]
//   zib_shot_dialogs picture PHOTO.jpg OUT.png
//
// The pictures come from the calling script (made with FFmpeg's test
// sources).
#include "editor/common_dialogs.h"
#include "editor/dlg_logo_obj.h"
#include "engine/cut_info.h"
#include "engine/layers/text_layer.h"
#include "engine/logo.h"
#include "platform/picture_file.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zib;

namespace {

Bitmap32 load(const char* path)
{
    PictureFile r = loadPictureFile(path);
    if (!r.ok()) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, r.details.c_str());
        std::exit(1);
    }
    return std::move(r.picture);
}

// Shows the dialog, lets it paint, saves the picture and closes it.
int shoot(QDialog& dlg, const QString& out, const std::function<void()>& beforeShot = {})
{
    bool saved = false;
    QTimer::singleShot(300, &dlg, [&] {
        if (beforeShot)
            beforeShot();
        QApplication::processEvents();
        saved = dlg.grab().save(out);
        if (!saved)
            std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
        dlg.done(2);
    });
    dlg.exec();
    return saved ? 0 : 1;
}

int shotLogo(const char* background, const char* logoPicture, const QString& out)
{
    auto cut = std::make_unique<CutInfo>();
    cut->picture = load(background);
    LogoObj logo;
    auto text = std::make_unique<TextLogo>();
    text->text = "KINEMARK TV\r\n";
    text->fontName = "굴림";
    text->colour = 0x00FFFF;  // yellow
    text->bold = true;
    text->rect = {24, 20, 224, 70};
    logo.Add(std::move(text));
    auto picture = std::make_unique<ImageLogo>();
    picture->picture = load(logoPicture);
    picture->picture.setDrawMode(DrawMode::Blend);
    picture->rect = {520, 20, 616, 92};
    logo.Add(std::move(picture));
    auto fill = std::make_unique<ImageLogo>();
    fill->patch = true;
    fill->picture = Bitmap32(10, 10, color32(40, 40, 40));
    fill->rect = {500, 400, 620, 440};
    logo.Add(std::move(fill));

    DlgLogoObj dlg;
    dlg.SetFrameSize(640, 480);
    dlg.setLogo(&logo);
    dlg.setCuts({cut.get()});
    dlg.LoadLayers();
    dlg.ShowFrame();
    return shoot(dlg, out, [&] { dlg.SelectLayer(dlg.view()->layers().at(2)); });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "logo" && argc == 5)
        return shotLogo(argv[2], argv[3], QString::fromLocal8Bit(argv[4]));
    std::fprintf(stderr,
                 "usage: %s logo BACKGROUND LOGO OUT.png | ending BACKGROUND OUT.png [scrolling] | "
                 "picture PHOTO OUT.png\n",
                 argv[0]);
    return 2;
}
