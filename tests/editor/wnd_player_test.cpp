// The preview player's logic against the scripted playback and its manual
// clock: opening, the range and its limits, pixel and time mapping, marker
// drags, steps, the loop, the cut signal, the exact range dialog, blinking.
#include "editor/wnd_player.h"

#include "av/playback_fake.h"
#include "av/zibav_fake.h"
#include "controls/image_button.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "tests/common/media_time.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace zib {
namespace {

using av::FakePlayback;
using av::SeekMode;

using zib::test::kSecond;
constexpr int64_t kLength = 60 * kSecond;

// The message expected word for word when an open fails; it is compared whole, so any change to
// the player's text breaks the open-failure test.
const QString kCodecText = QString::fromUtf8(
    "지원하지 않는 형식입니다. 스타코덱 등 안정된 통합코덱1개를 설치하면 대부분\r\n\r\n해결될 것입니다. 그래도 "
    "안되는 경우 자료실에서 \"동영상형식변환 프로그램\"을\r\n\r\n다운로드 받아 \"WMV9\" 또는 \"MPEG4\"로 변경한 후 "
    "편집하시기 바랍니다.\r\n\r\n* 본제품은 5.1채널 오디오를 가진 동영상은 지원하지 않음(스테레오/모노 지원)");

// Builds a WndPlayer around a FakePlayback and keeps a raw pointer to the fake. The player owns
// the fake after the move, so `fake` is valid only while `player` lives. Two clips are registered,
// both 64 x 48: "clip.avi" of kLength and "empty.avi" of length 0. "broken.avi" is not registered,
// and the open-failure test expects opening it to fail.
struct PlayerRig {
    PlayerRig()
    {
        auto p = std::make_unique<FakePlayback>();
        // The pointer must be taken before the move, because `p` is empty afterwards.
        fake = p.get();
        fake->clips["clip.avi"] = {kLength, 64, 48};
        fake->clips["empty.avi"] = {0, 64, 48};
        player = std::make_unique<WndPlayer>(nullptr, std::move(p));
        // At this size the gauge is 446 pixels wide, which the mapping test asserts before relying
        // on it.
        player->resize(462, 392);
    }
    template <class T = QWidget>
    T* child(const char* name) const
    {
        // Looks the child up by object name; the result is null if no child of that name and type
        // exists.
        return player->findChild<T*>(name);
    }
    QString rangeText() const { return child<QLabel>("lblRangeTime")->text(); }
    // The gauge's position and width in player coordinates; marker and time tests measure against
    // these.
    int left() const { return player->gauge()->x(); }
    int width() const { return player->gauge()->width(); }
    // Mouse events straight to a marker, at player coordinates.
    void mouse(QWidget* w, QEvent::Type type, int playerX)
    {
        // Converts a player x to the marker's own coordinates; the y is three pixels below the
        // marker's top, so the point lies inside the marker.
        const QPoint local = w->mapFrom(player.get(), QPoint(playerX, w->y() + 3));
        // Press and move report the left button as held, and a release reports none, as a real
        // release does.
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the marker's reaction is visible when this returns.
        QApplication::sendEvent(w, &e);
    }
    void drag(QWidget* marker, int toPlayerX)
    {
        // The press lands on the marker's hot spot, which sits three pixels right of its x.
        mouse(marker, QEvent::MouseButtonPress, marker->x() + 3);
        mouse(marker, QEvent::MouseMove, toPlayerX);
        mouse(marker, QEvent::MouseButtonRelease, toPlayerX);
    }
    // seeks must not be empty, since back() on an empty vector is undefined.
    const FakePlayback::Seek& lastSeek() const { return fake->seeks.back(); }

