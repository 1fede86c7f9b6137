// The still-picture dialog: a picture placed to fit the frame, adjustments
// that accumulate and "원본사진" that undoes them, text boxes (also while
// being typed) in the rendered picture, fonts, pictures that cannot be read,
// and the picture commands' arithmetic.
#include "editor/dlg_ins_image.h"

#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "editor/url_opener.h"
#include "tests/common/event_wait.h"
#include "tests/common/typing.h"
#include "tests/editor/dialog_answers.h"
#include "editor/ui/picture_adjust.h"
#include "editor/content/content_link.h"
#include "engine/layers/text_layer.h"
#include "tools/content/content_writer.h"

#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include "tests/common/window_mouse.h"
#include <gtest/gtest.h>

#include <memory>

using namespace zib;

namespace {

// Bands of colour so that positions can be told apart.
Bitmap32 photo(int w, int h)
{
    // Red runs from 40 to below 190 across x, green from 60 to below 180 down y, blue is 250; for
    // w = 1000, x = 999 gives 40 + 149850 / 1000 = 189.
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, color32(40 + (x * 150) / w, 60 + (y * 120) / h, 250));
    return b;
}

class PictureDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<DlgInsImage>();
        // The frame size is set before any picture is opened, and fitting uses it.
        dlg->SetPictureSize(640, 480);
        // The previous opener is kept so TearDown can put it back; meanwhile every URL the dialog
        // opens is collected in pages.
        previousOpener = setUrlOpener([this](const QUrl& url) { pages << url; });
    }
    QString writePng(const char* name, const Bitmap32& b)
    {
        const QString path = dir.filePath(name);
        contentwriter::writeFile(path.toStdString(), contentwriter::encodePng(b));
        return path;
    }
    void click(const char* name)
    {
        auto* b = dlg->findChild<ImageButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // Emitting clicked directly skips mouse handling, so this also works while the dialog is
        // not shown.
        emit b->clicked();
    }
    void open(const QString& path)
    {
        // The answer is queued first because Browse opens its file dialog synchronously.
        answers.answerOpenFile(path);
        click("btnBrowse");
    }
    TextLayer* lastText()
    {
        const LayerCollection& l = dlg->view()->layers();
        // Scans from the top layer down, so the most recently created text layer is returned.
        for (int i = l.count() - 1; i >= 0; --i)
            if (auto* t = dynamic_cast<TextLayer*>(l.at(i)))
                return t;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<DlgInsImage> dlg;
    ScopedMessageCatcher messages;
    dialogtest::DialogAnswers answers;
    void TearDown() override { setUrlOpener(previousOpener); }

    QList<QUrl> pages;
    UrlOpener previousOpener;
};

}  // namespace

// 1000 x 500 into 640 x 480: the scale is min(0.64, 0.96) = 0.64, giving 640 x 320 centred at y =
// (480 − 320) / 2 = 80.
TEST_F(PictureDialogTest, APictureIsFittedAndCentredOnTheFrame)
{
    EXPECT_FALSE(dlg->pictureLayer()->visible());
    EXPECT_EQ(dlg->edtDelay()->value(), 5);
    EXPECT_EQ(dlg->edtDelay()->maximum(), 100);
    const Bitmap32 wide = photo(1000, 500);
    open(writePng("wide.png", wide));
    EXPECT_EQ(answers.fileTitles().back(), QStringLiteral("사진찾기"));
    EXPECT_TRUE(answers.filtersShown().back().startsWith(QStringLiteral("All (*.png;*.gif;*.jpg;*.jpeg;*.bmp")));
    EXPECT_TRUE(dlg->pictureLayer()->visible());
    EXPECT_EQ(dlg->pictureLayer()->location(), QRectF(0, 80, 640, 320));
    EXPECT_EQ(dlg->selected(), dlg->pictureLayer());
    // The working picture keeps the file's full size; fitting only sets the layer's location.
    EXPECT_EQ(dlg->workingPicture(), wide);

    Bitmap32 out;
    dlg->RenderPicture(out);
    ASSERT_EQ(out.width(), 640);
    ASSERT_EQ(out.height(), 480);
    // Rows 79 and 400 lie outside the picture's 80..399 band and stay transparent.
    EXPECT_EQ(out.pixel(320, 79), 0u);
    EXPECT_EQ(out.pixel(320, 400), 0u);
    // The picture's colours, shrunk: left edge dark red, right edge light.
    EXPECT_EQ(alphaOf(out.pixel(0, 80)), 255);
    EXPECT_NEAR(redOf(out.pixel(1, 240)), 40, 2);
    EXPECT_NEAR(redOf(out.pixel(638, 240)), 189, 2);
    // Near the bottom the source green is 60 + (499 × 120) / 500 = 179.
    EXPECT_NEAR(greenOf(out.pixel(320, 398)), 179, 2);
    // After rendering nothing is selected, so no selection frame can appear in the output.
    EXPECT_EQ(dlg->selected(), nullptr);  // no rubber band in the picture
}

