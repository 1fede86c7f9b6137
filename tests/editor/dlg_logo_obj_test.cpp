// The logo dialog: the logo shown as layers and rebuilt on OK only, text
// being typed kept by OK, fill boxes and their colour, fonts, picture logos
// (with a file that cannot be read), the preview and its scale, and the
// presses that select items and finish editing.
#include "editor/dlg_logo_obj.h"

#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "tests/editor/dialog_answers.h"
#include "engine/cut_info.h"
#include "engine/layers/text_layer.h"
#include "engine/logo.h"
#include "platform/bmp.h"
#include "tools/content/content_writer.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace zib;

namespace {

// A logo as the dialog leaves it: a text item, a picture with alpha and a
// fill box.
void fillLogo(LogoObj& logo)
{
    // The text uses CRLF line ends with a trailing CRLF, the same form that
    // OkKeepsTheTextBeingTyped expects OK to produce from typed "\n" lines. No font size is set,
    // yet the dialog shows this item at size 9.
    auto text = std::make_unique<TextLogo>();
    text->text = "채널 ZIB\r\nsecond\r\n";
    text->fontName = "바탕";
    text->colour = 0x00FFFF;
    text->bold = true;
    text->italic = true;
    text->rect = {20, 30, 220, 90};
    logo.Add(std::move(text));
    auto picture = std::make_unique<ImageLogo>();
    // The picture has a half-transparent fill and one fully transparent pixel at (1,1). When
    // expectSameLogo compares the pictures after OK, this checks that alpha survives the round
    // trip through the layers.
    picture->picture = Bitmap32(4, 3, color32(10, 20, 30, 128));
    picture->picture.setPixel(1, 1, color32(200, 0, 0, 0));
    picture->picture.setDrawMode(DrawMode::Blend);
    picture->rect = {300, 40, 380, 100};
    logo.Add(std::move(picture));
    auto fill = std::make_unique<ImageLogo>();
    // patch = true makes the item a fill box. The first test expects its layer to carry kFillTag
    // and to be scaled, unlike the plain picture above.
    fill->patch = true;
    fill->picture = Bitmap32(10, 10, color32(0, 0, 255));
    fill->picture.setDrawMode(DrawMode::Blend);
    fill->rect = {500, 400, 620, 440};
    logo.Add(std::move(fill));
}

// Compares two logos item by item: kind and rect for every item, then the text fields for text
// items, or the patch flag and the picture for image items. Font size is not compared because
// TextLogo keeps none. An ASSERT failure here returns only from this helper, so the calling test
// keeps going.
void expectSameLogo(const LogoObj& a, const LogoObj& b)
{
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.items[i]->kind, b.items[i]->kind);
        EXPECT_EQ(a.items[i]->rect, b.items[i]->rect);
        // The branch is chosen by a's item type. If b's item is of the other type, the ASSERT
        // stops the comparison before u is dereferenced.
        if (auto* t = dynamic_cast<const TextLogo*>(a.items[i].get())) {
            auto* u = dynamic_cast<const TextLogo*>(b.items[i].get());
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(t->text, u->text);
            EXPECT_EQ(t->fontName, u->fontName);
            EXPECT_EQ(t->colour, u->colour);
            EXPECT_EQ(t->bold, u->bold);
            EXPECT_EQ(t->italic, u->italic);
        } else {
            auto* p = dynamic_cast<const ImageLogo*>(a.items[i].get());
            auto* q = dynamic_cast<const ImageLogo*>(b.items[i].get());
            ASSERT_TRUE(p && q);
            EXPECT_EQ(p->patch, q->patch);
            EXPECT_EQ(p->picture, q->picture);
        }
    }
}