    FakePlayback* fake = nullptr;
    std::unique_ptr<WndPlayer> player;
};

TEST(WndPlayer, OpensTheWholeFileAndPlaysFromItsStart)
{
    PlayerRig r;
    // Before any file is open, the play marker is hidden.
    EXPECT_FALSE(r.player->imgProgress()->isVisibleTo(r.player.get()));
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    EXPECT_EQ(r.player->GetFileName(), "clip.avi");
    EXPECT_EQ(r.player->GetRangeStart(), 0);
    EXPECT_EQ(r.player->GetRangeEnd(), kLength);
    EXPECT_EQ(r.rangeText(), "00:01:00");
    EXPECT_TRUE(r.player->playing());
    // The player's own flag and the fake's real state are checked separately, so a mismatch
    // between them shows.
    EXPECT_TRUE(r.fake->playing());
    EXPECT_TRUE(r.player->positionTimer().isActive());
    EXPECT_TRUE(r.player->blinkTimer().isActive());
    ASSERT_FALSE(r.fake->seeks.empty());
    EXPECT_EQ(r.lastSeek().time, 0);
    // Opening seeks by key frame to the range start, which here is 0.
    EXPECT_EQ(r.lastSeek().mode, SeekMode::KeyFrame);
    for (QLabel* m : {r.player->imgProgress(), r.player->imgLeftRange(), r.player->imgRightRange()})
        EXPECT_TRUE(m->isVisibleTo(r.player.get()));
    // Markers: start at the gauge's left, end at its right, hot spots at +3.
    EXPECT_EQ(r.player->imgLeftRange()->x() + 3, r.left());
    // The right hot spot lands on the gauge's far edge, left plus width.
    EXPECT_EQ(r.player->imgRightRange()->x() + 3, r.left() + r.width());
    // The range markers sit 8 pixels above the gauge's top and the play marker 7 below it; these
    // offsets are fixed by the layout.
    EXPECT_EQ(r.player->imgLeftRange()->y() + 8, r.player->gauge()->y());
    EXPECT_EQ(r.player->imgProgress()->y(), r.player->gauge()->y() + 7);

    r.player->StopFile();
    EXPECT_FALSE(r.player->active());
    EXPECT_TRUE(r.player->GetFileName().isEmpty());
    // A range start of -1 is how the player reports that no file is open.
    EXPECT_EQ(r.player->GetRangeStart(), -1);
    EXPECT_EQ(r.rangeText(), "00:00:00");
    EXPECT_FALSE(r.player->blinkTimer().isActive());
    EXPECT_FALSE(r.player->imgProgress()->isVisibleTo(r.player.get()));
}

TEST(WndPlayer, RangesHandedInAreHeldToTheFile)
{
    struct Case {
        int64_t start, end, wantStart, wantEnd;
    };
    // The cases cover each clamping rule: -1 means the file's own start or end, an end past the
    // file becomes kLength, a start after the end is pulled back to the end, and a range wholly
    // past the file collapses to kLength, kLength.
    const Case cases[] = {
        {10 * kSecond, 20 * kSecond, 10 * kSecond, 20 * kSecond},
        {10 * kSecond, kLength + 5 * kSecond, 10 * kSecond, kLength},  // end beyond the file
        {-1, 30 * kSecond, 0, 30 * kSecond},
        {25 * kSecond, -1, 25 * kSecond, kLength},
        {40 * kSecond, 30 * kSecond, 30 * kSecond, 30 * kSecond},  // start after end
        {kLength + kSecond, kLength + 2 * kSecond, kLength, kLength},
    };
    for (const Case& c : cases) {
        // A fresh rig per case, so no range carries over from the case before.
        PlayerRig r;
        ASSERT_TRUE(r.player->OpenFile("clip.avi", c.start, c.end));
        EXPECT_EQ(r.player->GetRangeStart(), c.wantStart) << c.start << " " << c.end;
        EXPECT_EQ(r.player->GetRangeEnd(), c.wantEnd) << c.start << " " << c.end;
        // The opening seek goes to the clamped start, not the one handed in.
        EXPECT_EQ(r.lastSeek().time, c.wantStart);
    }
}

TEST(WndPlayer, AFileThatCannotBeOpenedLeavesThePlayerEmpty)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    // Collects the message requests raised while it lives, so the test can read them.
    ScopedMessageCatcher catcher;
    EXPECT_FALSE(r.player->OpenFile("broken.avi"));
    ASSERT_EQ(catcher.requests().size(), 1);
    EXPECT_EQ(catcher.requests()[0].text, kCodecText);
    EXPECT_EQ(catcher.requests()[0].kind, MessageKind::Information);
    EXPECT_FALSE(r.player->active());
    EXPECT_TRUE(r.player->GetFileName().isEmpty());
    EXPECT_FALSE(r.player->blinkTimer().isActive());
    EXPECT_EQ(r.player->blinkPhase(), 0);
    EXPECT_FALSE(r.player->positionTimer().isActive());
    EXPECT_FALSE(r.player->imgLeftRange()->isVisibleTo(r.player.get()));
    Bitmap32 grab;
    // With nothing open, GrabFrame fails.
    EXPECT_FALSE(r.player->GrabFrame(grab));
    // Still usable.
    EXPECT_TRUE(r.player->OpenFile("clip.avi"));
    // The count stays at one: the successful reopen raises no message.
    EXPECT_EQ(catcher.requests().size(), 1);
}

