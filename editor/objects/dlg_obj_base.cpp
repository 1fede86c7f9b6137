/*
 * Runs the shared preview of the object dialogs. It keeps the basket's video cuts, opens the
 * current cut's clip in playback_, and composes each frame the playback shows into the view's
 * bitmap before handing it to DrawPreview for the subclass's objects. Media times map to gauge
 * pixels through TimeToX and XToTime: clipStart_ and clipEnd_ bound the gauge, and rangeStart_ and
 * rangeEnd_ place the two span markers. Marker mouse events reach the drag handlers through
 * eventFilter, and only a release writes a dragged span end into the current object. Frames are
 * composed only after SetVideoSize has given the view a non-empty bitmap.
 */
#include "editor/objects/dlg_obj_base.h"

#include "controls/image_button.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/ui/wnd_player_pictures.h"
#include "engine/cut_info.h"
#include "engine/objects/frame_obj.h"
#include "engine/writer/frame_compose.h"
#include "platform/widgets/image_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zib {

namespace {

// Marker size in pixels; every marker is placed at its pixel minus 3 (half of 7, rounded down), so
// its centre column stands on its time.
constexpr int kMarkerWidth = 7;
constexpr int kMarkerHeight = 8;
constexpr int kGaugeHeight = 7;
constexpr int kWaitMs = 3000;  // longest wait for the decoder after a seek
const QColor kBackColour(243, 243, 243);

// The tags given below (1 play position, 2 span start, 3 span end) are compared with dragTag_;
// TimerTimer treats tag 1 as a drag of the play marker.
QLabel* marker(QWidget* parent, const char* name, MarkerKind kind, int tag, const char* hint)
{
    return makeMarker(parent, name, kind, tag, longHint(hint));
}

}  // namespace

DlgObjBase::DlgObjBase(QWidget* parent, std::unique_ptr<av::Playback> playback)
    : FrmBase(parent), playback_(playback ? std::move(playback) : av::makePlayback())
{
    setObjectName("DlgObjBase");
    setModal(true);
    btnMinimize()->hide();
    btnMaximize()->hide();
    setBodySize(478, 430);
    QWidget* b = body();
    fillBackground(b, kBackColour);
    // buildControls must run before arrangePreview, which moves the widgets it creates and calls
    // PlaceMarkers.
    buildControls();
    arrangePreview(QRect(14, 40, 450, 300));

    // The timer runs only while playing: PlayPreview starts it, and PausePreview and CloseClip
    // stop it. It keeps the play marker on the playback position.
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &DlgObjBase::TimerTimer);
    // Every frame the playback shows is composed in frameShown; SeekAndGrab relies on this to get
    // the frame after a seek drawn.
    connect(playback_.get(), &av::Playback::frameShown, this, &DlgObjBase::frameShown);
}

DlgObjBase::~DlgObjBase()
{
    // FormDestroy: the clip closes (its decoder stops); the cuts belong to
    // the basket.
    timer_.stop();
    // The timer stops before the clip closes, so TimerTimer never polls a closed playback. cuts_
    // holds borrowed pointers, and clearing it deletes no cut.
    playback_->close();
    cuts_.clear();
}