// Each test starts with a logo filled by fillLogo and a dialog whose frame is 640 x 480. cuts
// stays empty unless a test fills it before open(). messages records message boxes, and answers
// supplies the prepared colour, font and file-dialog replies and records what those dialogs were
// shown.
class LogoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillLogo(logo);
        dlg = std::make_unique<DlgLogoObj>();
        // The frame size is set before open(). FrameSizeSetsTheScale changes it again without
        // opening the dialog at all.
        dlg->SetFrameSize(640, 480);
    }
    // The dialog as the editor window opens it.
    void open()
    {
        // The logo and cuts must be handed over before LoadLayers builds the layers from them.
        // open() may run twice on one dialog, as PreviewShowsTheFirstCutOrBlack does after
        // changing cuts.
        dlg->setLogo(&logo);
        dlg->setCuts(cuts);
        dlg->LoadLayers();
        dlg->ShowFrame();
        dlg->show();
        QApplication::processEvents();
    }
    void click(const char* name)
    {
        auto* b = dlg->findChild<ImageButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // Emitting the signal runs the connected slot directly, so no mouse position or widget
        // geometry is involved.
        emit b->clicked();
    }
    LayerCollection& layers() { return dlg->view()->layers(); }
    TextLayer* textLayer(int i) { return dynamic_cast<TextLayer*>(layers().at(i)); }
    // Shows the memo of a text layer being edited and types into it.
    void type(TextLayer* t, const QString& text)
    {
        // The memo only exists and becomes visible once the view has painted, so the ASSERT after
        // this step would fail without it.
        dlg->view()->renderBuffer();  // painting shows the memo
        ASSERT_TRUE(t->editor() && t->editor()->isVisible());
        t->editor()->setPlainText(text);
    }
    // The mapping depends on the view's current scale and offset. Call it after any zoom change,
    // never before.
    QPoint controlPoint(const QPointF& picturePt) { return dlg->view()->pictureToControl(picturePt).toPoint(); }

    LogoObj logo;
    std::vector<CutInfo*> cuts;
    std::unique_ptr<DlgLogoObj> dlg;
    // Message boxes are caught rather than shown, so a failing load can be checked through
    // requests() without blocking the test.
    ScopedMessageCatcher messages;
    dialogtest::DialogAnswers answers;
};

}  // namespace

TEST_F(LogoDialogTest, ShowsEveryItemAndOkWithoutChangesKeepsTheLogo)
{
    LogoObj before;
    fillLogo(before);
    open();
    ASSERT_EQ(layers().count(), 3);
    ASSERT_NE(textLayer(0), nullptr);
    // The item holds no size, so 9 is the size the dialog gives every loaded text layer.
    EXPECT_EQ(textLayer(0)->size, 9);
    // rect is left, top, right, bottom. {20, 30, 220, 90} becomes a location at (20, 30) of width
    // 220 - 20 = 200 and height 90 - 30 = 60.
    EXPECT_EQ(layers().at(0)->location(), QRectF(20, 30, 200, 60));
    EXPECT_EQ(layers().at(1)->tag(), 0);
    EXPECT_EQ(layers().at(2)->tag(), DlgLogoObj::kFillTag);
    EXPECT_TRUE(layers().at(2)->scaled());

    click("btnOk");
    EXPECT_EQ(dlg->result(), DlgLogoObj::ResultOk);
    expectSameLogo(logo, before);
}

TEST_F(LogoDialogTest, DeleteAllThenCancelKeepsTheLogoAndThenOkEmptiesIt)
{
    LogoObj before;
    fillLogo(before);
    open();
    // Selecting first shows that delete-all also clears the selection, not just the layers.
    dlg->SelectLayer(layers().at(1));
    click("btnDelAll");
    EXPECT_EQ(layers().count(), 0);
    EXPECT_EQ(dlg->selected(), nullptr);
    // Cancel leaves the logo as it was, because the layers are written back on OK only.
    click("btnCancel");
    EXPECT_EQ(dlg->result(), DlgLogoObj::ResultCancel);
    expectSameLogo(logo, before);

    // This second dialog is never shown; calling the slots directly is enough for OK with no
    // layers to empty the logo.
    auto again = std::make_unique<DlgLogoObj>();
    again->setLogo(&logo);
    again->LoadLayers();
    again->btnDelAllClick();
    again->btnOkClick();
    EXPECT_TRUE(logo.items.empty());
}