TEST(WndPlayer, PixelAndTimeMapping)
{
    PlayerRig r;
    // Nothing open: both 0.
    EXPECT_EQ(r.player->PosToX(kLength), 0);
    EXPECT_EQ(r.player->XToPos(r.left() + 100), 0);
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    // Every expected x below assumes this width.
    ASSERT_EQ(r.width(), 446);
    struct Case {
        int64_t t;
        int x;
    };
    // PosToX truncates: 1 s is 446 / 60 = 7.43, giving 7, and kLength - 1 gives 445.99, giving
    // 445.
    const Case cases[] = {{0, 0}, {kLength, 446}, {kLength / 2, 223}, {kSecond, 7}, {kLength - 1, 445}};
    for (const Case& c : cases)
        EXPECT_EQ(r.player->PosToX(c.t), c.x) << c.t;
    EXPECT_EQ(r.player->XToPos(r.left()), 0);
    EXPECT_EQ(r.player->XToPos(r.left() + 446), kLength);
    EXPECT_EQ(r.player->XToPos(r.left() + 223), kLength / 2);
    // Truncation: 1 pixel is 60 s / 446.
    EXPECT_EQ(r.player->XToPos(r.left() + 1), int64_t(600'000'000 / 446.0));
    // A zero length never divides.
    ASSERT_TRUE(r.player->OpenFile("empty.avi"));
    // With a length of 0, both mappings return 0 rather than dividing by zero.
    EXPECT_EQ(r.player->PosToX(kSecond), 0);
    EXPECT_EQ(r.player->XToPos(r.left() + 200), 0);
    EXPECT_EQ(r.player->GetRangeEnd(), 0);
    EXPECT_EQ(r.rangeText(), "00:00:00");
}

TEST(WndPlayer, StepsStayInsideTheRange)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi", 5 * kSecond, 50 * kSecond));
    // Seeking the fake directly moves the position without going through the player.
    r.fake->seek(45 * kSecond, SeekMode::Exact);
    // The range is 5 to 50 s. From 45 s, a 10 s step would pass 50 s, so it stops at the end. From
    // 20 s, it lands on 30 s.
    r.player->actFFExecute();
    EXPECT_EQ(r.lastSeek().time, 50 * kSecond);
    r.fake->seek(20 * kSecond, SeekMode::Exact);
    r.player->actFFExecute();
    EXPECT_EQ(r.lastSeek().time, 30 * kSecond);
    r.fake->seek(12 * kSecond, SeekMode::Exact);
    // From 12 s, stepping back 10 s would reach 2 s, below the start, so it stops at 5 s. From 40
    // s, it lands on 30 s.
    r.player->actBackExecute();
    EXPECT_EQ(r.lastSeek().time, 5 * kSecond);
    r.fake->seek(40 * kSecond, SeekMode::Exact);
    r.player->actBackExecute();
    EXPECT_EQ(r.lastSeek().time, 30 * kSecond);
}

TEST(WndPlayer, PlaybackPastTheRangeEndJumpsBackToItsStart)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi", 10 * kSecond, 20 * kSecond));
    r.fake->seek(19 * kSecond, SeekMode::Exact);
    // From 19 s, advancing 1.1 s (1,000,000 ticks is 0.1 s) reaches 20.1 s, just past the range
    // end of 20 s.
    r.fake->clock().advance(kSecond + 1'000'000);  // 20.1 s
    r.fake->pump();
    const size_t seeks = r.fake->seeks.size();
    // One position-timer tick sees the overrun and issues exactly one seek back to the range
    // start, without stopping playback.
    r.player->TimerTimer();
    ASSERT_EQ(r.fake->seeks.size(), seeks + 1);
    EXPECT_EQ(r.lastSeek().time, 10 * kSecond);
    EXPECT_TRUE(r.fake->playing());
    EXPECT_EQ(r.player->imgProgress()->x(), r.left() + r.player->PosToX(10 * kSecond) - 3);
    // The time label shows the position read on this tick, 20.1 s shown as 00:00:20, while the
    // marker already sits at the range start.
    EXPECT_EQ(r.child<QLabel>("lblPlayTime")->text(), "00:00:20 / 00:01:00");
    // Inside the range nothing is sought.
    r.fake->clock().advance(2 * kSecond);
    r.fake->pump();
    r.player->TimerTimer();
    EXPECT_EQ(r.fake->seeks.size(), seeks + 1);
}

