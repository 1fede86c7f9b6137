// Shows one of the editor's picture dialogs filled with sample content and
// saves a picture of it.
//
//   zib_shot_dialogs logo    BACKGROUND.png LOGO.png OUT.png
//   zib_shot_dialogs ending  BACKGROUND.png OUT.png [scrolling | fit | empty]
//   zib_shot_dialogs picture PHOTO.jpg OUT.png
//   zib_shot_dialogs font    OUT.png
//
// The pictures come from the calling script (made with FFmpeg's test
// sources).
#include "editor/ui/common_dialogs.h"
#include "editor/dlg_ins_image.h"
#include "editor/dlg_logo_obj.h"
#include "editor/dlg_make_ending.h"
#include "editor/ui/modal.h"
#include "engine/cut_info.h"
#include "engine/layers/text_layer.h"
#include "engine/logo.h"
#include "platform/picture_file.h"

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zib;

namespace {

Bitmap32 load(const char* path)
{
    // A picture that cannot be read ends the program with status 1 after printing the reader's
    // details.
    PictureFile r = loadPictureFile(path);
    if (!r.ok()) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, r.details.c_str());
        std::exit(1);
    }
    return std::move(r.picture);
}

// Shows the dialog, lets it paint, saves the picture and closes it.
int shoot(QDialog& dlg, const QString& out, const std::function<void()>& beforeShot = {}, int delayMs = 300)
{
    // The timer is owned by the dialog and fires inside exec's event loop. The lambda's
    // by-reference captures therefore stay valid, because exec does not return until done ends it.
    bool saved = false;
    QTimer::singleShot(delayMs, &dlg, [&] {
        if (beforeShot)
            beforeShot();
        // Lets repaints caused by beforeShot finish before the grab.
        QApplication::processEvents();
        saved = dlg.grab().save(out);
        if (!saved)
            std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
        // Closes the dialog and ends exec. Only saved decides the return value.
        dlg.done(2);
    });
    dlg.exec();
    return saved ? 0 : 1;
}

int shotLogo(const char* background, const char* logoPicture, const QString& out)
{
    // cut and logo are declared before dlg, so they outlive the dialog that holds pointers to
    // them.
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
    // The third item is a patch, drawn as a flat 10 x 10 grey picture.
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
    // Selects the third layer just before the shot.
    return shoot(dlg, out, [&] { dlg.SelectLayer(dlg.view()->layers().at(2)); });
}

// mode: "" (the credits at the top of a 640 x 480 frame), "scrolling" (while
// the preview runs), "fit" (a 1024 x 768 frame shrunk to the view by Fit).
int shotEnding(const char* background, const QString& out, const QByteArray& mode)
{
    std::vector<EndingObjPtr> credits;
    auto entry = [&](const char* title, const char* content) {
        auto e = std::make_unique<EndingObj>();
        e->title = title;
        e->content = content;
        e->titleFont.name = e->contentFont.name = "굴림";
        // The negative heights follow the sign convention used for text font heights elsewhere.
        e->titleFont.height = -27;
        e->titleFont.style = fsBold;
        e->titleFont.color = 0x00FFFF;
        e->contentFont.height = -21;
        e->contentFont.color = 0xFFFFFF;
        credits.push_back(std::move(e));
    };
    entry("연출", "김하늘");
    entry("출연", "아빠\r\n엄마\r\n우리 강아지 콩이");
    entry("촬영", "Kinemark 가족 여행단");
    entry("음악", "바다의 노래");

    const bool scrolling = mode == "scrolling";
    DlgMakeEnding dlg;
    if (mode == "fit")
        dlg.SetFrameSize(1024, 768);
    else
        dlg.SetFrameSize(640, 480);
    dlg.setBackground(load(background));
    // "empty" shows the dialog with no entries. An unknown mode falls through to the plain 640 x
    // 480 view.
    if (mode != "empty")
        dlg.LoadEntries(credits);
    dlg.edtDur()->setValue(8);
    // A zero-delay timer runs once exec's loop starts, so the click acts on the shown dialog.
    // Scrolling then waits 2600 ms so that the preview has moved.
    if (scrolling)
        QTimer::singleShot(0, &dlg, [&] { dlg.btnPreviewClick(); });
    if (mode == "fit")
        QTimer::singleShot(0, &dlg, [&] { dlg.btnFitClick(); });
    return shoot(dlg, out, {}, scrolling ? 2600 : 300);
}

int shotPicture(const char* photo, const QString& out)
{
    // Both answers last for this function's scope. The file answer feeds the browse call, and the
    // modal answer sets the font on any FontDialog and accepts every modal dialog.
    ScopedFileDialogAnswer files({{QString::fromLocal8Bit(photo)}});
    ScopedModalAnswer fonts([](QDialog& d) {
        if (auto* f = qobject_cast<FontDialog*>(&d))
            f->setChoice(FontChoice{"굴림", 9, 0x00FFFF, true, false});
        return int(QDialog::Accepted);
    });
    DlgInsImage dlg;
    dlg.SetPictureSize(640, 480);
    // The order matters: load the photo, apply auto contrast, choose the font, then add a text
    // layer that uses it.
    dlg.btnBrowseClick();
    dlg.btnAutoContrastClick();
    dlg.btnFontClick();
    dlg.btnAddTextClick();
    // If the selection is not a text layer, the dialog is shot as it stands.
    if (auto* t = dynamic_cast<TextLayer*>(dlg.selected())) {
        t->lines = {"즐거운 여름 휴가", "2024. 8. 강릉"};
        t->setLocation(QRectF(150, 360, 340, 80));
        t->update();
    }
    return shoot(dlg, out);
}

int shotFont(const QString& out)
{
    FontDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Font"));
    dlg.setChoice(FontChoice{"굴림", 12, 0x00FFFF, true, false});
    return shoot(dlg, out);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any dialog or font is made.
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "logo" && argc == 5)
        return shotLogo(argv[2], argv[3], QString::fromLocal8Bit(argv[4]));
    // The fifth argument is optional. Without it, the mode is empty and the plain view is shot.
    if (mode == "ending" && (argc == 4 || argc == 5))
        return shotEnding(argv[2], QString::fromLocal8Bit(argv[3]), argc == 5 ? QByteArray(argv[4]) : QByteArray());
    if (mode == "font" && argc == 3)
        return shotFont(QString::fromLocal8Bit(argv[2]));
    if (mode == "picture" && argc == 4)
        return shotPicture(argv[2], QString::fromLocal8Bit(argv[3]));
    // Any other command or argument count prints the usage and returns 2.
    std::fprintf(stderr,
                 "usage: %s logo BACKGROUND LOGO OUT.png | ending BACKGROUND OUT.png [scrolling | fit | empty] | "
                 "picture PHOTO OUT.png | font OUT.png\n",
                 argv[0]);
    return 2;
}
