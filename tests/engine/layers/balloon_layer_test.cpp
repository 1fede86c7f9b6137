/*
 * Checks that a balloon layer paints the same pixels as its balloon frame object draws, both in a
 * bare layer collection and on an image view with in-place text editing. The Balloon fixture
 * prepares a BalloonFrameObj from the test content, copies its picture, text area, lines and style
 * onto a layer, and links the layer back to the object; drawn() renders the object for comparison.
 * Painting a layer also records referenceRect, textRect and the font record, which the tests read
 * afterwards. On a view the layer's editor memo is a hidden child of the viewport until
 * setEditing(true) and a repaint show it.
 */
#include "engine/layers/balloon_layer.h"
#include "engine/objects/obj_balloon.h"
#include "platform/textrenderer.h"
#include "platform/widgets/image_view.h"
#include "tests/engine/balloon_fixtures.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace zib {
namespace {

using namespace balloontest;

// Background for every frame, so an image that is still plain background shows that nothing was
// drawn.
const Color32 kGreen = color32(30, 90, 30);

// A balloon object prepared from the test content, and a layer showing the
// same balloon as the balloon dialog sets it up.
struct Balloon {
    // Owns the test content that obj.contentPath names; it is declared before obj, so it is built
    // first and destroyed last.
    BalloonFolder dir;
    BalloonFrameObj obj;

