// The subtitle dialog: new subtitle defaults, layers from the cut's text
// list, selecting the topmost box, in-place editing reaching the object,
// deleting, playing and pausing.
#include "editor/objects/dlg_text_obj2.h"

#include "av/zibav_fake.h"
#include "editor/ui/modal.h"
#include "engine/layers/text_layer.h"
#include "engine/objects/obj_text.h"
#include "engine/util_common.h"
#include "platform/stream.h"
#include "tests/common/event_wait.h"
#include "tests/common/typing.h"
#include "tests/editor/objects/obj_dialog_support.h"

#include <QColorDialog>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zib {
namespace {

using namespace objtest;

struct SubtitleRig {
    SubtitleRig()
    {
        cuts.push_back(videoCut("a", 10 * kSecond, 40 * kSecond));
        cuts.push_back(videoCut("b", 0, 10 * kSecond));
        dlg = std::make_unique<DlgTextObj2>(nullptr, fakePlayback(&fake));
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        dlg->show();  // the first show opens the first cut
    }
    template <class T>
    T* child(const char* name) const
    {
        return dlg->findChild<T*>(name);
    }
    TextFrameObj* text(size_t i) const
    {
        return static_cast<TextFrameObj*>(cuts[0]->objects.texts().at(i).get());
    }
    std::unique_ptr<TextFrameObj> subtitle(IntRect rect, const std::string& t) const
    {
        auto o = std::make_unique<TextFrameObj>();
        o->text = t;
        o->rect = rect;
        o->start = 12 * kSecond;
        o->duration = 4 * kSecond;
        o->font.name = "굴림";
        o->font.color = 0x0000FF;
        o->font.style = fsItalic;
        return o;
    }

    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgTextObj2> dlg;
};

TEST(DlgTextObj2, ANewSubtitlesDefaults)
{
    SubtitleRig r;
    EXPECT_EQ(r.child<QComboBox>("cbFontName")->currentText(), QString::fromUtf8("굴림"));
    EXPECT_EQ(r.child<QComboBox>("cbFontStyle")->currentIndex(), 2);
    EXPECT_EQ(r.child<QComboBox>("cbFxStart")->currentIndex(), 2);
    EXPECT_EQ(r.child<QComboBox>("cbFxEnd")->currentIndex(), 1);
    r.child<QPlainTextEdit>("memoText")->setPlainText("안녕하세요\nHello");
    r.dlg->btnAddClick();
    ASSERT_EQ(r.cuts[0]->objects.texts().size(), 1u);
    const TextFrameObj* t = r.text(0);
    EXPECT_EQ(t->text, "안녕하세요\r\nHello");  // as typed, its break CR LF
    EXPECT_TRUE(t->font.bold());
    EXPECT_FALSE(t->font.italic());
    EXPECT_EQ(t->font.color, 0x00FFFFu);  // yellow
    EXPECT_EQ(t->font.name, "굴림");
    EXPECT_EQ(t->rect.width(), 250);
    EXPECT_EQ(t->rect.height(), 70);
    // Near the frame's middle: the centred box moved by 0 to 29 pixels.
    EXPECT_GE(t->rect.left, (640 - 250) / 2);
    EXPECT_LT(t->rect.left, (640 - 250) / 2 + 30);
    EXPECT_GE(t->rect.top, (480 - 70) / 2);
    EXPECT_LT(t->rect.top, (480 - 70) / 2 + 30);
    EXPECT_EQ(t->appearKind, 2u);
    EXPECT_EQ(t->disappearKind, 1u);
    EXPECT_EQ(t->appearLength, 5'000'000);
    EXPECT_EQ(t->disappearLength, 5'000'000);
    // The span: the whole clip right after opening.
    EXPECT_EQ(t->start, 10 * kSecond);
    EXPECT_EQ(t->duration, 30 * kSecond);
    // It is selected and current, shown by a layer at its box.
    ASSERT_NE(r.dlg->selLayer(), nullptr);
    EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), t);
    EXPECT_EQ(r.dlg->curObject(), t);
    EXPECT_EQ(roundRect(r.dlg->selLayer()->location()), t->rect.toQRect());
    EXPECT_EQ(r.dlg->imgView()->selected(), r.dlg->selLayer());
    // An empty text is added all the same.
    r.child<QPlainTextEdit>("memoText")->clear();
    r.dlg->btnAddClick();
    EXPECT_EQ(r.cuts[0]->objects.texts().size(), 2u);
}