TEST(WndPlayer, SettingTheRangeFromThePosition)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    r.fake->seek(12 * kSecond, SeekMode::Exact);
    r.player->actSetRangeStartExecute();
    r.fake->seek(42 * kSecond, SeekMode::Exact);
    r.player->actSetRangeEndExecute();
    EXPECT_EQ(r.player->GetRangeStart(), 12 * kSecond);
    EXPECT_EQ(r.player->GetRangeEnd(), 42 * kSecond);
    // The label shows the range's length: 42 - 12 = 30 s.
    EXPECT_EQ(r.rangeText(), "00:00:30");
    // A marker's x is its hot spot minus 3.
    EXPECT_EQ(r.player->imgLeftRange()->x(), r.left() + r.player->PosToX(12 * kSecond) - 3);
    EXPECT_EQ(r.player->imgRightRange()->x(), r.left() + r.player->PosToX(42 * kSecond) - 3);
}

TEST(WndPlayer, MarkerDragsAndTheirLimits)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    QLabel* start = r.player->imgLeftRange();
    QLabel* end = r.player->imgRightRange();
    QLabel* progress = r.player->imgProgress();

    // The start marker dragged past the end marker stops at its hot spot.
    r.drag(end, r.left() + 300);
    // The end marker goes where it is dropped, and the range end is the time under its hot spot.
    EXPECT_EQ(end->x() + 3, r.left() + 300);
    EXPECT_EQ(r.player->GetRangeEnd(), r.player->XToPos(r.left() + 300));
    EXPECT_TRUE(r.fake->playing());  // a drag pauses, and its end plays on
    // Exactly one pause for the whole drag; the release resumed playback.
    EXPECT_EQ(r.fake->pauses, 1);
    // The start marker dropped at 400 stops at the end marker's 300.
    r.drag(start, r.left() + 400);
    EXPECT_EQ(start->x() + 3, r.left() + 300);
    // ... and the end marker cannot pass the start marker, nor leave the gauge.
    r.drag(start, r.left() + 100);
    r.drag(end, r.left() + 20);
    EXPECT_EQ(end->x() + 3, r.left() + 100);
    // Dropped past either edge, the markers stop at the gauge's ends, which map back to the whole
    // file.
    r.drag(end, r.left() + 1000);
    EXPECT_EQ(end->x() + 3, r.left() + r.width());
    r.drag(start, r.left() - 50);
    EXPECT_EQ(start->x() + 3, r.left());
    EXPECT_EQ(r.player->GetRangeStart(), 0);
    EXPECT_EQ(r.player->GetRangeEnd(), kLength);

    // The end marker dragged left of the play position takes the play
    // marker with it and seeks to the new end.
    r.drag(progress, r.left() + 200);
    r.drag(end, r.left() + 150);
    EXPECT_EQ(progress->x(), end->x());
    EXPECT_EQ(r.lastSeek().time, r.player->XToPos(r.left() + 150));
    EXPECT_EQ(r.lastSeek().mode, SeekMode::KeyFrame);
    // The start marker dragged right of it likewise.
    r.drag(start, r.left() + 120);
    EXPECT_EQ(progress->x(), r.left() + 150 - 3);
    // Dropped at 151, the start stops at the end's 150. That is also the play position, so the
    // play marker moves with it.
    r.drag(start, r.left() + 151);
    EXPECT_EQ(start->x() + 3, r.left() + 150);
    EXPECT_EQ(progress->x(), start->x());
}