    Balloon()
    {
        obj.contentPath = dir.balloon();
        // Prepare must run before setUp reads obj.picture and obj.sourceTextRect from the object.
        obj.Prepare();
        obj.lines = {"안녕", "Hello!"};
        obj.colour = 0x00FF0000;
        obj.bold = true;
    }
    // Copies the object's state onto the layer as the balloon dialog does. pictureWidth and
    // pictureHeight relate picture pixels to the layer's location, and objectLink lets the editing
    // tests push text back into obj.
    void setUp(ZibBalloonLayer& l, const QRectF& location)
    {
        l.contentName = obj.contentPath;
        l.setBitmap(obj.picture);
        l.pictureWidth = obj.picture.width();
        l.pictureHeight = obj.picture.height();
        // Sets both textRect and sourceTextRect; painting later rewrites textRect from
        // sourceTextRect, scaled to the location.
        l.SetTextRect(obj.sourceTextRect.left, obj.sourceTextRect.top, obj.sourceTextRect.right,
                      obj.sourceTextRect.bottom);
        l.lines = obj.lines;
        l.colour = obj.colour;
        l.bold = obj.bold;
        l.objectLink = &obj;
        l.setLocation(location);
    }
    // The object drawn into a frame of the view's size at box.
    Bitmap32 drawn(const IntRect& box)
    {
        // The object draws at its own rect, so box must be the layer's location in view pixels for
        // the two images to match.
        obj.rect = box;
        Bitmap32 f(640, 480, kGreen);
        obj.Draw(f, 0);
        return f;
    }
};

TEST(BalloonLayer, Defaults)
{
    LayerCollection layers;
    auto* l = layers.create<ZibBalloonLayer>();
    EXPECT_TRUE(l->contentName.empty());
    EXPECT_EQ(l->pictureWidth, 0);
    EXPECT_EQ(l->pictureHeight, 0);
    EXPECT_EQ(l->textRect, IntRect{});
    EXPECT_EQ(l->sourceTextRect, IntRect{});
    EXPECT_EQ(l->referenceRect, IntRect{});
    EXPECT_TRUE(l->lines.empty());
    EXPECT_EQ(l->fontName, "굴림");
    EXPECT_EQ(l->size, 9);
    EXPECT_EQ(l->colour, 0u);
    EXPECT_FALSE(l->bold);
    EXPECT_FALSE(l->italic);
    EXPECT_FALSE(l->editing());
    EXPECT_EQ(l->objectLink, nullptr);
    EXPECT_TRUE(l->isBitmapLayer());
    EXPECT_EQ(l->editor(), nullptr);  // no control to put it on
    // The bytes of the record past the LogFontA part must all be zero.
    for (int i = LogFontA::kSize; i < kBalloonFontRecordSize; ++i)
        EXPECT_EQ(l->fontRecord[size_t(i)], 0);

    // SetTextRect writes the same left, top, right and bottom into both rectangles.
    l->SetTextRect(1, 2, 3, 4);
    EXPECT_EQ(l->textRect, (IntRect{1, 2, 3, 4}));
    EXPECT_EQ(l->sourceTextRect, (IntRect{1, 2, 3, 4}));
}

TEST(BalloonLayer, PaintsAsTheObjectDrawsInTheMovie)
{
    struct Case {
        const char* name;
        QRectF location;
        LayerMapping mapping;
        IntRect box;  // where the object must draw to match
        IntRect textRect;
    };
    // Worked: scale 0.5 with offset (10, 4) maps (100, 300)-(500, 500) to 100*0.5+10 = 60,
    // 300*0.5+4 = 154, 260 and 254. With fractions, 10.5 and 180.5 round to the even 10 and 180,
    // 20.4 to 20 and 310.6 to 311.
    const Case cases[] = {
        {"picture pixels", QRectF(40, 30, 400, 200), LayerMapping{}, {40, 30, 440, 230}, {40, 20, 360, 140}},
        {"half size, shifted", QRectF(100, 300, 400, 200), LayerMapping{0.5, QPointF(10, 4)}, {60, 154, 260, 254},
         {20, 10, 180, 70}},
        {"fractions round", QRectF(QPointF(10.5, 20.4), QPointF(310.6, 180.5)), LayerMapping{}, {10, 20, 311, 180},
         {30, 16, 270, 112}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Balloon b;
        LayerCollection layers;
        auto* l = layers.create<ZibBalloonLayer>();
        b.setUp(*l, c.location);
        // Fields of the incoming record; the paint keeps quality but sets charSet to 0, as the
        // expectations below check.
        LogFontA view;
        view.quality = 3;
        view.charSet = 129;
        l->fontRecord = makeBalloonFontRecord(view);

        Bitmap32 painted(640, 480, kGreen);
        layers.paint(painted, c.mapping);
        const Bitmap32 drawn = b.drawn(c.box);
        // Guards against an empty match where both images are only background.
        EXPECT_NE(drawn, Bitmap32(640, 480, kGreen));
        EXPECT_EQ(painted, drawn);

        // The mapping of the last paint, and the font it asked for.
        EXPECT_EQ(l->referenceRect, c.box);
        // textRect is sourceTextRect scaled by box size over the 200 x 100 picture: a 400 x 200
        // box doubles (20, 10)-(180, 70) to (40, 20)-(360, 140).
        EXPECT_EQ(l->textRect, c.textRect);
        const LogFontA lf = balloonFontRecordLogFont(l->fontRecord);
        EXPECT_EQ(lf.width, c.textRect.width() / 7);  // "Hello!" 6 bytes + 1 for bold
        // Height splits the text area over the two lines: 120 / 2 = 60 in the first case.
        EXPECT_EQ(lf.height, c.textRect.height() / 2);
        // 700 because the object's bold flag was copied to the layer.
        EXPECT_EQ(lf.weight, 700);
        EXPECT_EQ(lf.charSet, 0);
        EXPECT_EQ(lf.quality, 3);  // as the view gave it
        EXPECT_EQ(lf.faceUtf8(), "굴림");
    }
}

TEST(BalloonLayer, NoTextWithoutPictureSizeOrInASmallAreaOrWhileEditing)
{
    Balloon b;
    struct Case {
        const char* name;
        QRectF location;
        int pictureWidth;
        bool editing;
    };
    // The small areas give text areas of 160 * 5 / 200 = 4 pixels wide and 60 * 7 / 100 = about 4
    // high; at that size no text is drawn.
    const Case cases[] = {
        {"no picture size", QRectF(40, 30, 400, 200), 0, false},
        {"area 4 wide", QRectF(0, 0, 5, 100), kPictureWidth, false},
        {"area 4 high", QRectF(0, 0, 400, 7), kPictureWidth, false},
        {"editing", QRectF(40, 30, 400, 200), kPictureWidth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerCollection layers;
        auto* l = layers.create<ZibBalloonLayer>();
        b.setUp(*l, c.location);
        // Set after setUp, which copied the real picture width, so the zero case takes effect.
        l->pictureWidth = c.pictureWidth;
        l->setEditing(c.editing);
        Bitmap32 painted(640, 480, kGreen);
        layers.paint(painted, LayerMapping{});
        Bitmap32 pictureOnly(640, 480, kGreen);
        // Reference image with only the picture, stretched over the rounded location.
        pictureOnly.drawStretched(roundRect(c.location), b.obj.picture);
        EXPECT_EQ(painted, pictureOnly);
    }
}

// ------------------------------------------------------------ on the balloon dialog's view

struct View {
    // Declared before view, so the object the layer links to outlives both the view and the layer
    // it holds.
    Balloon balloon;
    ImageView view;
    // Owned by the view's layer collection; not deleted here.
    ZibBalloonLayer* layer;

    explicit View(double scale)
    {
        view.resize(640, 480);
        view.setBitmap(Bitmap32(640, 480, kGreen));
        view.setScale(scale);
        layer = view.layers().create<ZibBalloonLayer>();
        // A 200 x 100 location at (100, 100) matches the picture's size at scale 1, so the text
        // area lies at (120, 110)-(280, 170).
        balloon.setUp(*layer, QRectF(100, 100, 200, 100));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QWidget* vp() { return view.viewport(); }
    // What the view shows without the rubber band.
    Bitmap32 shown()
    {
        // Clearing the selection removes the rubber band, leaving only the layers in the buffer.
        view.setSelected(nullptr);
        return view.renderBuffer();
    }
};

TEST(BalloonLayerView, EditorIsMadeHiddenOnTheViewWithTheViewsFont)
{
    View v(1.0);
    QPlainTextEdit* memo = v.layer->editor();
    // The editor exists once the layer is in a view's layer collection; without a view it stays
    // null.
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->parentWidget(), v.vp());
    EXPECT_FALSE(memo->isVisible());
    // Hidden, with an empty geometry, until editing starts.
    EXPECT_EQ(memo->geometry(), QRect(0, 0, 0, 0));
    EXPECT_EQ(memo->viewport()->cursor().shape(), Qt::IBeamCursor);
    // A fresh layer's font record is the view's font.
    ZibBalloonLayer* fresh = v.view.layers().create<ZibBalloonLayer>();
    const LogFontA lf = balloonFontRecordLogFont(fresh->fontRecord);
    EXPECT_EQ(QString::fromStdString(lf.faceUtf8()), v.vp()->font().family());
    // A record taken from the view's font has a negative height, unlike the positive heights that
    // painting writes.
    EXPECT_LT(lf.height, 0);
}

TEST(BalloonLayerView, PlacingAndResizingMoveTheTextArea)
{
    View v(1.0);
    EXPECT_EQ(v.shown(), v.balloon.drawn({100, 100, 300, 200}));

    // Press inside the balloon and drag it 60 to the right, 40 down.
    QTest::mousePress(v.vp(), Qt::LeftButton, {}, QPoint(150, 150));
    // The press on the layer selects it, and the drag then moves it by (60, 40).
    EXPECT_EQ(v.view.selected(), v.layer);
    QTest::mouseMove(v.vp(), QPoint(210, 190));
    QTest::mouseRelease(v.vp(), Qt::LeftButton, {}, QPoint(210, 190));
    EXPECT_EQ(v.layer->location(), QRectF(160, 140, 200, 100));
    EXPECT_EQ(v.shown(), v.balloon.drawn({160, 140, 360, 240}));
    // The paint inside shown() records the moved box.
    EXPECT_EQ(v.layer->referenceRect, (IntRect{160, 140, 360, 240}));
    // textRect is relative to the box, so the move leaves it at (20, 10)-(180, 70).
    EXPECT_EQ(v.layer->textRect, (IntRect{20, 10, 180, 70}));

    // The bottom-right handle at (360, 240) doubles it.
    v.view.setSelected(v.layer);
    QTest::mousePress(v.vp(), Qt::LeftButton, {}, QPoint(360, 240));
    QTest::mouseMove(v.vp(), QPoint(560, 340));
    QTest::mouseRelease(v.vp(), Qt::LeftButton, {}, QPoint(560, 340));
    EXPECT_EQ(v.layer->location(), QRectF(160, 140, 400, 200));
    EXPECT_EQ(v.shown(), v.balloon.drawn({160, 140, 560, 340}));
    // Doubling the box doubles the text area, and the font follows: 320 / 7 wide and 120 / 2 = 60
    // high.
    EXPECT_EQ(v.layer->textRect, (IntRect{40, 20, 360, 140}));
    const LogFontA lf = balloonFontRecordLogFont(v.layer->fontRecord);
    EXPECT_EQ(lf.width, 320 / 7);
    EXPECT_EQ(lf.height, 60);
}

TEST(BalloonLayerView, EditorLiesExactlyOverTheTextArea)
{
    struct Case {
        double scale;
        QRect memo;
    };
    // Layer (100, 100, 200 x 100) over a 200 x 100 picture: the text area is
    // (120, 110)-(280, 170) in picture pixels.  At 0.5 the 640 x 480 picture
    // is centred: offset (160, 120).
    for (Case c : {Case{1.0, QRect(120, 110, 160, 60)}, Case{0.5, QRect(220, 175, 80, 30)}}) {
        SCOPED_TRACE(c.scale);
        View v(c.scale);
        const Bitmap32 withText = v.shown();
        // Clearing the lines gives a picture-only image to compare against; the lines are put back
        // before editing starts.
        v.layer->lines.clear();
        const Bitmap32 pictureOnly = v.shown();
        v.layer->lines = v.balloon.obj.lines;
        // The text must really show, or the later equality with pictureOnly would prove nothing.
        EXPECT_NE(withText, pictureOnly);

        v.layer->setEditing(true);
        // The memo is shown and placed during painting, so a repaint comes before its geometry is
        // checked.
        v.vp()->repaint();
        QPlainTextEdit* memo = v.layer->editor();
        EXPECT_TRUE(memo->isVisible());
        EXPECT_EQ(memo->geometry(), c.memo);
        // editorGeometry reports the same rectangle the memo was given.
        EXPECT_EQ(v.layer->editorGeometry(), c.memo);
        // The memo joins the lines with single newlines.
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("안녕\nHello!"));
        // The memo's font is the Qt font built from a record with the layer's face name.
        EXPECT_EQ(memo->font().family(), TextRenderer::qfont([] {
                                              LogFontA lf;
                                              lf.setFaceUtf8("굴림");
                                              return lf;
                                          }()).family());
        // While editing the view shows the picture but no painted text.
        EXPECT_EQ(v.shown(), pictureOnly);
    }
}

TEST(BalloonLayerView, TextEditedInPlaceReachesTheObject)
{
    View v(1.0);
    v.layer->setEditing(true);
    v.vp()->repaint();
    QPlainTextEdit* memo = v.layer->editor();
    ASSERT_TRUE(memo->isVisible());
    // The trailing newline plus the typed keys give two lines, with no empty line between them.
    memo->setPlainText(QString::fromUtf8("새 말\n"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "Typed");

    // What the balloon dialog does when editing ends.
    v.layer->endEditing();
    ASSERT_NE(v.layer->objectLink, nullptr);
    // SetText takes the layer's joined text; GetText then returns each line ended by CRLF.
    v.layer->objectLink->SetText(v.layer->text());
    EXPECT_FALSE(v.layer->editing());
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(v.layer->lines, (std::vector<std::string>{"새 말", "Typed"}));
    EXPECT_EQ(v.balloon.obj.GetText(), "새 말\r\nTyped\r\n");

    // The view shows the new text as the movie will.
    EXPECT_EQ(v.shown(), v.balloon.drawn({100, 100, 300, 200}));
}

TEST(BalloonLayerView, RemovingTheLayerTakesTheEditorAlong)
{
    View v(1.0);
    QPointer<QPlainTextEdit> memo = v.layer->editor();
    ASSERT_FALSE(memo.isNull());
    // The layer owns its editor, so removing the layer deletes the memo and the QPointer turns
    // null.
    v.view.layers().remove(v.layer);
    EXPECT_TRUE(memo.isNull());
}

}  // namespace
}  // namespace zib
