// Shows one of the basket's windows with sample content and saves a picture
// of it (run through the shot_*.sh scripts beside it, under Xvfb).
//
//   zib_shot_model_windows WINDOW OUT.png
//
// WINDOW: basket_strip, basket_strip_many (the last of 104 cuts), dlg_set_effect,
// dlg_make_cover, dlg_rotate, dlg_bgm
#include "av/zibav.h"
#include "editor/basket_strip.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_make_cover.h"
#include "editor/dlg_rotate.h"
#include "editor/dlg_set_effect.h"
#include "editor/model/edit_model.h"
#include "engine/layers/text_layer.h"
#include "platform/widgets/image_view.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zib;

namespace {

// Time values here count ten million units per second, so 5 * kSecond gives the cover cut a
// five-second span.
constexpr int64_t kSecond = 10'000'000;

// A BasketHost whose player calls do nothing, so the strip can be built without playing anything;
// grabbing a frame reports failure, and the settings check always answers that settings were
// chosen.
struct NoPlayer : BasketHost {
    void playerOpen(const QString&, int64_t, int64_t) override {}
    void playerClose() override {}
    void playerPause() override {}
    bool playerGrabFrame(Bitmap32&) override { return false; }
    QString playerFileName() const override { return {}; }
    int64_t playerRangeStart() const override { return 0; }
    int64_t playerRangeEnd() const override { return 0; }
    void runSettingsCommand() override {}
    bool checkSettingsChosen() override { return true; }
    void readSettingCombos() override {}
};

// A thumbnail-like picture: a gradient with a few shapes, by index.
Bitmap32 samplePicture(int i, int w, int h)
{
    // The gradient runs corner to corner with two hues 60 degrees apart, and each index steps them
    // by 47 degrees. For example, i = 1 gives 47 and 107, and i = 8 gives 376 % 360 = 16 and 76,
    // so neighbouring cuts differ in colour.
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((i * 47) % 360, 120, 230));
    g.setColorAt(1, QColor::fromHsv((i * 47 + 60) % 360, 200, 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(w * 0.3, h * 0.4), h * 0.2, h * 0.2);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRect(QRectF(w * 0.5, h * 0.55, w * 0.35, h * 0.3));
    return Bitmap32::fromImage(img);
}

// Handles pending layout and paint events before grabbing, so the picture shows the widget as last
// set up. It reports on stderr when OUT cannot be written, and false makes the run exit with
// status 1.
bool save(QWidget& w, const char* out)
{
    QApplication::processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot save %s\n", out);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW OUT.png\n", argv[0]);
        return 2;
    }
    const QByteArray window(argv[1]);
    const char* out = argv[2];
    bool ok = false;

    // basket_strip_empty takes neither filling branch, so it shows the strip over a basket with no
    // cuts.
    if (window == "basket_strip" || window == "basket_strip_empty" || window == "basket_strip_many") {
        EditModel model;
        model.settings.chosen = true;
        if (window == "basket_strip") {
            auto cover = std::make_unique<CutInfo>();
            cover->kind = CutKind::Cover;
            cover->end = 5 * kSecond;
            cover->checked = true;
            cover->picture = samplePicture(0, 320, 240);
            model.basket.Append(std::move(cover));
            for (int i = 1; i <= 8; ++i) {
                // The cover was appended first at index 0, so clip i lands at index i and at(i)
                // reaches it. Its two times are i and 7i + 3 seconds: 1 and 10 for clip1, 8 and 59
                // for clip8.
                model.basket.InsertCut("/clips/clip" + std::to_string(i) + ".avi", nullptr, i * kSecond,
                                       (i * 7 + 3) * kSecond);
                model.basket.at(i)->picture = samplePicture(i, 320, 240);
            }
            model.basket.at(3)->checked = false;
            model.basket.selected = 2;
        } else if (window == "basket_strip_many") {
            // Numbers of two and three digits: the last cuts of 104.
            for (int i = 0; i < 104; ++i) {
                // The second time is 13 seconds times (i % 50 + 1): 13 s for clip0, 650 s for
                // clip49, and back to 13 s for clip50; the pictures cycle through nine, i % 9.
                model.basket.InsertCut("/clips/clip" + std::to_string(i) + ".avi", nullptr, 0,
                                       (i % 50 + 1) * kSecond * 13);
                model.basket.at(i)->picture = samplePicture(i % 9, 320, 240);
            }
        }
        NoPlayer host;
        BasketStrip strip(model, host, av::ffmpegLibrary());
        strip.resize(1000, strip.height());
        strip.show();
        // Called after show(), with index 103, the last of the 104 cuts.
        if (window == "basket_strip_many")
            model.basket.ShowNewCut(model.basket.count() - 1);
        strip.DrawCutPanels();
        ok = save(strip, out);
    } else if (window == "dlg_set_effect") {
        DlgSetEffect dlg;
        dlg.setEffect(9);
        dlg.setSeconds(3);
        dlg.show();
        // Half way through the preview of the chosen effect.
        int64_t now = 0;
        // The clock lambda reads now by reference, so changing now later changes the time the
        // dialog sees.
        dlg.setClock([&now] { return now; });
        dlg.imgSelectEffectOver_0Click(6);
        // The click happened at a clock of 0. Raising now to 500 and calling the timer handler by
        // hand makes the dialog draw its preview as of 500 units after the click, without waiting
        // for a real timer.
        now = 500;
        dlg.TimerTimer();
        ok = save(dlg, out);
    } else if (window == "dlg_make_cover") {
        // The title typed in place and 확인 pressed at once; the dialog as
        // it was closed, and beside it (OUT-cover.png) the cover it made.
        DlgMakeCover dlg;
        dlg.SetCoverSize(640, 480);
        dlg.show();
        if (!QTest::qWaitForWindowExposed(&dlg))
            std::fprintf(stderr, "the dialog did not show\n");
        dlg.pnCommonColorClick(qRgb(0x00, 0x72, 0xBB));
        TextLayer* sub = dlg.AddTextBox();
        sub->setText("2024 여름, 바닷가에서");
        // The mask keeps the low 24 bits, so the colour is 0x67F4FF.
        sub->colour = 0x0067F4FF & 0xFFFFFF;
        sub->setLocation(QRectF(170, 270, 300, 50));
        TextLayer* title = dlg.AddTextBox();
        title->setLocation(QRectF(120, 150, 400, 90));
        QWidget* canvas = dlg.view()->viewport();
        // The title box spans x 120 to 520 and y 150 to 240 in picture coordinates, so (320, 195)
        // is its centre. It is converted with pictureToControl before the double click on the
        // viewport.
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, dlg.view()->pictureToControl(QPointF(320, 195)).toPoint());
        // When no visible editor appears within the wait, the typing is skipped rather than
        // failed. Ctrl+A then selects what the editor holds so that the committed string replaces
        // it.
        if (QTest::qWaitFor([&] { return title->editor() && title->editor()->isVisible(); })) {
            QTest::keyClick(title->editor(), Qt::Key_A, Qt::ControlModifier);
            // As the Korean input method commits it.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("표지 Cover"));
            QApplication::sendEvent(title->editor(), &commit);
        }
        QTest::mouseClick(dlg.findChild<QWidget*>("btnOk"), Qt::LeftButton);
        Bitmap32 cover;
        dlg.RenderCover(cover);
        QString coverOut = QString::fromLocal8Bit(out);
        // Only a trailing .png is dropped before the suffix, so shot.png becomes shot-cover.png,
        // and so does shot.
        coverOut.replace(QRegularExpression(QStringLiteral("\\.png$")), QString());
        coverOut += QStringLiteral("-cover.png");
        dlg.show();
        // The && stops at a failed dialog save, so no cover file is written in that case.
        ok = save(dlg, out) && cover.toImage().save(coverOut);
    } else if (window == "dlg_rotate") {
        // cuts owns the three CutInfo objects and list hands raw pointers to the dialog. Because
        // cuts is declared before dlg, the cuts outlive the dialog.
        std::vector<std::unique_ptr<CutInfo>> cuts;
        std::vector<CutInfo*> list;
        for (int i = 0; i < 3; ++i) {
            cuts.push_back(std::make_unique<CutInfo>());
            cuts.back()->picture = samplePicture(i + 2, 320, 240);
            list.push_back(cuts.back().get());
        }
        cuts[0]->rotation = 3;
        cuts[0]->flipHorizontal = true;
        DlgRotate dlg;
        dlg.setCuts(list);
        dlg.show();
        ok = save(dlg, out);
    } else if (window == "dlg_bgm" || window == "dlg_bgm_empty") {
        DlgBGM dlg;
        if (window == "dlg_bgm") {
            dlg.SetMusicList({"/home/user/음악/봄날의 산책.mp3", "/home/user/음악/여름 바다.wav",
                              "/home/user/음악/ending theme.mp3"});
            dlg.selectRow(1);
        }
        dlg.SetMusicVolume(0.8f);
        dlg.SetClipVolume(1.2f);
        dlg.show();
        ok = save(dlg, out);
    } else {
        std::fprintf(stderr, "unknown window %s\n", argv[1]);
        return 2;
    }
    return ok ? 0 : 1;
}