void DlgObjBase::buildControls()
{
    QWidget* b = body();
    ImgView_ = new ImageView(b);
    ImgView_->setObjectName("ImgView");
    ImgView_->setAutoSelect(false);
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QPalette p = ImgView_->viewport()->palette();
        p.setColor(QPalette::Window, QColor(winColorRgb(0x4C4C4C)));
        ImgView_->viewport()->setPalette(p);
        ImgView_->viewport()->setAutoFillBackground(true);
    }
    // The gauge paints through paintGauge, which fills the span between the start and end markers.
    pboxGauge_ = new PaintBox(b, "pboxGauge", [this](QPainter& p, const QRect& r) { paintGauge(p, r); });
    imgLeftRange_ = marker(b, "imgLeftRange", MarkerKind::RangeStart, 2,
                           "|자르기 시작영역 지정 버튼입니다. 마우스로 이 버튼을 움직여 잘라낼 동영상의 시작점을 "
                           "선택하십시오.");
    imgProgress_ = marker(b, "imgProgress", MarkerKind::Progress, 1,
                          "|현재 재생위치를 표시합니다.  마우스를 움직여 재생위치를을 변경할 수 있습니다.");
    imgRightRange_ = marker(b, "imgRightRange", MarkerKind::RangeEnd, 3,
                            "|자르기 끝영역 지정 버튼입니다. 마우스로 이 버튼을 움직여 잘라낼 동영상의 끝점을 "
                            "선택하십시오.");
    // The three markers' mouse events go through eventFilter to the drag handlers.
    for (QLabel* m : {imgLeftRange_, imgProgress_, imgRightRange_})
        m->installEventFilter(this);

    btnPlay_ = makePlayerButton(b, "btnPlay", PlayerGlyph::Play, QStringLiteral("재생"));
    btnStop_ = makePlayerButton(b, "btnStop", PlayerGlyph::Pause, QStringLiteral("멈춤"));
    btnPrev_ = makePlayerButton(b, "btnPrev", PlayerGlyph::Previous, QStringLiteral("이전 동영상"), 24, 20);
    btnNext_ = makePlayerButton(b, "btnNext", PlayerGlyph::Next, QStringLiteral("다음 동영상"), 24, 20);
    btnZoomOut_ = makePlayerButton(b, "btnZoomOut", PlayerGlyph::ZoomOut, QStringLiteral("확대"));
    btnZoomIn_ = makePlayerButton(b, "btnZoomIn", PlayerGlyph::ZoomIn, QStringLiteral("축소"));
    btnActual_ = makePlayerButton(b, "btnActual", PlayerGlyph::Actual, QStringLiteral("실제크기"));
    btnFit_ = makePlayerButton(b, "btnFit", PlayerGlyph::Fit, QStringLiteral("화면맞춤"));
    btnCutHand_ = makePlayerButton(b, "btnCutHand", PlayerGlyph::RangeEntry, QStringLiteral("구간입력"));
    btnInit_ = makePlayerButton(b, "btnInit", PlayerGlyph::Reset, QStringLiteral("초기화"));
    lblClipSelect_ = makeLabel(b, "lblClipSelect", QStringLiteral("동영상 선택"), QRect(0, 0, 80, 20));
    lblresTitle_ = makeLabel(b, "lblresTitle", QStringLiteral("작업 해상도 :"), QRect(0, 0, 80, 20));
    lblRes_ = makeLabel(b, "lblRes", QStringLiteral("1024 x 768"), QRect(0, 0, 80, 20));
    lblresTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(btnPrev_, &ImageButton::clicked, this, &DlgObjBase::btnPrevClick);
    connect(btnNext_, &ImageButton::clicked, this, &DlgObjBase::btnNextClick);
    connect(btnPlay_, &ImageButton::clicked, this, &DlgObjBase::btnPlayClick);
    connect(btnStop_, &ImageButton::clicked, this, &DlgObjBase::btnStopClick);
    connect(btnZoomOut_, &ImageButton::clicked, this, &DlgObjBase::btnZoomOutClick);
    connect(btnZoomIn_, &ImageButton::clicked, this, &DlgObjBase::btnZoomInClick);
    connect(btnActual_, &ImageButton::clicked, this, &DlgObjBase::btnActualClick);
    connect(btnFit_, &ImageButton::clicked, this, &DlgObjBase::btnFitClick);
    connect(btnCutHand_, &ImageButton::clicked, this, &DlgObjBase::btnCutHandClick);
    connect(btnInit_, &ImageButton::clicked, this, &DlgObjBase::btnInitClick);
}