TEST(DlgTextObj2, LayersComeFromTheCutAndGoWithIt)
{
    SubtitleRig r;
    r.cuts[1]->objects.AddText(r.subtitle({10, 20, 200, 80}, "b1"));
    r.cuts[1]->objects.AddText(r.subtitle({30, 40, 300, 120}, "b2"));
    r.dlg->btnNextClick();
    ASSERT_EQ(r.dlg->imgView()->layers().count(), 2);
    auto* first = dynamic_cast<TextLayer*>(r.dlg->imgView()->layers().at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "b1\r\n");
    EXPECT_EQ(first->fontName, "굴림");
    EXPECT_EQ(first->colour, 0x0000FFu);
    EXPECT_TRUE(first->italic);
    EXPECT_FALSE(first->bold);
    EXPECT_EQ(roundRect(first->location()), QRect(10, 20, 190, 60));
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    r.dlg->btnPrevClick();
    EXPECT_EQ(r.dlg->imgView()->layers().count(), 0);
}

TEST(DlgTextObj2, AClickSelectsTheTopmostBoxUnderIt)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "bottom"));
    r.cuts[0]->objects.AddText(r.subtitle({200, 150, 400, 250}, "top"));
    r.dlg->SelectCut(0);
    ImageView* view = r.dlg->imgView();
    clickPicture(view, {250, 175});  // in both
    ASSERT_NE(r.dlg->selLayer(), nullptr);
    EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), r.text(1));
    EXPECT_EQ(r.child<QPlainTextEdit>("memoText")->toPlainText(), "top");  // its text, no line after it
    EXPECT_EQ(r.child<QComboBox>("cbFontStyle")->currentIndex(), 1);
    EXPECT_EQ(r.dlg->selectColor(), 0x0000FFu);
    // The span markers show the selected subtitle's span.
    EXPECT_EQ(r.dlg->rangeStart(), 12 * kSecond);
    EXPECT_EQ(r.dlg->rangeEnd(), 16 * kSecond);
    clickPicture(view, {120, 120});  // only in the lower one
    EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), r.text(0));
    clickPicture(view, {600, 450});  // on no box
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
}

TEST(DlgTextObj2, DraggingTheBandMovesTheSubtitle)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "move me"));
    r.dlg->SelectCut(0);
    ImageView* view = r.dlg->imgView();
    const QPoint from = view->pictureToControl({150, 150}).toPoint();
    const QPoint to = view->pictureToControl({250, 190}).toPoint();
    mouse(view->viewport(), QEvent::MouseButtonPress, from);
    mouse(view->viewport(), QEvent::MouseMove, to);
    mouse(view->viewport(), QEvent::MouseButtonRelease, to);
    const IntRect rect = r.text(0)->rect;
    EXPECT_NEAR(rect.left, 200, 2);
    EXPECT_NEAR(rect.top, 140, 2);
    EXPECT_EQ(rect.width(), 200);
    EXPECT_EQ(rect.height(), 100);
}

TEST(DlgTextObj2, TextTypedInPlaceReachesTheObjectWhenEditingEnds)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "old"));
    r.dlg->SelectCut(0);
    ImageView* view = r.dlg->imgView();
    clickPicture(view, {150, 150});
    clickPicture(view, {150, 150}, QEvent::MouseButtonDblClick);
    TextLayer* layer = r.dlg->selLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->editing());
    view->renderBuffer();  // the paint that shows the memo
    ASSERT_NE(layer->editor(), nullptr);
    layer->editor()->setPlainText("new text");
    // A click inside the selected subtitle keeps editing.
    clickPicture(view, {160, 160});
    QCoreApplication::processEvents();
    EXPECT_TRUE(layer->editing());
    EXPECT_EQ(r.text(0)->text, "old");
    // A click elsewhere ends it; the text reaches the object.
    clickPicture(view, {500, 400});
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->editing());
    EXPECT_EQ(r.text(0)->text, "new text");
}

// Starts in-place editing of the subtitle whose box holds the point, as the
// user does: a click, a double click; returns its layer once the in-place
// editor shows.
TextLayer* editInPlace(DlgTextObj2& dlg, const QPointF& picturePt)
{
    ImageView* view = dlg.imgView();
    const QPoint at = view->pictureToControl(picturePt).toPoint();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    TextLayer* layer = dlg.selLayer();
    if (!layer || !QTest::qWaitFor([&] { return layer->editor() && layer->editor()->isVisible(); }, test::kEventTimeoutMs))
        return nullptr;
    return layer;
}