TEST_F(LogoDialogTest, OkKeepsTheTextBeingTyped)
{
    // With the logo empty, the new text is layer 0.
    logo.Clear();
    open();
    click("btnAddTxtLogo");
    TextLayer* t = textLayer(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dlg->selected(), t);
    EXPECT_EQ(t->fontName, "굴림");
    EXPECT_EQ(t->colour, 0x0000FFu);
    EXPECT_TRUE(t->bold);
    // 250 x 70, placed around the middle of the view control.
    const QRectF r = t->location();
    EXPECT_EQ(r.size(), QSizeF(250, 70));
    // The check allows the new item to sit anywhere from 0 to 29 pixels right of and below the
    // exact centre.
    const int x0 = (dlg->view()->width() - 250) / 2, y0 = (dlg->view()->height() - 70) / 2;
    EXPECT_TRUE(r.left() >= x0 && r.left() < x0 + 30 && r.top() >= y0 && r.top() < y0 + 30);

    // Zooming before the double-click checks that both the hit position and the memo follow the
    // new scale.
    dlg->btnZoomInClick();  // the memo follows the view
    QTest::mouseDClick(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(r.center()));
    ASSERT_TRUE(t->editing());
    type(t, QStringLiteral("우리 가족\n여행"));
    click("btnOk");
    ASSERT_EQ(logo.items.size(), 1u);
    // Each typed "\n" line comes back CRLF-terminated, including the last one.
    EXPECT_EQ(static_cast<TextLogo*>(logo.items[0].get())->text, "우리 가족\r\n여행\r\n");
    // The item's rect is the layer location rounded to whole pixels.
    EXPECT_EQ(logo.items[0]->rect, IntRect::fromQRect(roundRect(r)));
}

TEST_F(LogoDialogTest, PressesSelectItemsDragThemAndFinishEditing)
{
    open();
    // At actual size, with events processed, picture points map one-to-one onto the view.
    dlg->btnActualClick();
    QApplication::processEvents();
    TextLayer* t = textLayer(0);
    // (50, 50) falls inside the text item, which spans x 20..220 and y 30..90.
    QTest::mousePress(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(QPointF(50, 50)));
    EXPECT_EQ(dlg->selected(), t);
    QTest::mouseMove(dlg->view()->viewport(), controlPoint(QPointF(60, 55)));
    QTest::mouseRelease(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(QPointF(60, 55)));
    // The drag moves by (10, 5): 20 + 10 = 30 and 30 + 5 = 35, with the size unchanged.
    EXPECT_EQ(t->location(), QRectF(30, 35, 200, 60));

    // Calls the double-click handler directly with a picture point, so no mouse event is sent.
    dlg->ImgViewDblClick(t, QPointF(50, 50));
    type(t, QStringLiteral("새 로고"));
    // A press on the bare frame clears the selection and, once handled,
    // finishes the editing.
    QTest::mouseClick(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(QPointF(320, 250)));
    EXPECT_EQ(dlg->selected(), nullptr);
    // Editing ends only after the posted work is processed, so selected() is already null before
    // this step while editing() is still cleared after it.
    QApplication::processEvents();
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(t->lines, std::vector<std::string>{"새 로고"});
    EXPECT_FALSE(t->editor()->isVisible());
}

TEST_F(LogoDialogTest, FillBoxColourOnlyForFillBoxes)
{
    open();
    // The colour answer is prepared up front. titles staying empty then proves that no colour
    // dialog opened for the text or the plain picture.
    answers.answerColour(0x00336699);
    dlg->SelectLayer(layers().at(0));  // text logo
    click("btnImgColor");
    dlg->SelectLayer(layers().at(1));  // picture logo
    click("btnImgColor");
    EXPECT_TRUE(answers.titles.empty());

    click("btnAddFill");
    auto* box = dynamic_cast<BitmapLayer*>(dlg->selected());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->tag(), DlgLogoObj::kFillTag);
    EXPECT_EQ(box->location().size(), QSizeF(120, 40));
    // A new fill box is a white 10 x 10 bitmap placed at 120 x 40.
    EXPECT_EQ(box->bitmap(), Bitmap32(10, 10, color32(255, 255, 255)));
    click("btnImgColor");
    ASSERT_EQ(answers.coloursShown.size(), 1u);
    EXPECT_EQ(answers.titles.back(), QStringLiteral("색상선택"));
    // The dialog is seeded with the box's current colour, white, as 0x00FFFFFF.
    EXPECT_EQ(answers.coloursShown[0], 0x00FFFFFFu);  // the box's colour
    // The answer 0x00336699 becomes colour (0x99, 0x66, 0x33), so the lowest byte holds red.
    EXPECT_EQ(box->bitmap(), Bitmap32(10, 10, color32(0x99, 0x66, 0x33)));

    click("btnOk");
    // The three loaded items come first and the new fill box is appended as item 3.
    ASSERT_EQ(logo.items.size(), 4u);
    auto* item = dynamic_cast<ImageLogo*>(logo.items[3].get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->patch);
}