void DlgObjBase::arrangePreview(const QRect& view)
{
    ImgView_->setGeometry(view);
    // Above the preview: the cut stepper at the left, the frame size at the right.
    const int top = view.top() - 26;
    // The row above the view sits 26 pixels up: a 20-pixel row and a 6-pixel gap.
    lblClipSelect_->setGeometry(view.left(), top, 76, 20);
    btnPrev_->move(view.left() + 78, top);
    btnNext_->move(btnPrev_->x() + btnPrev_->width() + 2, top);
    lblRes_->setGeometry(view.right() - 80, top, 80, 20);
    lblresTitle_->setGeometry(lblRes_->x() - 84, top, 80, 20);
    // Under it the gauge (11 pixels in from each side) with its markers.
    pboxGauge_->setGeometry(view.left() + 11, view.bottom() + 1 + 16, std::max(1, view.width() - 22), kGaugeHeight);
    // And a row of buttons under the gauge.
    const int row = pboxGauge_->y() + kGaugeHeight + kMarkerHeight + 8;
    int x = view.left();
    for (ImageButton* btn : {btnPlay_, btnStop_}) {
        btn->move(x, row);
        x += btn->width() + 3;
    }
    // A 10-pixel gap separates play and pause from the span buttons.
    x += 10;
    for (ImageButton* btn : {btnCutHand_, btnInit_}) {
        btn->move(x, row);
        x += btn->width() + 3;
    }
    // The right group is laid out right to left from the view's right edge, so btnFit ends flush
    // with the preview and btnZoomOut comes leftmost.
    x = view.right() + 1;
    for (ImageButton* btn : {btnFit_, btnActual_, btnZoomIn_, btnZoomOut_}) {
        x -= btn->width();
        btn->move(x, row);
        x -= 3;
    }
    // Markers are placed relative to the gauge, so this runs after the gauge has moved.
    PlaceMarkers();
}

// The markers and the gauge are both children of the body, so gaugeLeft() + TimeToX(t) is a
// marker's x.
int DlgObjBase::gaugeLeft() const { return pboxGauge_->x(); }
int DlgObjBase::gaugeWidth() const { return pboxGauge_->width(); }

// ---- set-up ----------------------------------------------------------------------

void DlgObjBase::SetVideoSize(int width, int height)
{
    // The label shows the size asked for even when it is rejected below.
    lblRes_->setText(QStringLiteral("%1 x %2").arg(width).arg(height));
    // A zero, negative or disallowed size leaves the view with an empty bitmap; composeFrame then
    // returns without drawing.
    if (width <= 0 || height <= 0 || !Bitmap32::sizeAllowed(width, height)) {
        fitScale_ = 1.0;
        videoWidth_ = videoHeight_ = 0;
        ImgView_->setBitmap(Bitmap32());
        return;
    }
    videoWidth_ = width;
    videoHeight_ = height;
    // The fit scale is the smaller of the two ratios, so the whole frame fits. For 1024 x 768 in a
    // 450 x 300 view it is min(0.439, 0.391) = 0.391. A frame that already fits is shown at 1:1.
    fitScale_ = std::min(double(ImgView_->width()) / width, double(ImgView_->height()) / height);
    ImgView_->setScale(width > ImgView_->width() || height > ImgView_->height() ? fitScale_ : 1.0);
    ImgView_->setBitmap(Bitmap32(width, height, 0));
}

void DlgObjBase::SetCuts(const std::vector<CutInfo*>& basket)
{
    // Null entries and cuts of other kinds are dropped and the order is kept. With no video cut
    // the index is -1, and the first show's SelectCut(0) then does nothing.
    cuts_.clear();
    for (CutInfo* c : basket)
        if (c && c->kind == CutKind::Video)
            cuts_.push_back(c);
    cutIndex_ = cuts_.empty() ? -1 : 0;
}

void DlgObjBase::showEvent(QShowEvent* e)
{
    FrmBase::showEvent(e);
    FormShow();
}

void DlgObjBase::FormShow()
{
    // Show events come on every show, but only the first opens cut 0, so showing the dialog again
    // keeps the current cut.
    if (!firstShow_)
        return;
    firstShow_ = false;
    SelectCut(0);
}

// ---- cuts and clips -----------------------------------------------------------------

void DlgObjBase::SelectCut(int index)
{
    // An index outside the list changes nothing, not even the preview.
    if (index < 0 || index >= int(cuts_.size()))
        return;
    cutIndex_ = index;
    // The preview is cleared first, so a cut whose clip fails to open shows a blank frame rather
    // than the last cut's.
    ImgView_->bitmap().clear(0);
    ImgView_->bitmapChanged();
    OpenCut(cuts_[size_t(index)]);
}

