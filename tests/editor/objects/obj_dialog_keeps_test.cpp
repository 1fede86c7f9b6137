// What the object dialogs write to the objects, driven by mouse and keys:
// a marker drag never leaves a span without length and a press alone changes
// nothing, exact span entry writes only the times typed, a balloon whose span
// holds no frame can be chosen and deleted, and a font this system lacks
// stays with its object without reaching the next one added.
#include "editor/dlg_time_range.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_text_obj2.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "engine/layers/balloon_layer.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_text.h"
#include "tests/editor/objects/obj_dialog_support.h"
#include "tests/engine/balloon_fixtures.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zib {
namespace {

using namespace objtest;

// A frame of the output: the shortest span a marker drag leaves.
constexpr int64_t kFrame = av::kTicksPerSecond / av::kFramesPerSecond;

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// The subtitle dialog on one cut, shown, with one subtitle in a box at
// (100, 100, 300, 200).
struct TextRig {
    TextRig(const char* file, int64_t cutStart, int64_t cutEnd, int64_t start, int64_t duration,
            const std::string& font = "굴림")
    {
        cuts.push_back(videoCut(file, cutStart, cutEnd));
        auto o = std::make_unique<TextFrameObj>();
        o->text = "sub";
        o->rect = {100, 100, 300, 200};
        o->start = start;
        o->duration = duration;
        o->font.name = font;
        obj = static_cast<TextFrameObj*>(cuts[0]->objects.AddText(std::move(o)));
        dlg = std::make_unique<DlgTextObj2>(nullptr, fakePlayback(&fake));
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        dlg->show();
    }
    QWidget* child(const char* name) const { return dlg->findChild<QWidget*>(name); }
    // A click on the subtitle's box makes it the current object.
    void selectSubtitle() const
    {
        ImageView* view = dlg->imgView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->pictureToControl({150, 150}).toPoint());
    }
    int xOf(int64_t t) const { return dlg->gauge()->x() + dlg->TimeToX(t); }

    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgTextObj2> dlg;
    TextFrameObj* obj = nullptr;
};