TEST_F(LogoDialogTest, FontDialogChangesTheLayerButTheLogoKeepsNoSize)
{
    open();
    // With no layer selected, the font command opens no dialog.
    click("btnLogoFont");  // nothing selected: no dialog
    EXPECT_TRUE(answers.fontsShown.empty());
    dlg->SelectLayer(layers().at(0));
    FontChoice f;
    f.name = "돋움";
    f.size = 20;
    f.colour = 0x00112233;
    f.bold = false;
    f.italic = true;
    answers.answerFont(f);
    click("btnLogoFont");
    ASSERT_EQ(answers.fontsShown.size(), 1u);
    // The font dialog is seeded from the layer: its face, size 9 and bold.
    EXPECT_EQ(answers.fontsShown[0].name, "바탕");
    EXPECT_EQ(answers.fontsShown[0].size, 9);
    EXPECT_TRUE(answers.fontsShown[0].bold);
    EXPECT_EQ(textLayer(0)->size, 20);
    EXPECT_EQ(textLayer(0)->fontName, "돋움");

    click("btnOk");
    auto* t = static_cast<TextLogo*>(logo.items[0].get());
    EXPECT_EQ(t->fontName, "돋움");
    EXPECT_EQ(t->colour, 0x00112233u);
    EXPECT_FALSE(t->bold);
    EXPECT_TRUE(t->italic);

    // A fresh dialog shows size 9 again, because the chosen size 20 was kept by the layer only and
    // never written to the logo.
    auto again = std::make_unique<DlgLogoObj>();
    again->setLogo(&logo);
    again->LoadLayers();
    EXPECT_EQ(dynamic_cast<TextLayer*>(again->view()->layers().at(0))->size, 9);
}

TEST_F(LogoDialogTest, PictureLogosAndPicturesThatCannotBeRead)
{
    logo.Clear();
    open();
    QTemporaryDir dir;
    Bitmap32 withAlpha(8, 6, color32(0, 200, 0, 255));
    withAlpha.setPixel(0, 0, color32(0, 0, 0, 0));
    const QString png = dir.filePath("logo.png"), bmp = dir.filePath("logo.bmp");
    const QString broken = dir.filePath("broken.png"), wrong = dir.filePath("notes.jpg");
    contentwriter::writeFile(png.toStdString(), contentwriter::encodePng(withAlpha));
    contentwriter::writeFile(bmp.toStdString(), encodeBmp24(Bitmap32(5, 5, color32(9, 8, 7))));
    // Keeping only the first half of a valid PNG gives a file that starts correctly but cannot be
    // decoded.
    auto cut = contentwriter::encodePng(withAlpha);
    cut.resize(cut.size() / 2);
    contentwriter::writeFile(broken.toStdString(), cut);
    // The name ends in .jpg but the bytes are plain text.
    contentwriter::writeFile(wrong.toStdString(), {'h', 'e', 'l', 'l', 'o'});

    // One answer is queued per click, in order. The fifth click at the end finds none and counts
    // as cancelled.
    for (const QString& f : {png, bmp, broken, wrong})
        answers.answerOpenFile(f);
    click("btnAddImgLogo");
    EXPECT_EQ(answers.filtersShown().back(), QStringLiteral("All Image Files|*.bmp;*.jpg;*.png"));
    click("btnAddImgLogo");
    // The two good files add two layers, and the rubber band makes the third.
    ASSERT_EQ(layers().count(), 3);  // two pictures and the rubber band
    auto* a = dynamic_cast<BitmapLayer*>(layers().at(0));
    auto* b = dynamic_cast<BitmapLayer*>(layers().at(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bitmap().drawMode(), DrawMode::Blend);
    // The transparent corner stays 0 and the PNG layer blends, while the 24-bit BMP stays opaque.
    EXPECT_EQ(a->bitmap().pixel(0, 0), 0u);
    // The 8 x 6 picture is placed at 250 x 70, the same size as a new text item.
    EXPECT_EQ(a->location().size(), QSizeF(250, 70));
    EXPECT_EQ(b->bitmap().drawMode(), DrawMode::Opaque);
    EXPECT_EQ(b->bitmap().pixel(2, 2), color32(9, 8, 7));
    EXPECT_TRUE(messages.requests().empty());

    // A file that cannot be read is reported and adds nothing.
    click("btnAddImgLogo");
    click("btnAddImgLogo");
    EXPECT_EQ(layers().count(), 3);
    // Each unreadable file gives one message: the truncated PNG's names the file, and the
    // text-only file's differs.
    ASSERT_EQ(messages.requests().size(), 2);
    EXPECT_TRUE(messages.requests()[0].text.contains(QStringLiteral("손상")));
    EXPECT_TRUE(messages.requests()[0].text.contains(QStringLiteral("broken.png")));
    EXPECT_TRUE(messages.requests()[1].text.contains(QStringLiteral("형식")));

    click("btnAddImgLogo");  // cancelled: nothing
    EXPECT_EQ(layers().count(), 3);
}

TEST_F(LogoDialogTest, PreviewShowsTheFirstCutOrBlack)
{
    // No cut gives a black 640 x 480 preview, yet adding still works, bringing the layer count to
    // 5.
    open();  // an empty basket
    EXPECT_EQ(dlg->view()->bitmap(), Bitmap32(640, 480));
    click("btnAddTxtLogo");  // items can still be placed
    EXPECT_EQ(layers().count(), 5);

    CutInfo first, second;
    first.picture = Bitmap32(32, 24, color32(200, 100, 50));
    second.picture = Bitmap32(32, 24, color32(0, 0, 0));
    // The cuts point at locals, which is why open() runs again while they are alive. The first cut
    // fills the whole frame, corner to corner.
    cuts = {&first, &second};
    open();
    EXPECT_EQ(dlg->view()->bitmap().pixel(0, 0), color32(200, 100, 50));
    EXPECT_EQ(dlg->view()->bitmap().pixel(639, 479), color32(200, 100, 50));
}

TEST_F(LogoDialogTest, FrameSizeSetsTheScale)
{
    // The view size is read before any frame size is set, to compute the expected fit.
    const int vw = dlg->view()->width(), vh = dlg->view()->height();
    struct Case {
        int w, h;
        double scale;
    };
    // 320 x 240 fits the view, so the scale is 1. 1024 x 768 takes the smaller of the two width
    // and height ratios.
    for (const Case& c : {Case{320, 240, 1.0}, Case{1024, 768, std::min(double(vw) / 1024, double(vh) / 768)}}) {
        dlg->SetFrameSize(c.w, c.h);
        EXPECT_DOUBLE_EQ(dlg->view()->scale(), c.scale);
        EXPECT_EQ(dlg->findChild<QLabel*>("lblRes")->text(), QStringLiteral("%1 x %2").arg(c.w).arg(c.h));
        EXPECT_EQ(dlg->view()->bitmap().width(), c.w);
    }
    dlg->btnActualClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 1.0);
    dlg->btnFitClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), dlg->fitScale());
}