void DlgObjBase::OpenCut(CutInfo* cut)
{
    // curCut_ is set before the clip opens, so even a cut whose clip fails to open stays current.
    curCut_ = cut;
    // The object of another cut is no longer the current one.
    curObject_ = nullptr;
    // CloseClip writes -1 to the clip bounds, but its ResetRange runs with the playback closed and
    // turns them into 0..0.
    CloseClip();
    if (!cut)
        return;
    if (!playback_->open(cut->sourceFile)) {
        // A clip that cannot be played: no picture, a 0..0 gauge; the
        // subclass still lists the cut's objects.
        CloseClip();
        return;
    }
    // The cut's times may be -1; ResetRange reads a start of -1 as 0 and an end of -1 as the
    // file's duration, so it must follow open.
    clipStart_ = cut->start;
    clipEnd_ = cut->end;
    ResetRange();
    playing_ = false;
    PlaceMarkers();
    // Pausing first, with playing_ already false, keeps frameShown from taking the seek's frame
    // for the end of a loop.
    PausePreview();
    SeekAndGrab(clipStart_);
}

void DlgObjBase::CloseClip()
{
    timer_.stop();
    clipStart_ = clipEnd_ = -1;
    playing_ = false;
    playback_->close();
    ResetRange();
    PlaceMarkers();
}

void DlgObjBase::ResetRange()
{
    rangeStart_ = rangeEnd_ = 0;
    if (!clipOpen()) {
        clipStart_ = clipEnd_ = 0;
        return;
    }
    // A negative duration counts as 0.
    const int64_t d = std::max<int64_t>(0, playback_->duration());
    if (clipStart_ == -1)
        clipStart_ = 0;
    // Example: a cut of 0..9,000 ticks on a file of 6,000 ticks becomes 0..6,000, and a start of
    // 7,000 would then be clamped to 6,000, leaving a clip of no length.
    if (clipEnd_ == -1 || clipEnd_ > d)
        clipEnd_ = d;
    // A cut of a file that has changed since keeps its span inside the file.
    clipEnd_ = std::max<int64_t>(clipEnd_, 0);
    clipStart_ = std::clamp<int64_t>(clipStart_, 0, clipEnd_);
    // After a reset the span markers cover the whole clip.
    rangeStart_ = clipStart_;
    rangeEnd_ = clipEnd_;
}

void DlgObjBase::addInfoLines(const QString& first, const QRect& firstPlace, const QString& second,
                              const QRect& secondPlace)
{
    QFont small = font();
    // The help lines use 85 % of the dialog's font size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    QLabel* info1 = makeLabel(body(), "lblInfo1", first, firstPlace);
    QLabel* info2 = makeLabel(body(), "lblInfo2", second, secondPlace);
    for (QLabel* l : {info1, info2}) {
        l->setFont(small);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(90, 90, 90));
        l->setPalette(p);
    }
}

ImageButton* DlgObjBase::addOkButton()
{
    ImageButton* ok = makePushButton(body(), "btnOk", QStringLiteral("확인"));
    // The button keeps a 12-pixel margin from the body's bottom right corner.
    ok->move(body()->width() - 12 - ok->width(), body()->height() - 12 - ok->height());
    return ok;
}

// ---- gauge --------------------------------------------------------------------------------

int DlgObjBase::TimeToX(int64_t t) const
{
    // A clip of no length maps every time to pixel 0, which also keeps the division below from
    // dividing by zero.
    if (clipEnd_ == clipStart_)
        return 0;
    // Example: clip 0..6,000 and a gauge 428 wide give t = 3,000 at pixel 214. Times before the
    // clip give negative pixels; the clamp keeps the truncated value inside int.
    const double x = double(t - clipStart_) * (double(gaugeWidth()) / double(clipEnd_ - clipStart_));
    return int(std::trunc(std::clamp(x, -1e9, 1e9)));
}

// x is in body coordinates, so the gauge's left is taken off first. With gaugeLeft 25, x = 239
// gives 214 * 6,000 / 428 = 3,000. Truncation means a round trip through TimeToX can lose up to a
// pixel's worth of time.
int64_t DlgObjBase::XToTime(int x) const
{
    // A clip of no length has one time only: its start.
    if (clipEnd_ == clipStart_ || gaugeWidth() <= 0)
        return clipStart_;
    return int64_t(std::trunc(double(clipStart_) + double(x - gaugeLeft()) *
                                                       (double(clipEnd_ - clipStart_) / double(gaugeWidth()))));
}