TEST(ObjectDialogSpans, ADraggedEndStaysAFrameFromTheObjectsOtherEnd)
{
    enum class Marker { Start, End };
    struct Case {
        const char* what;
        int64_t start, duration;
        bool reset;        // 초기화 first: the markers show the whole clip
        Marker dragged;
        int64_t to;        // where the pointer goes (beyond the gauge is allowed)
    };
    const Case cases[] = {
        {"the end onto the start marker", 20'100'000, 10 * kSecond, false, Marker::End, 0},
        {"the end before the object's start after a reset", 20 * kSecond, 10 * kSecond, true, Marker::End,
         5 * kSecond},
        {"the start past the object's end after a reset", 20 * kSecond, 10 * kSecond, true, Marker::Start,
         50 * kSecond},
        {"the start onto the end marker", 20 * kSecond, 10'100'000, false, Marker::Start, 60 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextRig r("a", 0, 60 * kSecond, c.start, c.duration);
        r.selectSubtitle();
        ASSERT_EQ(r.dlg->curObject(), r.obj);
        if (c.reset) {
            click(r.child("btnInit"));
            ASSERT_EQ(r.dlg->rangeStart(), 0);
            ASSERT_EQ(r.dlg->rangeEnd(), 60 * kSecond);
        }
        const int64_t end = c.start + c.duration;
        QLabel* marker = c.dragged == Marker::Start ? r.dlg->imgLeftRange() : r.dlg->imgRightRange();
        userDragMarker(marker, r.xOf(c.to));
        // The dragged end stops a frame from the other, which stays.
        if (c.dragged == Marker::End) {
            EXPECT_EQ(r.obj->start, c.start);
            EXPECT_EQ(r.obj->duration, kFrame);
        } else {
            EXPECT_EQ(r.obj->endTime(), end);
            EXPECT_GE(r.obj->duration, kFrame);
            EXPECT_LE(r.obj->duration, kFrame + 60 * kSecond / r.dlg->gauge()->width());
        }
        // The markers show the object's span.
        EXPECT_EQ(r.dlg->rangeStart(), r.obj->start);
        EXPECT_EQ(r.dlg->rangeEnd(), r.obj->endTime());
        EXPECT_LE(r.dlg->imgLeftRange()->x(), r.dlg->imgRightRange()->x());
    }
}

TEST(ObjectDialogSpans, APressOnAMarkerWithoutMovingItChangesNothing)
{
    // A 10-minute clip: a pixel of the gauge is 1.4 s.
    TextRig r("long", 0, 600 * kSecond, 100'700'000 * 10, 503'000'000);
    r.selectSubtitle();
    ASSERT_EQ(r.dlg->curObject(), r.obj);
    for (QLabel* marker : {r.dlg->imgLeftRange(), r.dlg->imgRightRange()}) {
        SCOPED_TRACE(marker->objectName().toStdString());
        // The pointer at a point of the dialog's body, wherever the marker is.
        const QPoint hot(marker->x() + 3, marker->y() + 3);
        auto at = [marker](QPoint bodyPt) { return marker->mapFrom(marker->parentWidget(), bodyPt); };
        // Pressed, the pointer trembling within the marker's column, let go.
        QTest::mousePress(marker, Qt::LeftButton, {}, at(hot));
        QTest::mouseMove(marker, at(hot + QPoint(0, 1)));
        QTest::mouseRelease(marker, Qt::LeftButton, {}, at(hot + QPoint(0, 1)));
        EXPECT_EQ(r.obj->start, 1'007'000'000);
        EXPECT_EQ(r.obj->duration, 503'000'000);
        // Dragged away and back before the release.
        QTest::mousePress(marker, Qt::LeftButton, {}, at(hot));
        QTest::mouseMove(marker, at(hot + QPoint(marker == r.dlg->imgLeftRange() ? -40 : 40, 0)));
        QTest::mouseMove(marker, at(hot));
        QTest::mouseRelease(marker, Qt::LeftButton, {}, at(hot));
        EXPECT_EQ(marker->x() + 3, hot.x());
        EXPECT_EQ(r.obj->start, 1'007'000'000);
        EXPECT_EQ(r.obj->duration, 503'000'000);
    }
    // A real drag still moves the end it drags, and only that.
    userDragMarker(r.dlg->imgRightRange(), r.xOf(300 * kSecond));
    EXPECT_EQ(r.obj->start, 1'007'000'000);
    EXPECT_NEAR(double(r.obj->endTime()), 300.0 * kSecond, 1.5 * kSecond);
}

TEST(ObjectDialogSpans, SpanEntryWritesOnlyTheTimesTyped)
{
    // A subtitle of 5 s to 55 s on a cut of 10 s to 40 s: the fields show
    // 0:00.00 to 0:30.00 (relative to the cut's start).
    struct Case {
        const char* what;
        const char* startSeconds;  // typed into the start's seconds, or null
        const char* endSeconds;    // typed into the end's seconds, or null
        int64_t wantStart, wantEnd;
    };
    const Case cases[] = {
        {"OK without changes", nullptr, nullptr, 5 * kSecond, 55 * kSecond},
        {"only the end typed", nullptr, "20", 5 * kSecond, 30 * kSecond},
        {"only the start typed", "5", nullptr, 15 * kSecond, 55 * kSecond},
        {"both typed", "2", "25", 12 * kSecond, 35 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextRig r("a", 10 * kSecond, 40 * kSecond, 5 * kSecond, 50 * kSecond);
        r.selectSubtitle();
        ASSERT_EQ(r.dlg->curObject(), r.obj);
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& t = dynamic_cast<DlgTimeRange&>(d);
            t.show();
            auto type = [&](const char* field, const char* text) {
                auto* e = t.findChild<QLineEdit*>(field);
                QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(e, text);
            };
            EXPECT_EQ(t.findChild<QLineEdit*>("edtSTm2")->text(), "0");
            EXPECT_EQ(t.findChild<QLineEdit*>("edtETm2")->text(), "30");
            if (c.startSeconds)
                type("edtSTm2", c.startSeconds);
            if (c.endSeconds)
                type("edtETm2", c.endSeconds);
            click(t.findChild<QWidget*>("btnOk"));
            return t.result();
        });
        click(r.child("btnCutHand"));
        ASSERT_EQ(answer.shown(), 1);
        EXPECT_EQ(r.obj->start, c.wantStart);
        EXPECT_EQ(r.obj->endTime(), c.wantEnd);
        // The markers show the object's span, held to the cut.
        EXPECT_EQ(r.dlg->rangeStart(), std::clamp(c.wantStart, 10 * kSecond, 40 * kSecond));
        EXPECT_EQ(r.dlg->rangeEnd(), std::clamp(c.wantEnd, 10 * kSecond, 40 * kSecond));
    }
}

// A refused OK in 구간입력 leaves the time nobody typed exact: the subtitle
// from 12.3456789 s to 22.3456789 s on a cut of 0 s to 60 s, one of its
// ends typed so that OK is refused, then typed again and OK (the fields
// show 0:12.34 and 0:22.34; a typed field keeps the hundredths shown).
TEST(ObjectDialogSpans, ARefusedSpanEntryKeepsTheTimeNotTyped)
{
    const QString tooLarge = QStringLiteral("끝위치가 너무 큽니다.\r\n\r\n다시 입력하십시오.");
    const QString notAfter = QStringLiteral("시작위치가 끝위치보다 더 큽니다.\r\n\r\n다시 입력하십시오.");
    struct Typing {
        const char* field;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Typing> refused, corrected;
        QString message;
        int64_t wantStart, wantEnd;
    };
    const Case cases[] = {
        {"the end too large, then put right", {{"edtETm1", "2"}}, {{"edtETm1", "0"}, {"edtETm2", "30"}}, tooLarge,
         123'456'789, 303'400'000},
        {"the start after the end, then put right", {{"edtSTm2", "40"}}, {{"edtSTm2", "5"}}, notAfter,
         53'400'000, 223'456'789},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextRig r("a", 0, 60 * kSecond, 123'456'789, 100'000'000);
        r.selectSubtitle();
        ASSERT_EQ(r.dlg->curObject(), r.obj);
        ScopedMessageCatcher messages;
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& t = dynamic_cast<DlgTimeRange&>(d);
            t.show();
            auto type = [&](const std::vector<Typing>& typing) {
                for (const Typing& k : typing) {
                    auto* e = t.findChild<QLineEdit*>(k.field);
                    QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
                    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(e, k.text);
                }
            };
            QWidget* ok = t.findChild<QWidget*>("btnOk");
            type(c.refused);
            click(ok);
            EXPECT_EQ(messages.requests().size(), 1);
            if (!messages.requests().isEmpty()) {
                EXPECT_EQ(messages.requests()[0].text, c.message);
            }
            EXPECT_TRUE(t.isVisible());
            type(c.corrected);
            click(ok);
            EXPECT_EQ(messages.requests().size(), 1);
            return t.result();
        });
        click(r.child("btnCutHand"));
        ASSERT_EQ(answer.shown(), 1);
        EXPECT_EQ(r.obj->start, c.wantStart);
        EXPECT_EQ(r.obj->endTime(), c.wantEnd);
    }
}

// The balloon dialog on a cut of 10 s to 40 s, shown, with the built-in
// balloons of a content folder.
struct BalloonRig {
    BalloonRig()
    {
        folder.balloon("BALLOON_01.ztxt");
        content = QString::fromStdString(folder.path(""));
        if (content.endsWith('/'))
            content.chop(1);
        cuts.push_back(videoCut("a", 10 * kSecond, 40 * kSecond));
    }
    BalloonFrameObj* add(int64_t start, int64_t duration, const std::string& font = "굴림")
    {
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = folder.path("BALLOON_01.ztxt");
        b->start = start;
        b->duration = duration;
        b->rect = {20, 20, 150, 150};
        b->SetText("b");
        b->fontName = font;
        return static_cast<BalloonFrameObj*>(cuts[0]->objects.AddBalloon(std::move(b)));
    }
    void open()
    {
        dlg = std::make_unique<DlgBalloonObj>(nullptr, fakePlayback(&fake), &content);
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        dlg->show();
    }
    BalloonFrameObj* balloon(size_t i) const
    {
        return static_cast<BalloonFrameObj*>(cuts[0]->objects.balloons().at(i).get());
    }
    // A click on the balloon's row.
    void clickRow(int i) const
    {
        QTreeWidget* rows = dlg->lvBalloon();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(i)).center());
    }
    QWidget* child(const char* name) const { return dlg->findChild<QWidget*>(name); }

    balloontest::BalloonFolder folder;
    QString content;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgBalloonObj> dlg;
};