// Puts a subtitle with `text` in the first cut, shows that cut and starts
// editing the subtitle in place; returns its layer once the editor shows.
TextLayer* editSubtitleInPlace(SubtitleRig& r, const std::string& text)
{
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, text));
    r.dlg->SelectCut(0);
    return editInPlace(*r.dlg, {150, 150});
}

TEST(DlgTextObj2, TextTypedInPlaceIsKeptWhateverComesNext)
{
    struct Case {
        const char* what;
        const char* control;  // the control clicked after typing
    } cases[] = {
        {"OK", "btnOk"},
        {"the close button", "btnClose"},
        {"the next cut", "btnNext"},
        {"play", "btnPlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubtitleRig r;
        TextLayer* layer = editSubtitleInPlace(r, "old");
        ASSERT_NE(layer, nullptr);
        QPointer<QWidget> editor = layer->editor();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "typed");
        QWidget* control = r.dlg->findChild<QWidget*>(c.control);
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        EXPECT_EQ(r.text(0)->text, "typed");
        // Nothing of the editing is left over the preview.
        EXPECT_TRUE(!editor || !editor->isVisible());
    }
}

// Types into a text control as the user does: a click into it, everything
// selected, the keys.
void typeInto(QPlainTextEdit* edit, const QString& text)
{
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

TEST(DlgTextObj2, WhatWasTypedLastWinsBetweenTheMemoAndTheInPlaceEditor)
{
    struct Order {
        const char* what;
        const char* inPlaceFirst;  // typed in place before the memo, or null
        const char* memo;          // typed into 자막내용
        const char* inPlaceLast;   // typed in place after the memo, or null
        const char* kept;          // the subtitle's text in the end
    } orders[] = {
        {"in place, then the memo", "in place", "memo text", nullptr, "memo text"},
        {"editor open untouched, the memo", nullptr, "memo text", nullptr, "memo text"},
        {"editor open, the memo, then in place", nullptr, "memo text", "in place", "in place"},
    };
    const char* const closers[] = {"btnOk", "btnClose", "btnNext", "btnPlay"};
    for (const Order& o : orders) {
        for (const char* closer : closers) {
            SCOPED_TRACE(std::string(o.what) + ", then " + closer);
            SubtitleRig r;
            TextLayer* layer = editSubtitleInPlace(r, "old");
            ASSERT_NE(layer, nullptr);
            QPointer<QPlainTextEdit> editor = layer->editor();
            auto* memo = r.child<QPlainTextEdit>("memoText");
            if (o.inPlaceFirst)
                typeInto(editor, QString::fromUtf8(o.inPlaceFirst));
            typeInto(memo, QString::fromUtf8(o.memo));
            EXPECT_EQ(r.text(0)->text, o.memo);
            // The in-place editor shows what the memo holds.
            EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(o.memo));
            if (o.inPlaceLast)
                typeInto(editor, QString::fromUtf8(o.inPlaceLast));
            QWidget* control = r.dlg->findChild<QWidget*>(closer);
            ASSERT_NE(control, nullptr);
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            EXPECT_EQ(r.text(0)->text, o.kept);
        }
    }
}

TEST(DlgTextObj2, LeavingTheInPlaceEditorUntouchedKeepsTheTextByteForByte)
{
    const char* const texts[] = {"Hello", "Two\r\nlines", "Ends with a break\r\n", "A\n\nB", "한글 자막", ""};
    // Each way out; the layer is gone once another cut shows.
    struct Leave {
        const char* what;
        std::function<void(SubtitleRig&, TextLayer*)> act;
    } leaves[] = {
        {"a click on the bare frame",
         [](SubtitleRig& r, TextLayer* layer) {
             clickPicture(r.dlg->imgView(), {600, 450});
             ASSERT_TRUE(test::deliverPostedEvents());
             EXPECT_FALSE(layer->editing());
         }},
        {"OK",
         [](SubtitleRig& r, TextLayer* layer) {
             QTest::mouseClick(r.child<QWidget>("btnOk"), Qt::LeftButton);
             EXPECT_FALSE(layer->editing());
         }},
        {"the next cut", [](SubtitleRig& r, TextLayer*) { QTest::mouseClick(r.child<QWidget>("btnNext"), Qt::LeftButton); }},
    };
    for (const char* text : texts) {
        for (const Leave& l : leaves) {
            SCOPED_TRACE(std::string("\"") + text + "\", " + l.what);
            SubtitleRig r;
            TextLayer* layer = editSubtitleInPlace(r, text);
            ASSERT_NE(layer, nullptr);
            l.act(r, layer);
            EXPECT_EQ(r.text(0)->text, text);
        }
    }
}