void DlgObjBase::PlaceMarkers()
{
    const int top = pboxGauge_->y();
    // Span markers hang above the gauge and the play marker below it, each shifted 3 pixels to
    // centre it on its time.
    imgLeftRange_->setGeometry(gaugeLeft() + TimeToX(rangeStart_) - 3, top - kMarkerHeight, kMarkerWidth, kMarkerHeight);
    imgRightRange_->setGeometry(gaugeLeft() + TimeToX(rangeEnd_) - 3, top - kMarkerHeight, kMarkerWidth, kMarkerHeight);
    // The play marker goes to the start marker's place, not to the playback position;
    // MovePlayMarker moves it later.
    imgProgress_->setGeometry(imgLeftRange_->x(), top + kGaugeHeight, kMarkerWidth, kMarkerHeight);
    for (QLabel* m : {imgLeftRange_, imgProgress_, imgRightRange_}) {
        // All three become visible again, including span markers that SelectObject(nullptr) had
        // hidden.
        m->setVisible(true);
        m->raise();
        m->update();
    }
    pboxGauge_->update();
}

// Only x changes; the play marker keeps its row under the gauge.
void DlgObjBase::MovePlayMarker(int64_t t) { imgProgress_->move(gaugeLeft() + TimeToX(t) - 3, imgProgress_->y()); }

void DlgObjBase::paintGauge(QPainter& p, const QRect& r)
{
    paintGaugeFrame(p, r);
    // With the start marker hidden, only the gauge frame is painted.
    if (!imgLeftRange_->isVisibleTo(body()))
        return;
    // A marker's x + 3 is its centre. Each end, taken into gauge coordinates, moves one pixel
    // inward so the fill sits between the markers. Markers two pixels or less apart leave right <
    // left and fill nothing.
    const int left = imgLeftRange_->x() + 3 - gaugeLeft() + 1;
    const int right = imgRightRange_->x() + 3 - gaugeLeft() - 1;
    if (right < left)
        return;
    const QRect s(left, r.top() + 1, right - left + 1, r.height() - 2);
    p.fillRect(s, QColor(winColorRgb(0x149DFF)));
    p.setPen(QColor(winColorRgb(0x003AA3)));
    // The dark line runs through the vertical middle of the gauge's interior.
    const int mid = r.top() + (r.bottom() + 1 - r.top()) / 2;
    p.drawLine(left, mid, right, mid);
}

// ---- the current object ----------------------------------------------------------------

void DlgObjBase::SelectObject(FrameObj* obj)
{
    curObject_ = obj;
    // A null object hides the span markers but leaves rangeStart_ and rangeEnd_ as they were.
    imgLeftRange_->setVisible(obj != nullptr);
    imgRightRange_->setVisible(obj != nullptr);
    if (obj) {
        // The span shown is held to the clip: an object from elsewhere in
        // the file never puts a marker off the gauge.
        rangeStart_ = std::clamp<int64_t>(obj->start, clipStart_, clipEnd_);
        // The end is held to at least the start, so the markers never cross.
        rangeEnd_ = std::clamp<int64_t>(obj->endTime(), rangeStart_, clipEnd_);
        PlaceMarkers();
    }
    pboxGauge_->update();
}

// ---- composition -------------------------------------------------------------------------