TEST(WndPlayer, ProgressDragResumesOnlyWhatWasPlaying)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    QLabel* progress = r.player->imgProgress();
    // Playing: resumes at the new position.
    ASSERT_TRUE(r.fake->playing());
    r.drag(progress, r.left() + 223);
    EXPECT_EQ(r.lastSeek().time, r.player->XToPos(r.left() + 223));
    EXPECT_TRUE(r.fake->playing());
    // A tag of 0 means no drag is in progress after the release.
    EXPECT_EQ(r.player->dragTag(), 0);
    // Paused: stays paused.
    r.player->Pause();
    r.drag(progress, r.left() + 100);
    EXPECT_EQ(r.lastSeek().time, r.player->XToPos(r.left() + 100));
    EXPECT_FALSE(r.fake->playing());
    // The timer leaves a dragged play marker alone.
    r.mouse(progress, QEvent::MouseButtonPress, progress->x() + 3);
    r.mouse(progress, QEvent::MouseMove, r.left() + 300);
    const int x = progress->x();
    r.player->TimerTimer();
    EXPECT_EQ(progress->x(), x);
    // The release ends the drag, so the rig is not torn down in the middle of one.
    r.mouse(progress, QEvent::MouseButtonRelease, r.left() + 300);
}

TEST(WndPlayer, TheCutSignalCarriesTheRange)
{
    PlayerRig r;
    // Without a file nothing happens.
    int cuts = 0;
    QString file;
    // These are -2 rather than -1 because -1 is what the player reports with no file, and a real
    // report must differ from the initial value.
    int64_t start = -2, end = -2;
    Bitmap32 grabbed;
    bool grabOk = false;
    bool pausedAtCut = false;
    // The slot records everything at the moment of the signal, including whether playback had
    // already been paused before the emit.
    QObject::connect(r.player.get(), &WndPlayer::cutRequested, [&](WndPlayer* p) {
        ++cuts;
        file = p->GetFileName();
        start = p->GetRangeStart();
        end = p->GetRangeEnd();
        grabOk = p->GrabFrame(grabbed);
        pausedAtCut = !r.fake->playing();
    });
    // With no file open, no signal is emitted.
    r.player->actCutExecute();
    EXPECT_EQ(cuts, 0);

    // The start is one tick past 10 s, so it does not fall on the frame that frameNumberOfTicks
    // gives for it.
    ASSERT_TRUE(r.player->OpenFile("clip.avi", 10 * kSecond + 1, 20 * kSecond));
    // Playback moves 3 s on, so the grab must come from the range start and not from the current
    // position.
    r.fake->clock().advance(3 * kSecond);
    r.fake->pump();
    r.player->actCutExecute();
    ASSERT_EQ(cuts, 1);
    EXPECT_EQ(file, "clip.avi");
    EXPECT_EQ(start, 10 * kSecond + 1);
    EXPECT_EQ(end, 20 * kSecond);
    EXPECT_TRUE(pausedAtCut);
    // The grab is the range's first frame (the first at or after its start).
    ASSERT_TRUE(grabOk);
    // The +1 skips the frame that frameNumberOfTicks names for the start, which begins before it.
    const int64_t firstFrame = av::frameNumberOfTicks(10 * kSecond + 1) + 1;
    EXPECT_EQ(grabbed.pixel(0, 0), av::FakeClip::frameColour(firstFrame));

    // A start set behind the end: the two change places, and the grab is
    // the first frame of the range so made.
    r.fake->seek(25 * kSecond, SeekMode::Exact);
    r.player->actSetRangeStartExecute();
    r.player->actCutExecute();
    ASSERT_EQ(cuts, 2);
    EXPECT_EQ(start, 20 * kSecond);
    EXPECT_EQ(end, 25 * kSecond);
    ASSERT_TRUE(grabOk);
    // No +1 here: the expected frame is the one frameNumberOfTicks gives for exactly 20 s.
    EXPECT_EQ(grabbed.pixel(0, 0), av::FakeClip::frameColour(av::frameNumberOfTicks(20 * kSecond)));
    EXPECT_EQ(r.player->imgLeftRange()->x(), r.left() + r.player->PosToX(20 * kSecond) - 3);
    EXPECT_EQ(r.player->imgRightRange()->x(), r.left() + r.player->PosToX(25 * kSecond) - 3);
}

TEST(WndPlayer, NoReceiverNoCut)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    r.player->actCutExecute();
    // With no receiver connected, the cut returns before pausing.
    EXPECT_TRUE(r.fake->playing());  // not even paused
}

