// The cover dialog: the canvas size and scale, boxes, colours and the
// background picture, selection and in-place editing, and the pixels that
// RenderCover draws.
#include "editor/dlg_make_cover.h"

#include "editor/ui/modal.h"
#include "engine/layers/text_layer.h"
#include "platform/widgets/image_view.h"
#include "tests/common/event_wait.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zib;

namespace {

// Opaque black, as RenderCover produces it. This differs from the transparent 0 of the blank view
// canvas.
const Color32 kBlack = color32(0, 0, 0);

class CoverTest : public ::testing::Test {
protected:
    CoverTest()
    {
        // A random source that always returns 0 puts new boxes exactly centred. Waiting for
        // exposure gives the view its real size before any scale is computed.
        dlg.setRandom([](int) { return 0; });
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    Bitmap32 render()
    {
        Bitmap32 out;
        dlg.RenderCover(out);
        return out;
    }

    // A picture file: left half one colour, right half another.
    QString picture(int w, int h, QColor left, QColor right)
    {
        QImage img(w, h, QImage::Format_RGB32);
        QPainter p(&img);
        p.fillRect(0, 0, w / 2, h, left);
        p.fillRect(w / 2, 0, w - w / 2, h, right);
        p.end();
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(img.save(path));
        return path;
    }

    QTemporaryDir dir;
    DlgMakeCover dlg;
};

}  // namespace

TEST_F(CoverTest, CoverSizeSetsCanvasLabelAndScale)
{
    // Before SetCoverSize, the canvas is 480 pixels wide.
    EXPECT_EQ(dlg.view()->bitmap().width(), 480);  // before any size
    dlg.SetCoverSize(320, 240);
    EXPECT_EQ(dlg.findChild<QLabel*>("lblRes")->text(), "320 x 240");
    EXPECT_DOUBLE_EQ(dlg.view()->scale(), 1.0);
    EXPECT_EQ(dlg.view()->bitmap().width(), 320);
    // The view's canvas is transparent black, while render() gives opaque black.
    EXPECT_EQ(dlg.view()->bitmap().pixel(5, 5), 0u);  // transparent black

    dlg.SetCoverSize(1024, 768);
    const double fit = std::min(double(dlg.view()->width()) / 1024, double(dlg.view()->height()) / 768);
    EXPECT_DOUBLE_EQ(dlg.fitScale(), fit);
    EXPECT_DOUBLE_EQ(dlg.view()->scale(), fit);

    // Taller than the view only.
    dlg.SetCoverSize(400, 1000);
    EXPECT_LT(dlg.view()->scale(), 1.0);
}

TEST_F(CoverTest, ZoomStopsAtItsLimits)
{
    dlg.SetCoverSize(320, 240);
    auto* in = dlg.findChild<QToolButton*>("btnZoomIn");
    auto* out = dlg.findChild<QToolButton*>("btnZoomOut");
    // Here the button named btnZoomIn lowers the scale and stops at 0.2, while btnZoomOut raises
    // it and stops at 2.0.
    for (int i = 0; i < 8; ++i) in->click();
    EXPECT_NEAR(dlg.view()->scale(), 0.2, 1e-9);
    for (int i = 0; i < 12; ++i) out->click();
    EXPECT_NEAR(dlg.view()->scale(), 2.0, 1e-9);
    dlg.findChild<QToolButton*>("btnActual")->click();
    EXPECT_DOUBLE_EQ(dlg.view()->scale(), 1.0);
    dlg.findChild<QToolButton*>("btnFit")->click();
    EXPECT_DOUBLE_EQ(dlg.view()->scale(), dlg.fitScale());
}

TEST_F(CoverTest, WithNothingChosenTheCoverIsBlack)
{
    dlg.SetCoverSize(64, 48);
    const Bitmap32 out = render();
    ASSERT_EQ(out.width(), 64);
    ASSERT_EQ(out.height(), 48);
    // Every seventh pixel in each direction is sampled.
    for (int y = 0; y < 48; y += 7) {
        for (int x = 0; x < 64; x += 7) ASSERT_EQ(out.pixel(x, y), kBlack);
    }
}

TEST_F(CoverTest, PaletteSwatchesHoldTheirColours)
{
    struct Case {
        int n;
        QRgb rgb;
    } cases[] = {{1, 0xF69779}, {2, 0xF16C4D}, {3, 0xEE1D23}, {4, 0xFFFFFF}, {5, 0xFDC68D}, {44, 0x7A0001}, {32, 0x000000}};
    for (const Case& c : cases) {
        dlg.SetCoverSize(8, 8);
        QTest::mouseClick(dlg.swatch(c.n), Qt::LeftButton);
        EXPECT_EQ(dlg.selectColor().rgb() & 0xFFFFFF, c.rgb) << c.n;
        EXPECT_EQ(render().pixel(3, 3), 0xFF000000u | c.rgb) << c.n;
    }
    // The frame around the white swatch acts as a swatch of its own colour.
    QTest::mouseClick(dlg.findChild<QWidget*>("pnCommonColor4Over"), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(render().pixel(0, 0), color32(0xBB, 0xBB, 0xBB));
}

TEST_F(CoverTest, BackgroundPictureCoversTheCanvas)
{
    dlg.SetCoverSize(40, 40);
    // Four times as wide as high: scaled to 160 x 40, cut equally left and right.
    ASSERT_TRUE(dlg.LoadBackground(picture(40, 10, Qt::red, Qt::blue)));
    Bitmap32 out = render();
    EXPECT_EQ(out.pixel(2, 20), color32(255, 0, 0));
    EXPECT_EQ(out.pixel(37, 20), color32(0, 0, 255));
    EXPECT_EQ(out.pixel(2, 0), color32(255, 0, 0));
    EXPECT_EQ(out.pixel(37, 39), color32(0, 0, 255));

    // The cover's own aspect ratio fills it exactly, corners included.
    ASSERT_TRUE(dlg.LoadBackground(picture(20, 20, Qt::green, Qt::green)));
    out = render();
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39)})
        EXPECT_EQ(out.pixel(p.x(), p.y()), color32(0, 255, 0));

    // A swatch afterwards colours the whole background again.
    dlg.pnCommonColorClick(qRgb(1, 2, 3));
    EXPECT_EQ(render().pixel(20, 20), color32(1, 2, 3));

    // A file that is no picture changes nothing.
    const QString junk = dir.filePath("junk.png");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // LoadBackground returns false and keeps the previous background.
    EXPECT_FALSE(dlg.LoadBackground(junk));
    EXPECT_EQ(render().pixel(20, 20), color32(1, 2, 3));
}