void DlgObjBase::frameShown(qint64 time)
{
    // Frames past the cut's end are not composed while playing. The pause and seek are queued to
    // run after this delivery returns. loopPending_ lets only one loop be queued when several late
    // frames arrive. playing_ is checked again because the user may have paused in the meantime.
    if (playing_ && time > clipEnd_) {
        // Past the cut's end: back to its start, paused (after this frame's
        // delivery has finished).
        if (!loopPending_) {
            loopPending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    loopPending_ = false;
                    if (!playing_)
                        return;
                    PausePreview();
                    SeekAndGrab(clipStart_);
                    MovePlayMarker(clipStart_);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    composeFrame(time, true);
}

const Bitmap32& DlgObjBase::previewBitmap() const { return ImgView_->bitmap(); }

void DlgObjBase::ComposeFrame(const Bitmap32& source, const CutInfo* cut, Bitmap32& scratch, Bitmap32& out)
{
    // The production's own steps: turned as the cut says, fitted into the
    // output frame (cleared where the picture does not reach).
    if (cut && CutTurnsFrames(*cut)) {
        // The source is const and comes from the playback, so it is turned in the reused scratch
        // bitmap (turned_) instead.
        scratch = source;
        OrientCutPicture(scratch, *cut);
        FitPicture(scratch, out);
    } else {
        FitPicture(source, out);
    }
}

void DlgObjBase::composeFrame(int64_t time, bool drawObjects)
{
    const Bitmap32& shown = playback_->frame();
    Bitmap32& out = ImgView_->bitmap();
    // With no decoded frame yet, or no output size, nothing is drawn and composedFrames_ stays as
    // it is.
    if (shown.empty() || out.empty())
        return;
    ComposeFrame(shown, curCut_, turned_, out);
    if (drawObjects)
        DrawPreview(time, out);
    // Counted for every composed frame, whether or not objects were drawn.
    ++composedFrames_;
    ImgView_->bitmapChanged();
}

// The base ignores time and writes a fixed blue test line near the top left corner; subclasses
// override it.
void DlgObjBase::DrawPreview(int64_t, Bitmap32& bitmap)
{
    QImage img = bitmap.view();
    QPainter p(&img);
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(12);
    p.setFont(f);
    p.setPen(QColor(winColorRgb(0x0000FF)));
    p.drawText(QPoint(5, 5 + QFontMetrics(f).ascent()), QStringLiteral("영상 미리보기 합성 테스트..."));
}

void DlgObjBase::RenderPreview(bool drawObjects)
{
    if (!clipOpen())
        return;
    // Before any frame has been shown the time is kNoTime, and nothing is composed.
    const int64_t t = playback_->frameTime();
    if (t == av::kNoTime)
        return;
    composeFrame(t, drawObjects);
}

void DlgObjBase::SeekAndGrab(int64_t t)
{
    if (!clipOpen())
        return;
    playback_->seek(t, av::SeekMode::Exact);
    // The frame arrives through frameShown, composed there; the wait is
    // bounded, so a decoder that never delivers cannot hold the dialog.
    playback_->waitForFrame(kWaitMs);
}

void DlgObjBase::PlayPreview()
{
    if (!clipOpen())
        return;
    // Playing from the clip's end or beyond first goes back to its start.
    if (playback_->position() >= clipEnd_)
        SeekAndGrab(clipStart_);
    playback_->play();
    playing_ = true;
    timer_.start();
}

void DlgObjBase::PausePreview()
{
    if (!clipOpen())
        return;
    playback_->pause();
    playing_ = false;
    timer_.stop();
}

void DlgObjBase::TimerTimer()
{
    // dragTag_ 1 is the play marker's tag, so the timer leaves that marker to the user's drag.
    if (!clipOpen() || dragTag_ == 1)
        return;
    const int64_t p = playback_->position();
    int64_t t = p;
    // At or past the clip's end the preview pauses and jumps back to the start. The seek happens
    // only when the time has changed, and the marker follows either way.
    if (p >= clipEnd_) {
        t = clipStart_;
        PausePreview();
    }
    if (t != p)
        SeekAndGrab(t);
    MovePlayMarker(t);
}

// ---- buttons -------------------------------------------------------------------------------

void DlgObjBase::btnPrevClick()
{
    if (cuts_.empty())
        return;
    // At the first cut this reopens the same cut, which rewinds it to its start; the same holds
    // for btnNext at the last cut.
    SelectCut(std::max(cutIndex_ - 1, 0));
}

void DlgObjBase::btnNextClick()
{
    if (cuts_.empty())
        return;
    SelectCut(std::min(cutIndex_ + 1, int(cuts_.size()) - 1));
}

void DlgObjBase::btnPlayClick() { PlayPreview(); }
void DlgObjBase::btnStopClick() { PausePreview(); }

void DlgObjBase::btnZoomInClick()
{
    // Zooming turns on the scroll bars, and btnFit turns them off again because the fitted frame
    // needs none.
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->zoomIn();
}

void DlgObjBase::btnZoomOutClick()
{
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->zoomOut();
}

void DlgObjBase::btnActualClick()
{
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ImgView_->setScale(1.0);
}

void DlgObjBase::btnFitClick()
{
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setScale(fitScale_);
}

// By default the span dialog is shown with the texts it has.
void DlgObjBase::prepareTimeRange(DlgTimeRange&) {}

void DlgObjBase::btnCutHandClick()
{
    DlgTimeRange dlg(this);
    // The dialog gets the span as shown (held to the clip) and the clip's bounds.
    dlg.SetRange(rangeStart_, rangeEnd_, clipStart_, clipEnd_);
    prepareTimeRange(dlg);
    if (execModal(dlg) == 1) {
        // Only what the user typed changes.  The fields showed the span held
        // to the clip; a time left as it was is the object's own (which may
        // lie outside the clip), not the one shown.
        const bool startTyped = dlg.rangeStart() != rangeStart_;
        const bool endTyped = dlg.rangeEnd() != rangeEnd_;
        rangeStart_ = dlg.rangeStart();
        rangeEnd_ = dlg.rangeEnd();
        if (curObject_ && (startTyped || endTyped)) {
            int64_t start = startTyped ? rangeStart_ : curObject_->start;
            int64_t end = endTyped ? rangeEnd_ : curObject_->endTime();
            // Example: for an object at 100..500, a typed start of 600 with the end left alone
            // gives 600..500, so the span as the dialog returned it is used instead.
            if (end <= start) {
                // The object's other time lies on the wrong side of the one
                // typed: the span as the dialog checked it.
                start = rangeStart_;
                end = rangeEnd_;
            }
            curObject_->start = start;
            curObject_->duration = subTimeSaturated(end, start);
        }
        if (curObject_) {
            // Afterwards the markers show the object's span held to the clip.
            rangeStart_ = std::clamp<int64_t>(curObject_->start, clipStart_, clipEnd_);
            rangeEnd_ = std::clamp<int64_t>(curObject_->endTime(), rangeStart_, clipEnd_);
        }
        PlaceMarkers();
        // The span markers stay as the current object has them.
        imgLeftRange_->setVisible(curObject_ != nullptr || imgLeftRange_->isVisibleTo(body()));
    }
}

void DlgObjBase::btnInitClick()
{
    // Only the markers return to the whole clip; the object's times stay as they are, and a later
    // drag is still stopped at the object's other end.
    rangeStart_ = clipStart_;
    rangeEnd_ = clipEnd_;
    ResetRange();
    PlaceMarkers();
}

// ---- marker drags ------------------------------------------------------------------------

bool DlgObjBase::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other watched object go to the base class.
    auto* m = qobject_cast<QLabel*>(watched);
    if (m && (m == imgProgress_ || m == imgLeftRange_ || m == imgRightRange_)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Only a left press starts a drag, but every press, move and release on a marker is
            // consumed here.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                imgRangeMouseDown(m);
            return true;
        case QEvent::MouseMove:
            // A move or release without a press first is ignored.
            if (dragTag_ != 0)
                imgRangeMouseMove(m, m->mapTo(body(), static_cast<QMouseEvent*>(event)->position().toPoint()));
            return true;
        case QEvent::MouseButtonRelease:
            if (dragTag_ != 0)
                imgRangeMouseUp(m);
            return true;
        default:
            break;
        }
    }
    return FrmBase::eventFilter(watched, event);
}