// Text typed for a subtitle, in place or in 자막내용, is kept as typed: no
// line break is added, one typed at the end stays, and the cut record keeps
// it so through a save and a read.  Selecting the subtitle shows the same
// text in 자막내용, without a line of its own after it.
TEST(DlgTextObj2, TypedTextIsKeptAsTyped)
{
    struct Case {
        const char* what;
        QString typed;      // keys; '\n' is Return
        std::string kept;   // the subtitle's text
    } cases[] = {
        {"one line", QStringLiteral("InPlace four"), "InPlace four"},
        {"two lines", QStringLiteral("자막 one\ntwo"), "자막 one\r\ntwo"},
        {"a break typed at the end", QStringLiteral("last\n"), "last\r\n"},
        // Code page 949 holds the postal mark (A2 E8), as Windows has it.
        {"the postal mark", QStringLiteral("앞㉾뒤"), "앞㉾뒤"},
    };
    auto typeKeys = [](QWidget* w, const QString& text) {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(w, Qt::Key_Return);
            test::typeText(w, lines[i]);
        }
    };
    auto throughRecord = [](const TextFrameObj& t) {
        MemoryStream s;
        t.SaveToStream(s);
        MemoryStream back(s.data());
        TextFrameObj read;
        read.LoadFromStream(back, kFormatVersion1010);
        return read.text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("in place, ended by a click beside it");
            SubtitleRig r;
            TextLayer* layer = editSubtitleInPlace(r, "old");
            ASSERT_NE(layer, nullptr);
            typeKeys(layer->editor(), c.typed);
            clickPicture(r.dlg->imgView(), {600, 450});
            ASSERT_TRUE(test::deliverPostedEvents());
            EXPECT_FALSE(layer->editing());
            EXPECT_EQ(r.text(0)->text, c.kept);
            EXPECT_EQ(throughRecord(*r.text(0)), c.kept);
            // Chosen again: 자막내용 shows what was typed.
            clickPicture(r.dlg->imgView(), {150, 150});
            EXPECT_EQ(r.child<QPlainTextEdit>("memoText")->toPlainText(), c.typed);
            EXPECT_EQ(r.text(0)->text, c.kept);
        }
        {
            SCOPED_TRACE("in 자막내용, then 추가");
            SubtitleRig r;
            auto* memo = r.child<QPlainTextEdit>("memoText");
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            typeKeys(memo, c.typed);
            QWidget* add = r.child<QWidget>("btnAdd");
            QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
            ASSERT_EQ(r.cuts[0]->objects.texts().size(), 1u);
            EXPECT_EQ(r.text(0)->text, c.kept);
            EXPECT_EQ(throughRecord(*r.text(0)), c.kept);
            EXPECT_EQ(memo->toPlainText(), c.typed);
        }
    }
}