TEST_F(CoverTest, BackgroundCommandGoesThroughTheFileDialog)
{
    dlg.SetCoverSize(16, 16);
    // The queued answer takes the place of the file dialog and records the title it was asked
    // with.
    ScopedFileDialogAnswer answer({{picture(8, 8, Qt::yellow, Qt::yellow)}});
    dlg.btnBackImageClick();
    ASSERT_EQ(answer.requests().size(), 1u);
    EXPECT_EQ(answer.requests().front().title, QStringLiteral("배경사진"));
    EXPECT_EQ(render().pixel(8, 8), color32(255, 255, 0));
}

TEST_F(CoverTest, NewBoxesAndTheirSelection)
{
    dlg.SetCoverSize(640, 480);
    // Style 3 gives a new box both bold and italic.
    dlg.styleBox()->setCurrentIndex(3);
    int r = 0;
    // The random source must be asked for values below 30. The first answer, 29, offsets x and the
    // second, 7, offsets y from the centred position.
    dlg.setRandom([&](int n) {
        EXPECT_EQ(n, 30);
        return r++ == 0 ? 29 : 7;
    });
    TextLayer* box = dlg.AddTextBox();
    EXPECT_EQ(dlg.selectedBox(), box);
    EXPECT_EQ(box->colour, 0xFFFFFFu);
    EXPECT_TRUE(box->bold);
    EXPECT_TRUE(box->italic);
    EXPECT_EQ(box->fontName, "굴림");
    EXPECT_TRUE(box->scaled());
    const int vw = dlg.view()->width();
    const int vh = dlg.view()->height();
    EXPECT_EQ(box->location(), QRectF((vw - 250) / 2 + 29, (vh - 70) / 2 + 7, 250, 70));
    EXPECT_EQ(dlg.view()->selected(), box);
    EXPECT_EQ(dlg.selectColor(), QColor(Qt::white));

    // A swatch with a box selected colours only the box.
    dlg.pnCommonColorClick(qRgb(0xEE, 0x1D, 0x23));
    // The colour is stored with red in the lowest byte: (0xEE, 0x1D, 0x23) becomes 0x00231DEE.
    EXPECT_EQ(box->colour, 0x00231DEEu);
    // The canvas stays transparent, because with a box selected only the box is coloured.
    EXPECT_EQ(dlg.view()->bitmap().pixel(0, 0), 0u);

    // Font and style follow the combo boxes; selecting shows the box's values.
    dlg.fontBox()->setCurrentIndex(dlg.fontBox()->findText(QStringLiteral("돋움")));
    EXPECT_EQ(box->fontName, "돋움");
    // Style 1 gives italic without bold.
    dlg.styleBox()->setCurrentIndex(1);
    EXPECT_TRUE(box->italic);
    EXPECT_FALSE(box->bold);
    TextLayer* second = dlg.AddTextBox();
    // The face is not in the font list, so selecting this box leaves the combo at index -1.
    second->fontName = "no such face";
    dlg.SelectLayer(box);
    EXPECT_EQ(dlg.fontBox()->currentText(), QStringLiteral("돋움"));
    EXPECT_EQ(dlg.styleBox()->currentIndex(), 1);
    EXPECT_EQ(dlg.selectColor(), QColor(0xEE, 0x1D, 0x23));
    dlg.SelectLayer(second);
    EXPECT_EQ(dlg.fontBox()->currentIndex(), -1);  // no entry matches

    // Delete removes the selected box only.
    dlg.actTxtDelExecute();
    EXPECT_EQ(dlg.selectedBox(), nullptr);
    ASSERT_EQ(dlg.textBoxes().size(), 1u);
    EXPECT_EQ(dlg.textBoxes()[0], box);
}