void DlgObjBase::imgRangeMouseDown(QLabel* marker)
{
    dragTag_ = marker->property("tag").toInt();
    spanDragged_ = false;
    pressLeft_ = marker->x();
    // For the play marker pressTime_ holds rangeEnd_; the move handler does not use it for that
    // marker.
    pressTime_ = marker == imgLeftRange_ ? rangeStart_ : rangeEnd_;
    // Pausing keeps the timer and new frames from moving markers during the drag.
    PausePreview();
}

void DlgObjBase::imgRangeMouseMove(QLabel* marker, const QPoint& pos)
{
    // A span end stops at the other end: at the other marker, and at the
    // current object's other end where the markers show more than the
    // object (after a span reset).  In time it stays a frame away from it,
    // so that no drag leaves an object without length.
    int x = std::clamp(pos.x(), gaugeLeft(), gaugeLeft() + gaugeWidth());
    const auto onGauge = [this](int64_t t) {
        return std::clamp(gaugeLeft() + TimeToX(t), gaugeLeft(), gaugeLeft() + gaugeWidth());
    };
    int64_t held = 0;
    if (marker == imgRightRange_) {
        x = std::max(x, imgLeftRange_->x() + 3);
        const int64_t other = curObject_ ? curObject_->start : rangeStart_;
        if (curObject_)
            x = std::max(x, onGauge(other));
        // The time is at least one shortest span after the other end, so a release never leaves an
        // object without length.
        held = std::max(XToTime(x), addTimeSaturated(other, kShortestSpan));
    } else if (marker == imgLeftRange_) {
        x = std::min(x, imgRightRange_->x() + 3);
        const int64_t other = curObject_ ? curObject_->endTime() : rangeEnd_;
        if (curObject_)
            x = std::min(x, onGauge(other));
        held = std::min(XToTime(x), subTimeSaturated(other, kShortestSpan));
    }
    // The marker is centred on x. The play marker also moves here, but its seek waits for the
    // release.
    marker->move(x - marker->width() / 2, marker->y());
    // The play position is read from the play marker's centre.
    const int64_t p = XToTime(imgProgress_->x() + 3);
    // A span end changes only while its marker stands elsewhere than at
    // the press: a press (and any jitter within the pixel) keeps its time.
    const bool moved = marker->x() != pressLeft_;
    if (marker == imgLeftRange_) {
        spanDragged_ = moved;
        pboxGauge_->update();
        rangeStart_ = moved ? held : pressTime_;
        // A play marker standing before the clip joins the start marker, and the preview seeks to
        // the clip's start; the end branch does the same at the clip's end.
        if (p < clipStart_) {
            imgProgress_->move(imgLeftRange_->x(), imgProgress_->y());
            SeekAndGrab(clipStart_);
        }
    } else if (marker == imgRightRange_) {
        spanDragged_ = moved;
        pboxGauge_->update();
        rangeEnd_ = moved ? held : pressTime_;
        if (p > clipEnd_) {
            imgProgress_->move(imgRightRange_->x(), imgProgress_->y());
            SeekAndGrab(clipEnd_);
        }
    }
}