// A subtitle read from a file shows in 자막내용 and in the in-place editor
// as Windows shows its bytes: A2 E8 as the postal mark, a pair the page
// leaves undefined as one '?' with the syllable after it whole.  Left as it
// was, it writes back the bytes it was read from.
TEST(DlgTextObj2, TextsReadFromAFileShowAsTheirCodePageShowsThem)
{
    struct Case {
        const char* what;
        std::string ansi;  // the subtitle's bytes in the file
        QString shown;
    };
    const Case cases[] = {
        {"the postal mark", "\xBE\xD5\xA2\xE8\xB5\xDA", QStringLiteral("앞㉾뒤")},
        {"an undefined pair before a syllable", "\xC9\xA1\xB0\xA1\r\n\xB1", QStringLiteral("?가\n?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream field;
        field.writeI32(int32_t(c.ansi.size()));
        field.write(c.ansi.data(), c.ansi.size());
        field.seek(0);
        const std::string text = ReadStreamString(field);  // as the subtitle's record reads it

        SubtitleRig r;
        TextLayer* layer = editSubtitleInPlace(r, text);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(r.child<QPlainTextEdit>("memoText")->toPlainText(), c.shown);
        EXPECT_EQ(layer->editor()->toPlainText(), c.shown);
        clickPicture(r.dlg->imgView(), {600, 450});
        ASSERT_TRUE(test::deliverPostedEvents());
        EXPECT_FALSE(layer->editing());
        MemoryStream back;
        WriteStreamString(back, r.text(0)->text);
        EXPECT_EQ(back.data(), field.data());
    }
}

TEST(DlgTextObj2, OnlyASpanMarkerDragChangesTheSubtitlesSpan)
{
    // A subtitle from 2 s to 55 s, sliding in, on the cut of 10 s to 40 s.
    SubtitleRig r;
    auto sub = r.subtitle({100, 100, 300, 200}, "long");
    sub->start = 2 * kSecond;
    sub->duration = 53 * kSecond;
    sub->appearKind = 2;
    sub->appearLength = DlgTextObj2::kEffectLength;
    r.cuts[0]->objects.AddText(std::move(sub));
    r.dlg->SelectCut(0);
    ImageView* view = r.dlg->imgView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->pictureToControl({150, 150}).toPoint());
    TextFrameObj* t = r.text(0);
    ASSERT_EQ(r.dlg->curObject(), t);
    const int l = r.dlg->gauge()->x();

    // The play marker moved: the subtitle's times stay.
    userDragMarker(r.dlg->imgProgress(), l + r.dlg->TimeToX(30 * kSecond));
    EXPECT_EQ(r.fake->seeks.back().time, r.dlg->XToTime(r.dlg->imgProgress()->x() + 3));
    EXPECT_EQ(t->start, 2 * kSecond);
    EXPECT_EQ(t->duration, 53 * kSecond);
    // A span marker pressed and let go where it is: no drag, nothing changes.
    QTest::mouseClick(r.dlg->imgLeftRange(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(t->start, 2 * kSecond);
    EXPECT_EQ(t->duration, 53 * kSecond);
    // The end marker dragged: the end moves, the start stays.
    userDragMarker(r.dlg->imgRightRange(), l + r.dlg->TimeToX(30 * kSecond));
    EXPECT_EQ(t->start, 2 * kSecond);
    EXPECT_EQ(t->endTime(), r.dlg->rangeEnd());
    const int64_t end = t->endTime();
    EXPECT_NEAR(double(end), double(30 * kSecond), double(kSecond));
    // The start marker dragged: the start moves, the end stays.
    userDragMarker(r.dlg->imgLeftRange(), l + r.dlg->TimeToX(20 * kSecond));
    EXPECT_EQ(t->start, r.dlg->rangeStart());
    EXPECT_NEAR(double(t->start), double(20 * kSecond), double(kSecond));
    EXPECT_EQ(t->endTime(), end);
    EXPECT_EQ(t->appearKind, 2u);
}

TEST(DlgTextObj2, EditingTheSelectedSubtitle)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "x"));
    r.dlg->SelectCut(0);
    // Without a selection only the colour well changes.
    r.dlg->imgCommonColorkClick(0);
    EXPECT_EQ(r.dlg->selectColor(), DlgTextObj2::kPalette[0]);
    EXPECT_EQ(r.text(0)->font.color, 0x0000FFu);
    clickPicture(r.dlg->imgView(), {150, 150});
    TextLayer* layer = r.dlg->selLayer();
    ASSERT_NE(layer, nullptr);
    r.dlg->imgCommonColorkClick(43);
    EXPECT_EQ(r.text(0)->font.color, 0x01007Au);
    EXPECT_EQ(layer->colour, 0x01007Au);
    r.child<QComboBox>("cbFontStyle")->setCurrentIndex(3);
    EXPECT_TRUE(r.text(0)->font.bold());
    EXPECT_TRUE(r.text(0)->font.italic());
    EXPECT_TRUE(layer->bold && layer->italic);
    r.child<QComboBox>("cbFontStyle")->setCurrentIndex(0);
    EXPECT_FALSE(r.text(0)->font.bold() || r.text(0)->font.italic());
    r.child<QComboBox>("cbFxStart")->setCurrentIndex(4);
    r.child<QComboBox>("cbFxEnd")->setCurrentIndex(0);
    EXPECT_EQ(r.text(0)->appearKind, 4u);
    EXPECT_EQ(r.text(0)->disappearKind, 0u);
    r.child<QPlainTextEdit>("memoText")->setPlainText("a\nb");
    EXPECT_EQ(r.text(0)->text, "a\r\nb");
    EXPECT_EQ(layer->lines, (std::vector<std::string>{"a", "b"}));
    // The colour dialog.
    ScopedModalAnswer answer([](QDialog& d) {
        auto& c = dynamic_cast<QColorDialog&>(d);
        EXPECT_EQ(c.windowTitle(), QString::fromUtf8("색상선택"));
        c.setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    r.dlg->btnColorClick();
    EXPECT_EQ(r.text(0)->font.color, 0x030201u);
}

TEST(DlgTextObj2, DeletingLetsGoOfTheObject)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "gone"));
    r.cuts[0]->objects.AddText(r.subtitle({300, 300, 500, 400}, "stays"));
    r.dlg->SelectCut(0);
    clickPicture(r.dlg->imgView(), {150, 150});
    ASSERT_NE(r.dlg->curObject(), nullptr);
    r.dlg->btnDeleteClick();
    ASSERT_EQ(r.cuts[0]->objects.texts().size(), 1u);
    EXPECT_EQ(r.text(0)->text, "stays");
    EXPECT_EQ(r.dlg->curObject(), nullptr);
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    EXPECT_FALSE(r.dlg->imgLeftRange()->isVisibleTo(r.dlg->body()));
    // A span drag afterwards changes no object.
    const int64_t start = r.text(0)->start, duration = r.text(0)->duration;
    dragMarker(r.dlg->imgRightRange(), r.dlg->gauge()->x() + 100);
    EXPECT_EQ(r.text(0)->start, start);
    EXPECT_EQ(r.text(0)->duration, duration);
    // Deleting without a selection does nothing.
    r.dlg->btnDeleteClick();
    EXPECT_EQ(r.cuts[0]->objects.texts().size(), 1u);
}