// A text item as large as a project may hold (2^24 pixels a side) paints
// what the view shows of it, and moving it by a pixel with the mouse paints
// again from what was kept.
TEST_F(LogoDialogTest, TextItemFarLargerThanTheFrameCanBeShownAndMoved)
{
    logo.Clear();
    auto text = std::make_unique<TextLogo>();
    text->text = "로고 LOGO\r\n";
    text->fontName = "굴림";
    text->colour = 0x00FFFF;
    // 1 << 24 is 16777216 pixels on each side.
    text->rect = {0, 0, 1 << 24, 1 << 24};
    logo.Add(std::move(text));
    open();
    dlg->btnActualClick();
    QApplication::processEvents();
    const Bitmap32 before = dlg->view()->renderBuffer();
    EXPECT_FALSE(before.empty());

    QTest::mousePress(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(QPointF(50, 50)));
    EXPECT_EQ(dlg->selected(), textLayer(0));
    // Dragging left by one pixel moves the location's left edge from 0 to -1.
    QTest::mouseMove(dlg->view()->viewport(), controlPoint(QPointF(49, 50)));
    QTest::mouseRelease(dlg->view()->viewport(), Qt::LeftButton, {}, controlPoint(QPointF(49, 50)));
    EXPECT_EQ(textLayer(0)->location(), QRectF(-1, 0, 1 << 24, 1 << 24));
    const Bitmap32 after = dlg->view()->renderBuffer();
    EXPECT_EQ(after.width(), before.width());
    EXPECT_TRUE(messages.requests().empty());

    click("btnOk");
    ASSERT_EQ(logo.items.size(), 1u);
    // A left edge of -1 plus a width of 2^24 gives a right edge of (1 << 24) - 1.
    EXPECT_EQ(logo.items[0]->rect, (IntRect{-1, 0, (1 << 24) - 1, 1 << 24}));
}