// Each Brighter press adds 10 to each channel, clamped at 255, with alpha kept: three presses take
// (250, 10, 0, 77) to (255, 40, 30, 77). The original button reloads the file but keeps the
// layer's location.
TEST_F(PictureDialogTest, ThreeBrighterPressesThenTheOriginalPictureAgain)
{
    Bitmap32 file = photo(64, 48);
    file.setPixel(0, 0, color32(250, 10, 0, 77));
    const QString path = writePng("photo.png", file);
    open(path);
    for (int i = 0; i < 3; ++i)
        click("btnBrightness");
    const Bitmap32& w = dlg->workingPicture();
    EXPECT_EQ(w.pixel(0, 0), color32(255, 40, 30, 77));
    EXPECT_EQ(redOf(w.pixel(10, 10)), redOf(file.pixel(10, 10)) + 30);
    EXPECT_EQ(dlg->pictureLayer()->bitmap(), w);

    const QRectF moved(5, 6, 300, 200);
    dlg->pictureLayer()->setLocation(moved);
    click("btnOrgImg");
    EXPECT_EQ(dlg->workingPicture(), file);
    EXPECT_EQ(dlg->pictureLayer()->bitmap(), file);
    EXPECT_EQ(dlg->pictureLayer()->location(), moved);

    // With the file gone the original cannot come back: nothing changes.
    click("btnDarkness");
    // Once the file is gone the original button leaves the darker picture in place and shows no
    // message.
    const Bitmap32 darker = dlg->workingPicture();
    ASSERT_TRUE(QFile::remove(path));
    click("btnOrgImg");
    EXPECT_EQ(dlg->workingPicture(), darker);
    EXPECT_TRUE(messages.requests().empty());
}

// Without a picture every command is ignored; with one, each command changes the working picture
// and the layer's bitmap follows it.
TEST_F(PictureDialogTest, EveryCommandWorksOnTheWorkingPictureOnly)
{
    const char* commands[] = {"btnBrightness", "btnDarkness",      "btnGrayscale",   "btnShapness",
                              "btnBlur",       "btnAutoColor",     "btnAutoBrightness", "btnAutoContrast"};
    for (const char* c : commands)
        click(c);  // no picture: nothing happens
    EXPECT_TRUE(dlg->workingPicture().empty());
    EXPECT_FALSE(dlg->pictureLayer()->visible());

    const Bitmap32 file = photo(40, 30);
    open(writePng("photo.png", file));
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        const Bitmap32 before = dlg->workingPicture();
        click(c);
        EXPECT_NE(dlg->workingPicture(), before);
        EXPECT_EQ(dlg->pictureLayer()->bitmap(), dlg->workingPicture());
    }
}

// The output is replaced by a frame-sized transparent picture, whatever its earlier size and
// contents.
TEST_F(PictureDialogTest, AnEmptyFrameRendersTransparentBlack)
{
    Bitmap32 out(3, 3, color32(1, 2, 3));
    dlg->RenderPicture(out);
    EXPECT_EQ(out, Bitmap32(640, 480));
}