TEST(DlgTextObj2, PlayingComposesTheSubtitlesPausingShowsTheLayers)
{
    SubtitleRig r;
    auto sub = r.subtitle({0, 0, 640, 480}, "X");
    sub->start = 10 * kSecond;
    sub->duration = 30 * kSecond;
    sub->font.color = 0xFFFFFF;
    r.cuts[0]->objects.AddText(std::move(sub));
    r.dlg->SelectCut(0);
    clickPicture(r.dlg->imgView(), {320, 240});
    ASSERT_NE(r.dlg->selLayer(), nullptr);
    const Color32 frame = av::FakeClip::frameColour(r.fake->frameNumber());

    r.dlg->btnPlayClick();
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    EXPECT_FALSE(r.dlg->imgView()->layers().at(0)->visible());
    r.fake->clock().advance(kSecond);
    r.fake->pump();
    // The subtitle is in the composed frame.
    const Bitmap32& shown = r.dlg->imgView()->bitmap();
    int white = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4)
            white += shown.pixel(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 100);

    r.dlg->btnStopClick();
    EXPECT_FALSE(r.dlg->playing());
    EXPECT_TRUE(r.dlg->imgView()->layers().at(0)->visible());
    // Paused: the frame without drawn subtitles (the layer shows them).
    const Color32 paused = av::FakeClip::frameColour(r.fake->frameNumber());
    EXPECT_NE(paused, frame);
    for (int y = 0; y < 480; y += 8)
        for (int x = 0; x < 640; x += 8)
            ASSERT_EQ(r.dlg->imgView()->bitmap().pixel(x, y), paused) << x << "," << y;
}

TEST(DlgTextObj2, AfterASpanDragTheSelectionIsClearedAndTheLayersShow)
{
    SubtitleRig r;
    r.cuts[0]->objects.AddText(r.subtitle({100, 100, 300, 200}, "s"));
    r.dlg->SelectCut(0);
    clickPicture(r.dlg->imgView(), {150, 150});
    TextFrameObj* t = r.text(0);
    dragMarker(r.dlg->imgRightRange(), r.dlg->gauge()->x() + r.dlg->gauge()->width() / 2);
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    EXPECT_TRUE(r.dlg->imgView()->layers().at(0)->visible());
    EXPECT_EQ(t->start, 12 * kSecond);
    EXPECT_EQ(t->duration, r.dlg->rangeEnd() - 12 * kSecond);
    EXPECT_NEAR(double(r.dlg->rangeEnd()), 25.0 * kSecond, 0.2 * kSecond);
}

}  // namespace
}  // namespace zib