void DlgObjBase::imgRangeMouseUp(QLabel* marker)
{
    dragTag_ = 0;
    // Releasing the play marker seeks to the time under its centre.
    if (marker == imgProgress_)
        SeekAndGrab(XToTime(imgProgress_->x() + 3));
    // Only the end that was dragged changes; the other stays as the object
    // has it (the markers show the span held to the clip, and an object
    // reaching beyond the clip keeps its times until the user moves them).
    if (!curObject_ || !std::exchange(spanDragged_, false))
        return;
    if (marker == imgLeftRange_) {
        // Moving the start keeps the object's end: the duration is recomputed from the old end.
        const int64_t end = curObject_->endTime();
        curObject_->start = rangeStart_;
        curObject_->duration = subTimeSaturated(end, rangeStart_);
    } else if (marker == imgRightRange_) {
        // Moving the end changes only the duration.
        curObject_->duration = subTimeSaturated(rangeEnd_, curObject_->start);
    }
    // The markers show what the object now has (after a span reset the
    // other marker stood elsewhere).
    showObjectSpan();
}

void DlgObjBase::showObjectSpan()
{
    if (!curObject_)
        return;
    // Both span markers return to the object's own span, held to the clip as SelectObject does.
    rangeStart_ = std::clamp<int64_t>(curObject_->start, clipStart_, clipEnd_);
    rangeEnd_ = std::clamp<int64_t>(curObject_->endTime(), rangeStart_, clipEnd_);
    const int top = pboxGauge_->y() - kMarkerHeight;
    imgLeftRange_->move(gaugeLeft() + TimeToX(rangeStart_) - 3, top);
    imgRightRange_->move(gaugeLeft() + TimeToX(rangeEnd_) - 3, top);
    pboxGauge_->update();
}

}  // namespace zib