TEST_F(CoverTest, CommandsWithoutASelectedBoxDoNothing)
{
    dlg.SetCoverSize(100, 100);
    TextLayer* box = dlg.AddTextBox();
    // With nothing selected, deleting and both combo boxes leave the box alone, and the
    // double-click at control point (3, 3) starts no editing.
    dlg.SelectLayer(nullptr);
    const std::string face = box->fontName;
    dlg.actTxtDelExecute();
    EXPECT_EQ(dlg.textBoxes().size(), 1u);
    dlg.fontBox()->setCurrentIndex(dlg.fontBox()->findText(QStringLiteral("바탕")));
    dlg.styleBox()->setCurrentIndex(2);
    EXPECT_EQ(box->fontName, face);
    EXPECT_FALSE(box->bold);
    QTest::mouseDClick(dlg.view()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(box->editing());
}

TEST_F(CoverTest, PressOnTheCanvasSelectsAndFinishesEditing)
{
    dlg.SetCoverSize(320, 240);
    // The background colour is set before any box exists; the final check shows it again once the
    // selection is cleared.
    dlg.pnCommonColorClick(qRgb(10, 20, 30));
    TextLayer* a = dlg.AddTextBox();
    a->setLocation(QRectF(10, 10, 100, 40));
    TextLayer* b = dlg.AddTextBox();
    b->setLocation(QRectF(150, 150, 100, 40));
    dlg.SelectLayer(a);

    // Double click: editing in place, with the memo over the box.
    const QPoint inA = dlg.view()->pictureToControl(QPointF(50, 30)).toPoint();
    const QPoint inB = dlg.view()->pictureToControl(QPointF(200, 170)).toPoint();
    QTest::mouseDClick(dlg.view()->viewport(), Qt::LeftButton, {}, inA);
    ASSERT_TRUE(a->editing());
    dlg.view()->viewport()->repaint();
    ASSERT_NE(a->editor(), nullptr);
    a->editor()->setPlainText(QStringLiteral("새 제목"));

    // A press on the other box selects it and finishes the first one's editing.
    QSignalSpy posted(&dlg, &DlgMakeCover::endEditPosted);
    QTest::mousePress(dlg.view()->viewport(), Qt::LeftButton, {}, inB);
    QTest::mouseRelease(dlg.view()->viewport(), Qt::LeftButton, {}, inB);
    EXPECT_EQ(dlg.selectedBox(), b);
    EXPECT_EQ(posted.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a->editing(); }, test::kEventTimeoutMs));
    EXPECT_EQ(a->lines, std::vector<std::string>{"새 제목"});

    // A press on an empty spot clears the selection and shows the
    // background's colour.
    const QPoint empty = dlg.view()->pictureToControl(QPointF(300, 20)).toPoint();
    QTest::mousePress(dlg.view()->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseRelease(dlg.view()->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(dlg.selectedBox(), nullptr);
    EXPECT_EQ(dlg.selectColor(), QColor(10, 20, 30));
    EXPECT_EQ(posted.count(), 2);
}

TEST_F(CoverTest, RenderDrawsTheBoxesWithoutTheSelectionMark)
{
    dlg.SetCoverSize(320, 120);
    TextLayer* box = dlg.AddTextBox();
    box->setText("COVER");
    box->setLocation(QRectF(40, 30, 200, 60));
    // render() clears the selection, as the check after it shows.
    ASSERT_EQ(dlg.selectedBox(), box);
    const Bitmap32 out = render();
    EXPECT_EQ(dlg.selectedBox(), nullptr);
    int white = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Color32 c = out.pixel(x, y);
            ASSERT_EQ(alphaOf(c), 255);
            // Only pixels inside the box may differ from black, and every pixel is opaque.
            const bool inside = x >= 40 && x < 240 && y >= 30 && y < 90;
            if (!inside) {
                ASSERT_EQ(c, kBlack) << x << "," << y;
            }
            if (c == color32(255, 255, 255)) ++white;
        }
    }
    EXPECT_GT(white, 200);

    // The same box drawn off-screen: the cover holds exactly those pixels.
    Bitmap32 expected(320, 120, kBlack);
    LayerCollection layers;
    auto* copy = layers.create<TextLayer>();
    copy->setScaled(true);
    copy->lines = box->lines;
    copy->fontName = box->fontName;
    copy->colour = box->colour;
    copy->setLocation(box->location());
    layers.render(expected);
    EXPECT_EQ(out, expected);
}