TEST(BalloonWithoutAFrame, IsSelectedAtTheNearestFrameAndDeleted)
{
    // Frames every 1/30 s: frame 600 at 20 s, frame 601 at 20.0333333 s.
    struct Case {
        const char* what;
        int64_t start;
        int64_t shownFrame;
    } cases[] = {
        {"the frame before it is nearer", 200'000'001, 600},
        {"the frame after it is nearer", 200'300'000, 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BalloonRig r;
        r.add(15 * kSecond, 2 * kSecond);
        BalloonFrameObj* tiny = r.add(c.start, 100);  // 100 ns: no frame inside
        r.open();
        ASSERT_EQ(r.dlg->lvBalloon()->topLevelItemCount(), 2);
        ZibBalloonLayer* layer = r.dlg->layerOf(tiny);
        ASSERT_NE(layer, nullptr);

        r.clickRow(1);
        EXPECT_EQ(r.dlg->selLayer(), layer);
        EXPECT_EQ(r.dlg->curObject(), tiny);
        EXPECT_TRUE(layer->visible());
        EXPECT_EQ(r.fake->frameNumber(), c.shownFrame);
        EXPECT_EQ(r.dlg->playback().position(), av::ticksOfFrameNumber(c.shownFrame));
        EXPECT_EQ(r.dlg->imgProgress()->x(), r.dlg->gauge()->x() + r.dlg->TimeToX(r.dlg->playback().position()) - 3);
        EXPECT_EQ(tiny->start, c.start);
        EXPECT_EQ(tiny->duration, 100);
        // The frame is composed again while it is edited: it stays selected.
        auto* memo = r.dlg->findChild<QPlainTextEdit*>("memoText");
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, "x");
        EXPECT_EQ(tiny->lines, std::vector<std::string>{"bx"});
        EXPECT_EQ(r.dlg->selLayer(), layer);

        click(r.child("btnDelBalloon"));
        ASSERT_EQ(r.cuts[0]->objects.balloons().size(), 1u);
        EXPECT_EQ(r.balloon(0)->start, 15 * kSecond);
        EXPECT_EQ(r.dlg->lvBalloon()->topLevelItemCount(), 1);
        EXPECT_EQ(r.dlg->curObject(), nullptr);
    }
}

