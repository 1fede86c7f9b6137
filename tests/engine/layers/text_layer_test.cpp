/*
 * Checks that a text layer paints exactly as a TextFrameObj draws its text, how painting fills the
 * layer's font record, and in-place editing with a memo on an image view. Painting sizes the font
 * from the box: height is the box height over the line count, and width follows the longest line,
 * with italic counting as one more character; the other record fields stay as the view gave them.
 * On a view, setEditing(true) and a repaint show the memo one pixel inside the box and stop the
 * painted text. endEditing takes the memo's text back into lines, and reports true, only when
 * something was typed.
 */
#include "engine/layers/text_layer.h"
#include "engine/objects/obj_text.h"
#include "engine/text_box.h"
#include "platform/widgets/image_view.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zib {
namespace {

// Background for all buffers; a buffer that is still all black means nothing was painted.
const Color32 kBlack = color32(0, 0, 0);

TEST(TextLayer, Defaults)
{
    LayerCollection layers;
    auto* l = layers.create<TextLayer>();
    // A fresh layer holds placeholder lines, not an empty list.
    EXPECT_EQ(l->lines, (std::vector<std::string>{"이 곳을 더블클릭해 문자를 입력한 후",
                                                  "화면의 빈 곳을 클릭하면 적용됩니다."}));
    EXPECT_EQ(l->fontName, "굴림");
    EXPECT_EQ(l->size, 9);
    EXPECT_EQ(l->colour, 0x0000FF00u);
    EXPECT_FALSE(l->bold);
    EXPECT_FALSE(l->italic);
    EXPECT_FALSE(l->editing());
    EXPECT_TRUE(l->isBitmapLayer());
    EXPECT_EQ(l->editor(), nullptr);  // no control to put it on
}

TEST(TextLayer, PaintsExactlyAsTheTextObjectDraws)
{
    struct Case {
        const char* name;
        QRectF location;
        LayerMapping mapping;
        IntRect box;  // where the object must draw to match
    };
    // Worked: scale 0.5 with offset (10, 4) takes (100, 300)-(500, 390) to (60, 154)-(260, 199).
    // 110.6 rounds to 111, while 10.5 and 60.5 round to the even 10 and 60.
    const Case cases[] = {
        {"picture pixels", QRectF(100, 300, 400, 90), LayerMapping{}, {100, 300, 500, 390}},
        {"half size, shifted", QRectF(100, 300, 400, 90), LayerMapping{0.5, QPointF(10, 4)}, {60, 154, 260, 199}},
        {"fractions round", QRectF(QPointF(10.5, 20.4), QPointF(110.6, 60.5)), LayerMapping{}, {10, 20, 111, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerCollection layers;
        auto* l = layers.create<TextLayer>();
        l->lines = {"자막 첫 줄", "Second line"};
        l->colour = 0x00FFFF;
        l->bold = true;
        l->setLocation(c.location);
        Bitmap32 painted(640, 480, kBlack);
        layers.paint(painted, c.mapping);

        TextFrameObj obj;
        // The lines are joined by CRLF with no final break, and the layer's colour and bold become
        // the font colour and style.
        obj.text = "자막 첫 줄\r\nSecond line";
        obj.font.color = 0x00FFFF;
        obj.font.style = fsBold;
        Bitmap32 drawn(640, 480, kBlack);
        // DrawTextAt draws at the layer's rounded box in view pixels.
        obj.DrawTextAt(drawn, c.box);
        EXPECT_NE(drawn, Bitmap32(640, 480, kBlack));
        EXPECT_EQ(painted, drawn);
    }
}

TEST(TextLayer, PaintSetsTheFontRecordAndKeepsTheRest)
{
    LayerCollection layers;
    auto* l = layers.create<TextLayer>();
    l->lines = {"AB", "ABCDE"};
    l->italic = true;
    l->fontName = "돋움";
    // charSet and quality are not sizing fields, so painting leaves them as set here.
    l->fontRecord.charSet = 129;
    l->fontRecord.quality = 3;
    l->setLocation(QRectF(0, 0, 100, 40));
    Bitmap32 buf(120, 60, kBlack);
    layers.paint(buf, LayerMapping{});
    // Height is the box height over the line count, 40 / 2 = 20. The expected widths here and
    // below fit box width / (L + 4): 100 / (6 + 4) = 10.
    EXPECT_EQ(l->fontRecord.height, 20);
    EXPECT_EQ(l->fontRecord.width, 10);  // L = 5 + 1 for italic
    // Not bold, so the weight is 400.
    EXPECT_EQ(l->fontRecord.weight, 400);
    EXPECT_EQ(l->fontRecord.italic, 1);
    EXPECT_EQ(l->fontRecord.faceUtf8(), "돋움");
    EXPECT_EQ(l->fontRecord.charSet, 129);
    EXPECT_EQ(l->fontRecord.quality, 3);
}

TEST(TextLayer, SmallBoxesAndEditingPaintNothing)
{
    LayerCollection layers;
    auto* l = layers.create<TextLayer>();
    // A box 4 pixels wide or high is too small for any text to be painted.
    for (QRectF r : {QRectF(10, 10, 4, 100), QRectF(10, 10, 100, 4)}) {
        l->setLocation(r);
        Bitmap32 buf(200, 200, kBlack);
        layers.paint(buf, LayerMapping{});
        EXPECT_EQ(buf, Bitmap32(200, 200, kBlack));
    }
    l->setLocation(QRectF(10, 10, 150, 50));
    // While editing, the text is left to the memo and nothing is painted.
    l->setEditing(true);
    Bitmap32 buf(200, 200, kBlack);
    layers.paint(buf, LayerMapping{});
    EXPECT_EQ(buf, Bitmap32(200, 200, kBlack));
    l->setEditing(false);
    layers.paint(buf, LayerMapping{});
    // Same box with editing off, so the text shows again.
    EXPECT_NE(buf, Bitmap32(200, 200, kBlack));
}

TEST(TextLayer, WithoutLinesItUsesOneLineAndLOfOne)
{
    LayerCollection layers;
    auto* l = layers.create<TextLayer>();
    // No lines counts as one line of length 1: height 30 / 1 = 30, width 50 / (1 + 4) = 10.
    // Nothing is drawn.
    l->lines.clear();
    l->setLocation(QRectF(0, 0, 50, 30));
    Bitmap32 buf(60, 40, kBlack);
    layers.paint(buf, LayerMapping{});
    EXPECT_EQ(l->fontRecord.height, 30);
    EXPECT_EQ(l->fontRecord.width, 10);
    EXPECT_EQ(buf, Bitmap32(60, 40, kBlack));
}

// ------------------------------------------------------------ in-place editing on a view

struct EditView {
    ImageView view;
    // Owned by the view's layer collection.
    TextLayer* layer;

    explicit EditView(double scale)
    {
        view.resize(640, 480);
        view.setBitmap(Bitmap32(640, 480, kBlack));
        view.setScale(scale);
        layer = view.layers().create<TextLayer>();
        // Box (100, 100)-(300, 160) in picture pixels.
        layer->setLocation(QRectF(100, 100, 200, 60));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST(TextLayerEditing, MemoShowsOverTheBoxAndHidesTheText)
{
    struct Case {
        double scale;
        QRect memo;
    };
    // At 0.5 the 640 x 480 picture is centred: offset (160, 120).
    for (Case c : {Case{1.0, QRect(101, 101, 198, 58)}, Case{0.5, QRect(211, 171, 98, 28)}}) {
        SCOPED_TRACE(c.scale);
        EditView v(c.scale);
        QPlainTextEdit* memo = v.layer->editor();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->parentWidget(), v.view.viewport());
        EXPECT_FALSE(memo->isVisible());
        // Hidden, with an empty geometry, until editing starts.
        EXPECT_EQ(memo->geometry(), QRect(0, 0, 0, 0));

        const Bitmap32 before = v.view.renderBuffer();
        // Hiding the layer gives the view without the text, to compare against the editing view.
        v.layer->setVisible(false);
        const Bitmap32 blank = v.view.renderBuffer();
        v.layer->setVisible(true);
        v.layer->setEditing(true);
        // The memo is shown and placed during the repaint.
        v.view.viewport()->repaint();
        EXPECT_TRUE(memo->isVisible());
        EXPECT_EQ(memo->geometry(), c.memo);
        EXPECT_EQ(memo->toPlainText(),
                  QString::fromUtf8("이 곳을 더블클릭해 문자를 입력한 후\n화면의 빈 곳을 클릭하면 적용됩니다."));
        // Only the memo shows the text: the painted box is gone.
        const Bitmap32 editing = v.view.renderBuffer();
        EXPECT_NE(before, editing);
        EXPECT_EQ(editing, blank);
    }
}

TEST(TextLayerEditing, MemoTextReachesTheObjectWhenEditingEnds)
{
    EditView v(1.0);
    TextFrameObj obj;
    obj.rect = {100, 100, 300, 160};
    // The object covers the same box and holds the layer's starting text.
    obj.text = joinTextLines(v.layer->lines);

    v.layer->setEditing(true);
    v.view.viewport()->repaint();
    QPlainTextEdit* memo = v.layer->editor();
    ASSERT_TRUE(memo->isVisible());
    // The trailing newline plus the typed keys give two lines, with no empty line between them.
    memo->setPlainText(QString::fromUtf8("새 자막\n"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "Typed");

    // What a dialog does when editing ends.
    v.layer->endEditing();
    // text() puts a CRLF after each line, the last one included.
    obj.text = v.layer->text();
    EXPECT_FALSE(v.layer->editing());
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(v.layer->lines, (std::vector<std::string>{"새 자막", "Typed"}));
    EXPECT_EQ(obj.text, "새 자막\r\nTyped\r\n");

    // The layer paints the new text again, as the object draws it.
    const Bitmap32 shown = v.view.renderBuffer();
    Bitmap32 drawn(640, 480, kBlack);
    // Uses the layer's default colour, so the object draws like the layer.
    obj.font.color = v.layer->colour;
    obj.Draw(drawn, 0);
    EXPECT_EQ(shown, drawn);
}

// Only what the user changed in the memo is taken, and it is taken whether
// or not the memo can still be seen (its window may be closing); a memo
// filled anew by setText while it shows starts from that text.
TEST(TextLayerEditing, EndingTakesOnlyWhatWasTyped)
{
    // Each case follows the lines from before editing, through typing, setText and hiding, to
    // endEditing's result and the final lines.
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // before editing
        const char* typed;               // keys typed at the memo's end, or null
        const char* setText;             // setText while the memo shows, or null
        bool hideWindow;                 // the window hides before editing ends
        bool taken;
        std::vector<std::string> after;
    } cases[] = {
        {"left untouched", {"Hello"}, nullptr, nullptr, false, false, {"Hello"}},
        {"untouched, empty line kept", {"A", "", "B"}, nullptr, nullptr, false, false, {"A", "", "B"}},
        {"typed", {"Hello"}, "!", nullptr, false, true, {"Hello!"}},
        {"typed, then the window hides", {"Hello"}, " Cover", nullptr, true, true, {"Hello Cover"}},
        {"untouched, window hides", {"Hello"}, nullptr, nullptr, true, false, {"Hello"}},
        {"typed, then set anew", {"Hello"}, "!", "Memo\r\nText", false, false, {"Memo", "Text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditView v(1.0);
        v.layer->lines = c.lines;
        v.layer->setEditing(true);
        v.view.viewport()->repaint();
        QPlainTextEdit* memo = v.layer->editor();
        ASSERT_TRUE(memo->isVisible());
        if (c.typed) {
            memo->moveCursor(QTextCursor::End);
            QTest::keyClicks(memo, QString::fromUtf8(c.typed));
        }
        if (c.setText) {
            // setText while the memo shows refills it and resets what counts as typed, so
            // endEditing returns false even though the lines hold the new text.
            v.layer->setText(c.setText);
            // The memo shows the new text, one line each.
            QStringList shown;
            for (const std::string& l : c.after)
                shown << QString::fromStdString(l);
            EXPECT_EQ(memo->toPlainText(), shown.join(QLatin1Char('\n')));
        }
        // Typed text must still be taken when the memo can no longer be seen.
        if (c.hideWindow) {
            v.view.hide();
            ASSERT_FALSE(memo->isVisible());
        }
        // True only when the memo was typed in since it was last filled.
        EXPECT_EQ(v.layer->endEditing(), c.taken);
        EXPECT_FALSE(v.layer->editing());
        EXPECT_EQ(v.layer->lines, c.after);
    }
}

// The one way dialogs end in-place editing: every layer being edited, the
// topmost first; only those typed in are reported.
TEST(TextLayerEditing, EndInPlaceEditingReportsTheTypedLayers)
{
    EditView v(1.0);
    TextLayer* lower = v.layer;
    auto* upper = v.view.layers().create<TextLayer>();
    upper->setLocation(QRectF(300, 300, 200, 60));
    auto* idle = v.view.layers().create<TextLayer>();
    lower->lines = {"lower"};
    upper->lines = {"upper"};
    lower->setEditing(true);
    upper->setEditing(true);
    // Both memos must be showing before keys are sent to the upper one.
    v.view.viewport()->repaint();
    ASSERT_TRUE(lower->editor()->isVisible() && upper->editor()->isVisible());
    upper->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(upper->editor(), "+");

    std::vector<MemoLayer*> taken;
    // The callback runs only for layers that were typed in; lower and idle are ended without a
    // call.
    endInPlaceEditing(v.view.layers(), [&](MemoLayer& l) { taken.push_back(&l); });
    EXPECT_EQ(taken, std::vector<MemoLayer*>{upper});
    EXPECT_FALSE(lower->editing());
    EXPECT_FALSE(upper->editing());
    EXPECT_FALSE(idle->editing());
    // Not typed in, so lower keeps its lines as they were.
    EXPECT_EQ(lower->lines, std::vector<std::string>{"lower"});
    EXPECT_EQ(upper->lines, std::vector<std::string>{"upper+"});
}

TEST(TextLayerEditing, RemovingTheLayerTakesTheMemoAlong)
{
    EditView v(1.0);
    // The QPointer turns null once the memo object is deleted.
    QPointer<QPlainTextEdit> memo = v.layer->editor();
    ASSERT_FALSE(memo.isNull());
    // The layer owns its memo, so removing the layer deletes the memo.
    v.view.layers().remove(v.layer);
    EXPECT_TRUE(memo.isNull());
}

}  // namespace
}  // namespace zib

namespace zib {
namespace {

// A text layer takes its font record from the view that holds it; painting
// sets the sizing fields and keeps the view's others.
TEST(TextLayerEditing, FontRecordComesFromTheView)
{
    ImageView view;
    view.resize(640, 480);
    view.setBitmap(Bitmap32(640, 480, kBlack));
    // A bold, underlined 17-pixel font on the viewport, to show which fields painting overrides.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(17);
    f.setUnderline(true);
    f.setWeight(QFont::Bold);
    view.viewport()->setFont(f);
    // Created after the font is set, so the layer copies its record from the viewport.
    auto* l = view.layers().create<TextLayer>();
    const LogFontA fromView = hostFontRecord(view.viewport());
    // A pixel size of 17 becomes height -17 in the record.
    EXPECT_EQ(fromView.height, -17);
    EXPECT_EQ(fromView.underline, 1);
    EXPECT_EQ(l->fontRecord, fromView);

    l->setLocation(QRectF(100, 100, 200, 60));
    l->lines = {"AB", "ABCDE"};
    Bitmap32 buffer(640, 480, kBlack);
    view.layers().paint(buffer, LayerMapping{});
    // Painting replaces height, width, weight, italic and face, and the view's underline and other
    // fields stay. Height is 60 / 2 = 30; width is 200 / (5 + 4) = 22.
    LogFontA expected = fromView;
    expected.height = 30;
    expected.width = 200 / 9;
    expected.weight = 400;
    expected.italic = 0;
    // The layer's own default face, not the view's family.
    expected.setFaceUtf8("굴림");
    EXPECT_EQ(l->fontRecord, expected);
}

}  // namespace
}  // namespace zib