TEST(WndPlayer, ResetAndExactRangeEntry)
{
    PlayerRig r;
    // No file: the reset leaves 0 and 0; the exact entry refuses.
    r.player->btnInitClick();
    EXPECT_EQ(r.player->GetRangeStart(), 0);
    EXPECT_EQ(r.player->GetRangeEnd(), 0);
    EXPECT_EQ(r.rangeText(), "00:00:00");
    {
        ScopedMessageCatcher catcher;
        r.player->ImageButton6Click();
        ASSERT_EQ(catcher.requests().size(), 1);
        EXPECT_EQ(catcher.requests()[0].text, QString::fromUtf8("먼저 편집할 동영상을 불러 오십시오."));
    }

    ASSERT_TRUE(r.player->OpenFile("clip.avi", 5 * kSecond, 15 * kSecond));
    // The dialog gets the range and the file's bounds; OK takes what was typed.
    bool shown = false;
    // setModalHandler returns the handler it replaces, which is put back after the call.
    auto previous = setModalHandler([&](QDialog& dialog) {
        auto& d = dynamic_cast<DlgTimeRange&>(dialog);
        shown = true;
        EXPECT_EQ(d.lowerBound(), 0);
        EXPECT_EQ(d.upperBound(), kLength);
        EXPECT_EQ(d.lblInfo1()->text(), QString::fromUtf8("잘라낼 구간값(시간)을 입력 하십시오."));
        EXPECT_TRUE(d.lblInfo2()->isHidden());
        EXPECT_EQ(d.findChild<QLineEdit*>("edtSTm2")->text(), "5");
        // The typed fields are 7 for the start seconds, then 0, 30 and 25 for the end. The end
        // becomes 30 s plus 2,500,000 ticks, that is 0.25 s.
        d.findChild<QLineEdit*>("edtSTm2")->setText("7");
        d.findChild<QLineEdit*>("edtETm1")->setText("0");
        d.findChild<QLineEdit*>("edtETm2")->setText("30");
        d.findChild<QLineEdit*>("edtETm3")->setText("25");
        d.btnOkClick();
        // The player sees the dialog's own accepted result.
        return d.result();
    });
    r.player->ImageButton6Click();
    setModalHandler(previous);
    EXPECT_TRUE(shown);
    // After an accepted entry, playback is paused and the position sought to the new start.
    EXPECT_FALSE(r.fake->playing());
    EXPECT_EQ(r.player->GetRangeStart(), 7 * kSecond);
    EXPECT_EQ(r.player->GetRangeEnd(), 30 * kSecond + 2'500'000);
    EXPECT_EQ(r.lastSeek().time, 7 * kSecond);

    // A cancelled dialog changes nothing.
    previous = setModalHandler([](QDialog&) { return 0; });
    r.player->ImageButton6Click();
    setModalHandler(previous);
    EXPECT_EQ(r.player->GetRangeStart(), 7 * kSecond);

    // With a file open, the reset restores the whole file and seeks to 0.
    r.player->btnInitClick();
    EXPECT_EQ(r.player->GetRangeStart(), 0);
    EXPECT_EQ(r.player->GetRangeEnd(), kLength);
    EXPECT_EQ(r.lastSeek().time, 0);
}

TEST(WndPlayer, CutButtonBlinks)
{
    PlayerRig r;
    ASSERT_TRUE(r.player->OpenFile("clip.avi"));
    const QImage normal = r.player->btnCut()->imageUp();
    // Each blink tick toggles the phase between 0 and 1 and swaps the cut button's up image.
    r.player->btnTimerTimer();
    EXPECT_EQ(r.player->blinkPhase(), 1);
    EXPECT_NE(r.player->btnCut()->imageUp(), normal);
    r.player->btnTimerTimer();
    EXPECT_EQ(r.player->blinkPhase(), 0);
    EXPECT_EQ(r.player->btnCut()->imageUp(), normal);
    // Stopping during phase 1 puts back phase 0 and the normal image.
    r.player->btnTimerTimer();
    r.player->StopFile();
    EXPECT_EQ(r.player->blinkPhase(), 0);
    EXPECT_EQ(r.player->btnCut()->imageUp(), normal);
}

}  // namespace
}  // namespace zib