constexpr const char* kMissingFont = "Zib No Such Face";

TEST(ObjectDialogFonts, AFontThisSystemLacksStaysWithItsObjectOnly)
{
    ASSERT_FALSE(QFontDatabase::families().contains(kMissingFont));
    {
        SCOPED_TRACE("subtitle");
        TextRig r("a", 0, 60 * kSecond, 10 * kSecond, 10 * kSecond, kMissingFont);
        r.selectSubtitle();
        ASSERT_EQ(r.dlg->curObject(), r.obj);
        // A style chosen for it leaves its face alone.
        auto* style = r.dlg->findChild<QComboBox*>("cbFontStyle");
        ASSERT_EQ(style->currentIndex(), 0);
        style->setFocus();
        QTest::keyClick(style, Qt::Key_Down);
        ASSERT_EQ(style->currentIndex(), 1);
        EXPECT_TRUE(r.obj->font.italic());
        EXPECT_EQ(r.obj->font.name, kMissingFont);
        // Added after the selection is gone, and while it is selected.
        ImageView* view = r.dlg->imgView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->pictureToControl({600, 460}).toPoint());
        ASSERT_EQ(r.dlg->selLayer(), nullptr);
        click(r.child("btnAdd"));
        r.selectSubtitle();
        ASSERT_EQ(r.dlg->curObject(), r.obj);
        click(r.child("btnAdd"));
        const FrameObjVector& texts = r.cuts[0]->objects.texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(static_cast<TextFrameObj*>(texts[0].get())->font.name, kMissingFont);
        EXPECT_EQ(static_cast<TextFrameObj*>(texts[1].get())->font.name, "굴림");
        EXPECT_EQ(static_cast<TextFrameObj*>(texts[2].get())->font.name, "굴림");
    }
    {
        SCOPED_TRACE("balloon");
        BalloonRig r;
        BalloonFrameObj* b = r.add(10 * kSecond, 30 * kSecond, kMissingFont);
        r.open();
        r.clickRow(0);
        ASSERT_EQ(r.dlg->curObject(), b);
        click(r.child("btnAddBalloon"));
        ASSERT_EQ(r.cuts[0]->objects.balloons().size(), 2u);
        EXPECT_EQ(r.balloon(0)->fontName, kMissingFont);
        EXPECT_EQ(r.balloon(1)->fontName, "굴림");
        // The first one chosen again: still its own face.
        r.clickRow(0);
        ASSERT_EQ(r.dlg->curObject(), r.balloon(0));
        EXPECT_EQ(r.balloon(0)->fontName, kMissingFont);
    }
}

}  // namespace
}  // namespace zib