TEST_F(CoverTest, TextStillBeingTypedIsRendered)
{
    dlg.SetCoverSize(200, 80);
    TextLayer* box = dlg.AddTextBox();
    box->setLocation(QRectF(10, 10, 180, 60));
    // With lines cleared, only the typed text can light any pixels. render() then ends the editing
    // and keeps "ABC".
    box->lines.clear();
    box->setEditing(true);
    dlg.view()->viewport()->repaint();
    ASSERT_NE(box->editor(), nullptr);
    box->editor()->setPlainText(QStringLiteral("ABC"));
    const Bitmap32 out = render();
    EXPECT_FALSE(box->editing());
    EXPECT_EQ(box->lines, std::vector<std::string>{"ABC"});
    int lit = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 200; ++x) lit += out.pixel(x, y) != kBlack;
    }
    EXPECT_GT(lit, 50);
}

TEST_F(CoverTest, OtherColourThroughTheColourDialog)
{
    dlg.SetCoverSize(10, 10);
    QColor asked;
    // The chooser receives the current colour. An empty optional acts as a cancel and keeps the
    // colour unchanged.
    dlg.setColorChooser([&](const QColor& c) -> std::optional<QColor> {
        asked = c;
        return QColor(9, 8, 7);
    });
    dlg.pnCommonColorClick(qRgb(1, 1, 1));
    dlg.actSelectColorExecute();
    EXPECT_EQ(asked, QColor(1, 1, 1));
    EXPECT_EQ(render().pixel(5, 5), color32(9, 8, 7));
    dlg.setColorChooser([](const QColor&) { return std::optional<QColor>(); });
    dlg.actSelectColorExecute();
    EXPECT_EQ(render().pixel(5, 5), color32(9, 8, 7));
}

TEST_F(CoverTest, DelayAndResults)
{
    // The delay starts at 5 seconds, and a spin value of 45 gives 30 seconds. OK sets result 1 and
    // Cancel sets 2.
    EXPECT_DOUBLE_EQ(dlg.delaySeconds(), 5.0);
    dlg.delayEdit()->setValue(45);
    EXPECT_DOUBLE_EQ(dlg.delaySeconds(), 30.0);
    QTest::mouseClick(dlg.findChild<QWidget*>("btnOk"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);
    QTest::mouseClick(dlg.findChild<QWidget*>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 2);
}