TEST_F(PictureDialogTest, TextBeingTypedIsInTheRenderedPicture)
{
    dlg->show();
    // A new text box is selected, white and 250 x 70.
    click("btnAddText");
    TextLayer* t = lastText();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dlg->selected(), t);
    EXPECT_EQ(t->colour, 0xFFFFFFu);  // the font dialog's white
    EXPECT_EQ(t->location().size(), QSizeF(250, 70));

    dlg->ImgViewDblClick(t, t->location().center());
    ASSERT_TRUE(t->editing());
    // The in-place editor becomes visible only once the view has rendered.
    dlg->view()->renderBuffer();  // shows the memo
    ASSERT_TRUE(t->editor()->isVisible());
    t->editor()->setPlainText(QStringLiteral("여름 바다"));
    Bitmap32 typed;
    // Rendering ends the editing and stores the typed text in lines.
    dlg->RenderPicture(typed);
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(t->lines, std::vector<std::string>{"여름 바다"});

    // The same as a box that was never edited, holding that text.
    DlgInsImage plain;
    plain.SetPictureSize(640, 480);
    auto* u = plain.view()->layers().create<TextLayer>();
    u->lines = {"여름 바다"};
    u->colour = t->colour;
    u->setLocation(t->location());
    Bitmap32 expected;
    plain.RenderPicture(expected);
    EXPECT_EQ(typed, expected);
    // Guards against both renders being empty and thus trivially equal.
    EXPECT_NE(typed, Bitmap32(640, 480));
}

// Typed in place and 확인 pressed at once, as the editor then renders it:
// the typed box holds its text, a box opened and left untouched its own.
TEST_F(PictureDialogTest, TextTypedInPlaceThenOkIsInThePicture)
{
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    click("btnAddText");
    TextLayer* untouched = lastText();
    untouched->setLocation(QRectF(20, 20, 250, 70));
    click("btnAddText");
    TextLayer* typed = lastText();
    typed->setLocation(QRectF(200, 300, 250, 70));
    // The new box's default lines, which the box that is opened but not typed into must keep.
    const std::vector<std::string> hint = untouched->lines;

    // Double clicks as the user makes them; the first box's editing ends
    // when the second one's starts.
    for (TextLayer* t : {untouched, typed}) {
        const QPoint at = dlg->view()->pictureToControl(t->location().center()).toPoint();
        QTest::mouseClick(dlg->view()->viewport(), Qt::LeftButton, {}, at);
        // Events posted by the click are delivered first, as in the pause before a real double
        // click.
        ASSERT_TRUE(test::deliverPostedEvents());  // the pause before the double click
        QTest::mouseDClick(dlg->view()->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t->editor()->isVisible(); }, test::kEventTimeoutMs));
    }
    // Ctrl+A selects the existing text, so typing replaces it.
    QTest::keyClick(typed->editor(), Qt::Key_A, Qt::ControlModifier);
    test::typeText(typed->editor(), QStringLiteral("여름 바다"));
    QTest::mouseClick(dlg->findChild<QWidget*>("btnOk"), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), DlgInsImage::ResultOk);
    EXPECT_FALSE(typed->editing());
    EXPECT_EQ(typed->lines, std::vector<std::string>{"여름 바다"});
    EXPECT_EQ(untouched->lines, hint);

    Bitmap32 rendered;
    dlg->RenderPicture(rendered);
    DlgInsImage plain;
    plain.SetPictureSize(640, 480);
    for (TextLayer* t : {untouched, typed}) {
        auto* u = plain.view()->layers().create<TextLayer>();
        u->lines = t->lines;
        u->colour = t->colour;
        u->setLocation(t->location());
    }
    Bitmap32 expected;
    plain.RenderPicture(expected);
    EXPECT_EQ(rendered, expected);
}

// FontChoice's fields run name, size, colour, bold, italic; 0x00FFFF is red and green at 255 in
// the packing of DialogAnswers.
TEST_F(PictureDialogTest, FontsOfTextBoxes)
{
    FontChoice yellow{"돋움", 14, 0x00FFFF, true, false};
    answers.answerFont(yellow);
    // With no text box, the chosen font is kept for the next new box, and the dialog opens on the
    // default white.
    click("btnFont");  // no text box: the choice serves the next one
    EXPECT_EQ(answers.fontsShown.back().colour, 0xFFFFFFu);
    click("btnAddText");
    TextLayer* first = lastText();
    EXPECT_EQ(first->fontName, "돋움");
    EXPECT_EQ(first->colour, 0x00FFFFu);
    EXPECT_TRUE(first->bold);

    click("btnAddText");
    TextLayer* second = lastText();
    // Queued before Font is pressed; only the selected second box takes it, as the first box's
    // colour shows.
    answers.answerFont(FontChoice{"굴림", 9, 0x0000FF, false, true});
    click("btnFont");
    EXPECT_EQ(second->colour, 0x0000FFu);
    EXPECT_TRUE(second->italic);
    EXPECT_EQ(first->colour, 0x00FFFFu);

    // Selecting a box shows its font in the dialog.
    dlg->SelectLayer(first);
    click("btnFont");
    EXPECT_EQ(answers.fontsShown.back().name, "돋움");
    EXPECT_EQ(answers.fontsShown.back().colour, 0x00FFFFu);

    // Delete removes only the selected box and leaves nothing selected, so a second press removes
    // nothing.
    click("btnDelText");
    EXPECT_EQ(dlg->selected(), nullptr);
    EXPECT_EQ(lastText(), second);
    click("btnDelText");  // nothing selected
    EXPECT_EQ(lastText(), second);
}

