/*
 * A frameless player panel that shows a video through an av::Playback, loops it inside a cut range
 * and lets the user set that range. OpenFile opens the playback, settles the duration and range
 * through ReadDuration, and starts a 200 ms timer. On each tick TimerTimer updates the time text,
 * moves the progress marker and seeks back to rangeStart_ once playback passes rangeEnd_. The
 * markers are labels over a gauge; PosToX and XToPos convert between media ticks and pixels, and
 * eventFilter turns mouse presses on them into drags. A 500 ms timer blinks the cut button, and
 * actCutExecute seeks to the range start before emitting cutRequested.
 */
#include "editor/wnd_player.h"

#include "controls/hint.h"
#include "controls/image_button.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/ui/wnd_player_pictures.h"
#include "engine/util_common.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zib {

namespace {

// Size the window takes at construction. layoutControls places everything from the current width
// and height, so these numbers only set the first layout.
constexpr int kDefaultWidth = 462;
constexpr int kDefaultHeight = 392;
constexpr int kMargin = 8;
// The rows under the picture: times, gauge and buttons.
constexpr int kBottomBlock = 98;
// Between the range length and its title, and the least room around them.
constexpr int kRangeGap = 6;
constexpr int kGaugeHeight = 7;
// The hot spot of a 7-pixel marker is its middle column, 3 px from its left edge; this is the +3
// and -3 used wherever a marker is placed or read.
constexpr int kMarkerWidth = 7;
constexpr int kMarkerHeight = 8;
constexpr int64_t kStep = 100'000'000;  // 10 s
constexpr int kCutWaitMs = 2000;        // longest wait for the range's first frame on a cut

const char* const kCodecMessage =
    "지원하지 않는 형식입니다. 스타코덱 등 안정된 통합코덱1개를 설치하면 대부분\r\n\r\n해결될 것입니다. 그래도 "
    "안되는 경우 자료실에서 \"동영상형식변환 프로그램\"을\r\n\r\n다운로드 받아 \"WMV9\" 또는 \"MPEG4\"로 변경한 후 "
    "편집하시기 바랍니다.\r\n\r\n* 본제품은 5.1채널 오디오를 가진 동영상은 지원하지 않음(스테레오/모노 지원)";
const char* const kNoFileMessage = "먼저 편집할 동영상을 불러 오십시오.";

// Milliseconds of a media time for the time texts, held to what the text
// helper takes.
int32_t msOf(int64_t ticks)
{
    // Media times are in 100 ns ticks, so 10,000 ticks make a millisecond and kStep's 100,000,000
    // ticks are 10,000 ms.
    const int64_t ms = ticks / 10'000;
    // Clamping keeps times beyond the int32 range of milliseconds (about 24.8 days) from wrapping
    // in the cast.
    return int32_t(std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

QString hms(int64_t ticks) { return QString::fromStdString(FormatHMS(msOf(ticks))); }

// The picture area: the current frame fitted into it, on black.
class VideoWindow : public QWidget {
public:
    VideoWindow(QWidget* parent, const av::Playback& core) : QWidget(parent), core_(core)
    {
        setObjectName("VideoWindow");
        // paintEvent fills the whole widget with black first, so Qt can skip erasing the
        // background before each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const Bitmap32& f = core_.frame();
        // Before the first frame arrives, or with no file open, the area stays plain black.
        if (f.empty())
            return;
        const IntRect r = FitRect(0, 0, width(), height(), f.width(), f.height(), true, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.toQRect(), f.constView());
    }

private:
    const av::Playback& core_;
};

// A marker, hidden until a file is open.
QLabel* marker(QWidget* parent, const char* name, MarkerKind kind, int tag, const char* hint)
{
    // markerDown later reads the marker's "tag" property into dragTag_. The progress marker is 1,
    // which TimerTimer checks so that it does not move the marker while the user drags it.
    QLabel* l = makeMarker(parent, name, kind, tag, QString());
    setHint(l, QString::fromUtf8(hint));
    l->hide();
    return l;
}

}  // namespace

// A null playback is replaced by av::makePlayback(), so a caller may pass its own playback or
// none.
WndPlayer::WndPlayer(QWidget* parent, std::unique_ptr<av::Playback> playback)
    : QWidget(parent), core_(playback ? std::move(playback) : av::makePlayback())
{
    setObjectName("WndPlayer");
    setWindowTitle(QStringLiteral("비디오 플레이어"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    buildControls();
    resize(kDefaultWidth, kDefaultHeight);
    layoutControls();  // a hidden widget gets its resize event only when shown

    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &WndPlayer::TimerTimer);
    btnTimer_.setInterval(500);
    connect(&btnTimer_, &QTimer::timeout, this, &WndPlayer::btnTimerTimer);
    // Each frame the playback shows repaints only the picture area.
    connect(core_.get(), &av::Playback::frameShown, VideoWindow_, qOverload<>(&QWidget::update));

    // FormCreate: the designed cut picture is kept, the markers laid out.
    imgCut1_ = cutPicture(false);
    // Both cut pictures are kept so that btnTimerTimer can swap them without rebuilding them on
    // every blink.
    imgCut2_ = cutPicture(true);
    LayoutMarkers();
}

WndPlayer::~WndPlayer()
{
    // FormDestroy: the file is closed (the playback's thread ends with it).
    timer_.stop();
    btnTimer_.stop();
    core_->close();
}

void WndPlayer::buildControls()
{
    // Both panels are placed by layoutControls.
    shpBack_ = makePanel(this, "shpBack", QRect(), QColor(qRgb(0, 0, 0)));
    pnlBack_ = makePanel(this, "pnlBack", QRect(), QColor(winColorRgb(0xDDDDDD)));
    imgLogo_ = new QLabel(pnlBack_);
    imgLogo_->setObjectName("imgLogo");
    imgLogo_->setPixmap(QPixmap::fromImage(idlePicture()));
    imgLogo_->adjustSize();
    VideoWindow_ = new VideoWindow(this, *core_);
    VideoWindow_->hide();

    // The gauge draws its frame, then the range bar in gauge coordinates. For example, with the
    // gauge at x 8 and the left marker at x 50, the bar starts at 50 + 3 - 8 = 45.
    pboxGauge_ = new PaintBox(this, "pboxGauge", [this](QPainter& p, const QRect& r) {
        paintGaugeFrame(p, r);
        // The markers are hidden while no file is open, and then only the empty frame is drawn.
        if (!imgLeftRange_->isVisibleTo(this))
            return;
        // The range bar between the two range markers' hot spots.
        const int x0 = imgLeftRange_->x() + 3 - gaugeLeft();
        const int x1 = imgRightRange_->x() + 3 - gaugeLeft();
        // A start at or after the end, which actSetRangeStartExecute can produce, draws no bar.
        if (x1 <= x0)
            return;
        const QRect bar(x0, r.top() + 1, x1 - x0, r.height() - 2);
        p.fillRect(bar, QColor(winColorRgb(0x149DFF)));
        // The line runs through the bar's vertical middle, in a darker shade over the filled bar.
        const int mid = (r.bottom() + 1 - r.top()) / 2 + r.top();
        p.setPen(QColor(winColorRgb(0x003AA3)));
        p.drawLine(x0, mid, x1 - 1, mid);
    });

    imgProgress_ = marker(this, "imgProgress", MarkerKind::Progress, 1, "|현재 동영상이 재생되고 있는 위치를 표시합니다. ");
    imgLeftRange_ = marker(this, "imgLeftRange", MarkerKind::RangeStart, 2,
                           "|동영상 자르기 시작점입니다. 마우스로 버튼을 움직여 잘라낼 시작점을 자유롭게 "
                           "설정할 수 있습니다.");
    imgRightRange_ = marker(this, "imgRightRange", MarkerKind::RangeEnd, 3,
                            "|동영상 자르기 끝점입니다. 마우스로 버튼을 움직여 잘라낼 끝점을 자유롭게 "
                            "설정할 수 있습니다.");
    // The player filters the markers' mouse events so that it can drag them.
    for (QLabel* m : {imgProgress_, imgLeftRange_, imgRightRange_})
        m->installEventFilter(this);

    // Hints: the short part is the tool tip, the long part goes to the
    // editor's status label while the pointer rests on the control.
    auto hinted = [this](const char* name, PlayerGlyph glyph, const char* hint) {
        ImageButton* b = makePlayerButton(this, name, glyph, QString());
        setHint(b, QString::fromUtf8(hint));
        return b;
    };
    ImageButton9_ = hinted("ImageButton9", PlayerGlyph::SetStart,
                           "시작점|동영상 재생 중 이 버튼(start)을 누르면, 누른 시점이 자르기 시작점으로 설정됩니다.");
    ImageButton1_ = hinted("ImageButton1", PlayerGlyph::SetEnd,
                           "끝점|동영상 재생 중 이 버튼(end)을 누르면, 누른 시점이 잘라낼 끝점으로 설정됩니다.");
    ImageButton4_ = makePlayerButton(this, "ImageButton4", PlayerGlyph::Back, QStringLiteral("뒤로"));
    ImageButton2_ = makePlayerButton(this, "ImageButton2", PlayerGlyph::Play, QStringLiteral("시작"));
    ImageButton3_ = makePlayerButton(this, "ImageButton3", PlayerGlyph::Pause, QStringLiteral("멈춤"));
    ImageButton5_ = makePlayerButton(this, "ImageButton5", PlayerGlyph::Forward, QStringLiteral("앞으로"));
    btnInit_ = hinted("btnInit", PlayerGlyph::Reset, "초기화|동영상의 처음과 끝위치를 전체구간으로  초기화합니다.");
    ImageButton6_ = hinted("ImageButton6", PlayerGlyph::RangeEntry,
                           "구간입력|잘라낼 동영상의 구간을 보다 정밀하게 입력 합니다.");
    btnCut_ = new ImageButton(this);
    btnCut_->setObjectName("btnCut");
    btnCut_->setImageUp(cutPicture(false));
    btnCut_->setImageDown(cutPicture(true));
    btnCut_->setImageActive(cutPicture(true));
    btnCut_->setToolTip(QStringLiteral("자르기"));
    btnCut_->setCursor(Qt::PointingHandCursor);

    connect(ImageButton9_, &ImageButton::clicked, this, &WndPlayer::actSetRangeStartExecute);
    connect(ImageButton1_, &ImageButton::clicked, this, &WndPlayer::actSetRangeEndExecute);
    connect(ImageButton2_, &ImageButton::clicked, this, &WndPlayer::actPlayExecute);
    connect(ImageButton3_, &ImageButton::clicked, this, &WndPlayer::actPauseExecute);
    connect(ImageButton4_, &ImageButton::clicked, this, &WndPlayer::actBackExecute);
    connect(ImageButton5_, &ImageButton::clicked, this, &WndPlayer::actFFExecute);
    connect(btnInit_, &ImageButton::clicked, this, &WndPlayer::btnInitClick);
    connect(ImageButton6_, &ImageButton::clicked, this, &WndPlayer::ImageButton6Click);
    connect(btnCut_, &ImageButton::clicked, this, &WndPlayer::actCutExecute);

    lblRangeTimeTitle_ = makeColourLabel(this, "lblRangeTimeTitle", QStringLiteral("선택구간"), QRect(0, 0, 52, 16), Qt::white);
    lblRangeTime_ = makeColourLabel(this, "lblRangeTime", QStringLiteral("00:00:00"), QRect(0, 0, 60, 16), Qt::yellow);
    lblPlayTime_ = makeColourLabel(this, "lblPlayTime", QStringLiteral("00:00:00 / 00:00:00"), QRect(0, 0, 150, 16),
                                   Qt::white);
    lblPlayTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The two labels take the width of their text, which layoutControls and minimumSizeHint use to
    // centre them.
    for (QLabel* l : {lblRangeTimeTitle_, lblRangeTime_})
        l->adjustSize();
}

// ---- layout -----------------------------------------------------------------------

int WndPlayer::gaugeLeft() const { return pboxGauge_->x(); }
int WndPlayer::gaugeTop() const { return pboxGauge_->y(); }
int WndPlayer::gaugeWidth() const { return pboxGauge_->width(); }

void WndPlayer::resizeEvent(QResizeEvent*) { layoutControls(); }

QSize WndPlayer::minimumSizeHint() const
{
    // The range length centred clear of the play time at the right, and the
    // three groups of buttons clear of the cut button.
    const int group = lblRangeTimeTitle_->width() + kRangeGap + lblRangeTime_->width();
    // The group sits centred, so the room of the play time is counted on both sides. With a 118-px
    // group this needs 2 × (8 + 150 + 6) + 118 = 446 px.
    const int labels = 2 * (kMargin + lblPlayTime_->width() + kRangeGap) + group;
    // The left margin and the two 10-px gaps between button groups; each button then adds its
    // width plus 3 px, as in layoutControls.
    int buttons = kMargin + 2 * 10;
    for (const ImageButton* b :
         {ImageButton9_, ImageButton1_, ImageButton4_, ImageButton2_, ImageButton3_, ImageButton5_, btnInit_, ImageButton6_})
        buttons += b->width() + 3;
    buttons += kRangeGap + btnCut_->width() + kMargin;
    return {std::max(labels, buttons), kMargin + kBottomBlock};
}

void WndPlayer::layoutControls()
{
    const int w = width(), h = height();
    shpBack_->setGeometry(rect());
    const int bottomBlock = kBottomBlock;
    // The max keeps the panel's size from going negative when the window is shorter than the
    // margin plus the bottom block.
    pnlBack_->setGeometry(kMargin, kMargin, std::max(0, w - 2 * kMargin), std::max(0, h - kMargin - bottomBlock));
    // pnlBackResize: the picture covers the panel.
    VideoWindow_->setGeometry(pnlBack_->geometry());
    // FormResize: the idle picture in the panel's middle.
    imgLogo_->move((pnlBack_->width() - imgLogo_->width()) / 2, (pnlBack_->height() - imgLogo_->height()) / 2);

    // The times row sits 8 px into the bottom block, above the gauge at h - 62 and the buttons at
    // h - 36.
    const int labelsTop = h - bottomBlock + 8;
    lblPlayTime_->setGeometry(w - kMargin - 150, labelsTop, 150, 16);
    // The range length and its title, centred as one group.
    const int gap = kRangeGap;
    const int group = lblRangeTimeTitle_->width() + gap + lblRangeTime_->width();
    // For example, a 118-px group in a 462-px window starts at (462 - 118) / 2 = 172.
    const int titleLeft = (w - group) / 2;
    lblRangeTimeTitle_->move(titleLeft, labelsTop);
    lblRangeTime_->move(titleLeft + lblRangeTimeTitle_->width() + gap, labelsTop);

    // At least 1 px wide, so the gauge keeps a width to scale against even in a very narrow
    // window.
    pboxGauge_->setGeometry(kMargin, h - 62, std::max(1, w - 2 * kMargin), kGaugeHeight);

    const int buttonsTop = h - 36;
    int x = kMargin;
    for (ImageButton* b : {ImageButton9_, ImageButton1_}) {
        b->move(x, buttonsTop);
        x += b->width() + 3;
    }
    x += 10;
    for (ImageButton* b : {ImageButton4_, ImageButton2_, ImageButton3_, ImageButton5_}) {
        b->move(x, buttonsTop);
        x += b->width() + 3;
    }
    x += 10;
    for (ImageButton* b : {btnInit_, ImageButton6_}) {
        b->move(x, buttonsTop);
        x += b->width() + 3;
    }
    // The cut button is right-aligned and 2 px higher than the other buttons.
    btnCut_->move(w - kMargin - btnCut_->width(), buttonsTop - 2);
    // The markers follow the gauge's new position and width.
    LayoutMarkers();
}

int WndPlayer::PosToX(int64_t t) const
{
    // With no file open or no duration, every time maps to the gauge's left end.
    if (!active() || duration_ <= 0)
        return 0;
    // The result is relative to the gauge. For example, a 400-px gauge, a duration of 600,000,000
    // ticks and t = 150,000,000 give 100. Clamping before the int cast keeps a far-off t from
    // overflowing.
    const double x = double(gaugeWidth()) / double(duration_) * double(t);
    return int(std::trunc(std::clamp(x, -1e9, 1e9)));
}

int64_t WndPlayer::XToPos(int x) const
{
    if (!active() || gaugeWidth() <= 0)
        return 0;
    // The inverse of PosToX, but x is in player coordinates, so the gauge's left is subtracted
    // first. With the gauge at x 8 and 400 px wide over 600,000,000 ticks, x = 108 gives
    // 150,000,000.
    return int64_t(std::trunc(double(duration_) / double(gaugeWidth()) * double(x - gaugeLeft())));
}

void WndPlayer::LayoutMarkers()
{
    const int top = gaugeTop();
    imgLeftRange_->setGeometry(gaugeLeft() + PosToX(rangeStart_) - 3, top - kMarkerHeight, kMarkerWidth, kMarkerHeight);
    imgRightRange_->setGeometry(gaugeLeft() + PosToX(rangeEnd_) - 3, top - kMarkerHeight, kMarkerWidth, kMarkerHeight);
    // The progress marker starts under the start marker, below the gauge; TimerTimer moves it to
    // the playing position on its next tick.
    imgProgress_->setGeometry(imgLeftRange_->x(), top + kGaugeHeight, kMarkerWidth, kMarkerHeight);
    const bool on = active();
    for (QLabel* m : {imgLeftRange_, imgRightRange_, imgProgress_}) {
        m->setVisible(on);
        // Raised so that the markers stay above the gauge and the picture.
        m->raise();
    }
    pboxGauge_->update();
}

void WndPlayer::MoveProgress(int64_t t) { imgProgress_->move(gaugeLeft() + PosToX(t) - 3, imgProgress_->y()); }

void WndPlayer::ShowRangeTime()
{
    lblRangeTime_->setText(active() ? hms(rangeEnd_ - rangeStart_) : QStringLiteral("00:00:00"));
    // The label's width follows the length text.
    lblRangeTime_->adjustSize();
}

void WndPlayer::setCutPicture(bool blink)
{
    btnCut_->setImageUp(blink ? imgCut2_ : imgCut1_);
    btnCut_->update();
}

// ---- open and close -------------------------------------------------------------------

bool WndPlayer::OpenFile(const QString& fileName, int64_t start, int64_t end)
{
    // Any file already open is closed first, so its range and timer do not carry over.
    CloseFile();
    std::string error;
    if (!core_->open(fileName.toStdString(), &error)) {
        // On failure the blinking stops, the cut button shows its plain picture and the codec
        // message is shown; the caller gets false.
        CloseFile();
        btnTimer_.stop();
        blinkPhase_ = 0;
        setCutPicture(false);
        showInfo(this, QString::fromUtf8(kCodecMessage));
        return false;
    }
    VideoWindow_->show();
    VideoWindow_->raise();
    fileName_ = fileName;
    rangeStart_ = start;
    rangeEnd_ = end;
    // ReadDuration must come before LayoutMarkers, because the markers are placed from duration_
    // and the range it settles.
    ReadDuration();
    core_->play();
    // playing_ follows what the playback reports, so the loop timer runs only when play has
    // actually started.
    playing_ = core_->playing();
    if (playing_)
        timer_.start();
    LayoutMarkers();
    ShowRangeTime();
    // SetPosition comes after play(); with playing_ set, it resumes play after the seek to the
    // range start.
    SetPosition(rangeStart_);
    btnTimer_.start();
    return true;
}

void WndPlayer::CloseFile()
{
    timer_.stop();
    fileName_.clear();
    // -1 marks both range ends as unset; ReadDuration turns them into 0 and the duration.
    rangeStart_ = rangeEnd_ = -1;
    duration_ = 0;
    core_->close();
    LayoutMarkers();
    ShowRangeTime();
    lblPlayTime_->setText(QStringLiteral("00:00:00 / 00:00:00"));
}

void WndPlayer::StopFile()
{
    // Pauses before closing. Hiding the picture area then shows the idle picture in the panel
    // beneath it.
    core_->pause();
    CloseFile();
    VideoWindow_->hide();
    playing_ = false;
    btnTimer_.stop();
    blinkPhase_ = 0;
    setCutPicture(false);
}

void WndPlayer::ReadDuration()
{
    // With no file the range collapses to 0..0, and duration_ stays as it was.
    if (!active()) {
        rangeStart_ = rangeEnd_ = 0;
        return;
    }
    // A negative duration from the playback counts as 0.
    duration_ = std::max<int64_t>(0, core_->duration());
    // For example, with a duration of 600,000,000, a start of -1 and an end of 900,000,000 become
    // 0 and 600,000,000. A start of 700,000,000 with that end is then held to 600,000,000.
    if (rangeStart_ == -1)
        rangeStart_ = 0;
    if (rangeEnd_ == -1 || rangeEnd_ > duration_)
        rangeEnd_ = duration_;
    // A range handed in from elsewhere (a cut of a file that changed since)
    // stays inside the file and never starts after it ends.
    rangeEnd_ = std::max<int64_t>(rangeEnd_, 0);
    rangeStart_ = std::clamp<int64_t>(rangeStart_, 0, rangeEnd_);
}

void WndPlayer::SetPosition(int64_t t)
{
    if (!active())
        return;
    // A key-frame seek lands near t quickly; only actCutExecute asks for an exact frame.
    core_->seek(t, av::SeekMode::KeyFrame);
    // A playback that ran to the file's end holds there; a player that
    // plays goes on playing from where it was put.
    if (playing_)
        core_->play();
}

int64_t WndPlayer::currentPosition() const { return core_->position(); }

void WndPlayer::Pause()
{
    if (!active())
        return;
    core_->pause();
    playing_ = false;
}

void WndPlayer::Play()
{
    if (!active())
        return;
    core_->play();
    playingNow();
}

void WndPlayer::playingNow()
{
    // At the file's end the playback holds while the player still plays:
    // any seek from there plays on.
    playing_ = core_->playing() || core_->state() == av::Playback::State::Ended;
}

bool WndPlayer::GrabFrame(Bitmap32& out) const
{
    const Bitmap32& f = core_->frame();
    if (!active() || f.empty())
        return false;
    out = f;
    out.setDrawMode(DrawMode::Opaque);
    return true;
}

// ---- timers ------------------------------------------------------------------------

void WndPlayer::TimerTimer()
{
    // While the progress marker is being dragged, the timer neither moves it nor loops the
    // playback.
    if (!active() || dragTag_ == 1)
        return;
    const int64_t p = currentPosition();
    const int64_t d = core_->duration();
    // Only a growing duration is taken up; a smaller value from the playback leaves duration_ as
    // it is.
    if (d > duration_) {
        // A file that states no length is found longer as it is read; a
        // range that ended at its end so far goes on to the new end.
        if (rangeEnd_ == duration_)
            rangeEnd_ = d;
        duration_ = d;
        LayoutMarkers();
        ShowRangeTime();
    }
    lblPlayTime_->setText(hms(p) + QStringLiteral(" / ") + hms(d));
    // The loop: past the range's end, back to its start.
    const int64_t target = p > rangeEnd_ ? rangeStart_ : p;
    if (target != p)
        SetPosition(target);
    MoveProgress(target);
}

void WndPlayer::btnTimerTimer()
{
    // The pictures swap on each 500 ms tick, so one blink lasts 1 s.
    if (blinkPhase_ == 1) {
        setCutPicture(false);
        blinkPhase_ = 0;
    } else {
        setCutPicture(true);
        blinkPhase_ = 1;
    }
}

// ---- commands --------------------------------------------------------------------------

void WndPlayer::actPlayExecute() { Play(); }
void WndPlayer::actPauseExecute() { Pause(); }

void WndPlayer::actBackExecute()
{
    if (!active())
        return;
    // A step back never goes before the range start. For example, at 15 s with the start at 10 s
    // it goes to 10 s rather than 5 s.
    SetPosition(std::max(currentPosition() - kStep, rangeStart_));
}

void WndPlayer::actFFExecute()
{
    if (!active())
        return;
    // A step forward likewise stops at the range end.
    SetPosition(std::min(currentPosition() + kStep, rangeEnd_));
}

void WndPlayer::actSetRangeStartExecute()
{
    if (!active())
        return;
    // Only this marker moves. The start may now lie after the end; the bar then vanishes until
    // actCutExecute swaps the two.
    rangeStart_ = currentPosition();
    imgLeftRange_->move(gaugeLeft() + PosToX(rangeStart_) - 3, imgLeftRange_->y());
    pboxGauge_->update();
    ShowRangeTime();
}

void WndPlayer::actSetRangeEndExecute()
{
    if (!active())
        return;
    rangeEnd_ = currentPosition();
    imgRightRange_->move(gaugeLeft() + PosToX(rangeEnd_) - 3, imgRightRange_->y());
    pboxGauge_->update();
    ShowRangeTime();
}

void WndPlayer::actCutExecute()
{
    // The signal is looked up once. With no receiver connected, or no file open, the cut does
    // nothing.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&WndPlayer::cutRequested);
    if (!isSignalConnected(signal) || !active())
        return;
    // Pausing keeps the exact-seek frame on screen rather than letting playback move past it.
    Pause();
    // A start set behind the end and that end make the range the other way
    // round: the cut runs from the earlier to the later.
    if (rangeStart_ > rangeEnd_)
        std::swap(rangeStart_, rangeEnd_);
    LayoutMarkers();
    ShowRangeTime();
    // The first frame of the range, so that the owner's grab shows what the
    // cut starts with.
    core_->seek(rangeStart_, av::SeekMode::Exact);
    // Waits at most kCutWaitMs for that frame before the signal goes out.
    core_->waitForFrame(kCutWaitMs);
    emit cutRequested(this);
}

void WndPlayer::btnInitClick()
{
    // -1 for both ends makes ReadDuration choose the whole file, 0 to the duration, and playback
    // starts over from 0.
    rangeStart_ = rangeEnd_ = -1;
    ReadDuration();
    LayoutMarkers();
    ShowRangeTime();
    SetPosition(rangeStart_);
}

void WndPlayer::ImageButton6Click()
{
    if (!active()) {
        showInfo(this, QString::fromUtf8(kNoFileMessage));
        return;
    }
    Pause();
    // The duration is read fresh from the playback and passed as the dialog's bounds, 0 to d.
    const int64_t d = std::max<int64_t>(0, core_->duration());
    DlgTimeRange dlg(this);
    dlg.SetRange(rangeStart_, rangeEnd_, 0, d);
    dlg.lblInfo1()->setText(QStringLiteral("잘라낼 구간값(시간)을 입력 하십시오."));
    dlg.lblInfo2()->hide();
    // Only a dialog result of 1 takes the entered range. ReadDuration then holds it inside the
    // file, before the markers and the position follow.
    if (execModal(dlg) == 1) {
        rangeStart_ = dlg.rangeStart();
        rangeEnd_ = dlg.rangeEnd();
        ReadDuration();
        LayoutMarkers();
        ShowRangeTime();
        SetPosition(rangeStart_);
    }
}

// ---- marker dragging --------------------------------------------------------------------

bool WndPlayer::eventFilter(QObject* watched, QEvent* event)
{
    auto* m = qobject_cast<QLabel*>(watched);
    // Every press, move and release on the three markers is consumed. Only a left press starts a
    // drag, and a nonzero dragTag_ marks a drag in progress.
    if (m && (m == imgProgress_ || m == imgLeftRange_ || m == imgRightRange_)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                markerDown(m);
            return true;
        }
        case QEvent::MouseMove:
            if (dragTag_ != 0)
                markerMove(m, m->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
            return true;
        case QEvent::MouseButtonRelease:
            if (dragTag_ != 0)
                markerUp(m);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WndPlayer::markerDown(QLabel* marker)
{
    // The playing state is saved so that markerUp can resume playback after the drag.
    wasPlaying_ = playing_;
    dragTag_ = marker->property("tag").toInt();
    Pause();
}

void WndPlayer::markerMove(QLabel* marker, const QPoint& playerPos)
{
    // The hot spot stays on the gauge. The progress and end markers cannot pass the start's hot
    // spot, and the progress and start markers cannot pass the end's, so start ≤ progress ≤ end
    // holds on screen.
    int x = std::clamp(playerPos.x(), gaugeLeft(), gaugeLeft() + gaugeWidth());
    if (marker != imgLeftRange_)
        x = std::max(x, imgLeftRange_->x() + 3);
    if (marker != imgRightRange_)
        x = std::min(x, imgRightRange_->x() + 3);
    // Centres the marker on x; for the 7-px markers, 7 / 2 = 3 matches the hot spot.
    marker->move(x - marker->width() / 2, marker->y());
    // The progress position is read after the move, so a start or end dragged past it can push it
    // along.
    const int64_t p = XToPos(imgProgress_->x() + 3);
    if (marker == imgLeftRange_) {
        pboxGauge_->update();
        rangeStart_ = XToPos(marker->x() + 3);
        // For example, with progress at 12 s and the start dragged to 15 s, the progress marker
        // jumps under the start and the playback seeks to 15 s.
        if (p < rangeStart_) {
            imgProgress_->move(imgLeftRange_->x(), imgProgress_->y());
            SetPosition(rangeStart_);
        }
    } else if (marker == imgRightRange_) {
        pboxGauge_->update();
        rangeEnd_ = XToPos(marker->x() + 3);
        if (p > rangeEnd_) {
            imgProgress_->move(imgRightRange_->x(), imgProgress_->y());
            SetPosition(rangeEnd_);
        }
    }
    ShowRangeTime();
}

void WndPlayer::markerUp(QLabel* marker)
{
    dragTag_ = 0;
    // Only the progress marker seeks on release; the range markers already seek while they push
    // progress along.
    if (marker == imgProgress_)
        SetPosition(XToPos(imgProgress_->x() + 3));
    // Playback resumes only if it was playing when the drag began.
    if (wasPlaying_)
        Play();
}

}  // namespace zib