TEST_F(PictureDialogTest, PressesPickThePictureOrATextBox)
{
    dlg->show();
    open(writePng("photo.png", photo(640, 480)));
    click("btnAddText");
    TextLayer* t = lastText();
    dlg->SelectLayer(nullptr);
    // Presses are given in picture coordinates and mapped into the viewport with pictureToControl.
    auto press = [&](QPointF p) {
        QTest::mouseClick(dlg->view()->viewport(), Qt::LeftButton, {}, dlg->view()->pictureToControl(p).toPoint());
    };
    // (5, 5) lies on the picture, away from the text box.
    press(QPointF(5, 5));
    EXPECT_EQ(dlg->selected(), dlg->pictureLayer());
    press(t->location().center());
    EXPECT_EQ(dlg->selected(), t);
}

// A PNG cut to a third of its bytes and a BMP header claiming 100000 x 100000 are both refused:
// picture, layer and file name stay those of the good file, and one message is shown for each.
TEST_F(PictureDialogTest, APictureThatCannotBeReadChangesNothing)
{
    const Bitmap32 good = photo(64, 48);
    const QString goodPath = writePng("good.png", good);
    open(goodPath);
    auto truncated = contentwriter::encodePng(photo(64, 48));
    truncated.resize(truncated.size() / 3);
    const QString bad = dir.filePath("bad.png"), huge = dir.filePath("huge.bmp");
    contentwriter::writeFile(bad.toStdString(), truncated);
    // A 54-byte header, with only the bytes set below differing from zero.
    std::vector<uint8_t> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    header[14] = 40;
    for (int at : {18, 22}) {  // 100000 x 100000
        header[size_t(at)] = 0xA0;
        header[size_t(at) + 1] = 0x86;
        header[size_t(at) + 2] = 0x01;
    }
    header[26] = 1;
    header[28] = 24;
    contentwriter::writeFile(huge.toStdString(), header);

    for (const QString& path : {bad, huge}) {
        SCOPED_TRACE(path.toStdString());
        open(path);
        EXPECT_EQ(dlg->workingPicture(), good);
        EXPECT_EQ(dlg->pictureLayer()->bitmap(), good);
        EXPECT_EQ(dlg->fileName(), goodPath);
    }
    ASSERT_EQ(messages.requests().size(), 2);
    EXPECT_TRUE(messages.requests()[0].text.contains(QStringLiteral("손상")));
    EXPECT_TRUE(messages.requests()[1].text.contains(QStringLiteral("너무 커서")));
    EXPECT_TRUE(messages.requests()[1].text.contains(QStringLiteral("huge.bmp")));
}

// A click on the banner opens the download page through the URL opener; a double click adds one
// more page and a release alone adds none.
TEST_F(PictureDialogTest, TheBannerOpensTheDownloadPage)
{
    QTest::mouseClick(dlg->findChild<QLabel*>("imgDownload"), Qt::LeftButton);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], ContentLinkSettings::load().downloadPage());
    EXPECT_TRUE(pages[0].path().endsWith(QStringLiteral("/download.jsp")));
    // A double click opens it once more, not twice; a release that ends no
    // press on the banner opens nothing.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    zib::test::windowDoubleClick(dlg->findChild<QLabel*>("imgDownload"));
    EXPECT_EQ(pages.size(), 2);
    QTest::mouseRelease(dlg->findChild<QLabel*>("imgDownload"), Qt::LeftButton);
    EXPECT_EQ(pages.size(), 2);
}

TEST(PictureAdjust, TheDialogsOwnCommandsFollowTheirRules)
{
    struct Case {
        const char* name;
        std::function<void(Bitmap32&)> fn;
        Color32 in, out;
    };
    // Each case fills a uniform 3 x 2 bitmap; the expected values show that alpha passes through
    // unchanged.
    const Case cases[] = {
        {"posterize", [](Bitmap32& b) { PosterizeColors(b, 10); }, color32(0, 128, 255, 9), color32(9, 129, 255, 9)},
        {"posterize top", [](Bitmap32& b) { PosterizeColors(b, 10); }, color32(250, 19, 10), color32(255, 19, 19)},
        {"brighten", [](Bitmap32& b) { BrightenLumaWeighted(b, 15); }, color32(250, 250, 250, 3),
         color32(254, 255, 251, 3)},
        {"luma black", [](Bitmap32& b) { ShiftLuma(b, 10); }, color32(0, 0, 0), color32(10, 10, 10)},
        {"luma grey", [](Bitmap32& b) { ShiftLuma(b, 10); }, color32(128, 128, 128, 200),
         color32(138, 138, 138, 200)},
        {"luma white", [](Bitmap32& b) { ShiftLuma(b, 10); }, color32(255, 255, 255), color32(255, 255, 255)},
        {"brighter", [](Bitmap32& b) { ChangeIntensity(b, 10); }, color32(250, 0, 100, 50),
         color32(255, 10, 110, 50)},
        {"darker", [](Bitmap32& b) { ChangeIntensity(b, -10); }, color32(250, 5, 100, 50),
         color32(240, 0, 90, 50)},
        {"grey", ConvertToGray, color32(255, 0, 0, 128), color32(76, 76, 76, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 b(3, 2, c.in);
        c.fn(b);
        EXPECT_EQ(b, Bitmap32(3, 2, c.out));
    }

    // Twice is the same as once, and every grey stays a grey ten brighter.
    Bitmap32 once = photo(50, 40), twice = photo(50, 40);
    PosterizeColors(once, 10);
    PosterizeColors(twice, 10);
    PosterizeColors(twice, 10);
    EXPECT_EQ(once, twice);
    // Stops at 245 so that v + 10 never needs clamping.
    for (int v = 0; v <= 245; ++v) {
        Bitmap32 g(1, 1, color32(v, v, v));
        ShiftLuma(g, 10);
        ASSERT_EQ(g.pixel(0, 0), color32(v + 10, v + 10, v + 10)) << v;
    }
}

TEST(PictureAdjust, BlurAndSharpenKeepFlatAreasAndAlpha)
{
    // A flat picture stays as it is.
    for (auto fn : {std::function<void(Bitmap32&)>([](Bitmap32& b) { BlurPicture(b, 4.0); }),
                    std::function<void(Bitmap32&)>([](Bitmap32& b) { SharpenPicture(b, 10, 4); })}) {
        Bitmap32 flat(20, 15, color32(90, 120, 200, 140));
        fn(flat);
        EXPECT_EQ(flat, Bitmap32(20, 15, color32(90, 120, 200, 140)));
    }

    // A bright dot spreads evenly in every direction and keeps its light.
    Bitmap32 dot(41, 41, color32(0, 0, 0));
    dot.setPixel(20, 20, color32(255, 255, 255));
    BlurPicture(dot, 4.0);
    EXPECT_LT(redOf(dot.pixel(20, 20)), 255);
    EXPECT_GT(redOf(dot.pixel(20, 20)), redOf(dot.pixel(22, 20)));
    // The blurred dot is symmetric left to right, top to bottom and across the diagonal.
    EXPECT_EQ(dot.pixel(17, 20), dot.pixel(23, 20));
    EXPECT_EQ(dot.pixel(20, 17), dot.pixel(20, 23));
    EXPECT_EQ(dot.pixel(20, 17), dot.pixel(17, 20));
    int total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            total += redOf(dot.pixel(x, y));
    // The summed red stays within 40 of the dot's 255, which allows for rounding.
    EXPECT_NEAR(total, 255, 40);

    // An edge gets steeper on both sides.
    Bitmap32 edge(20, 10, color32(100, 100, 100));
    edge.fillRect(QRect(10, 0, 10, 10), color32(160, 160, 160));
    SharpenPicture(edge, 10, 4);
    // Sharpening overshoots on both sides of the 100 to 160 step, while column 2, far from the
    // step, stays at 100.
    EXPECT_LT(redOf(edge.pixel(9, 5)), 100);
    EXPECT_GT(redOf(edge.pixel(10, 5)), 160);
    EXPECT_EQ(redOf(edge.pixel(2, 5)), 100);
}
