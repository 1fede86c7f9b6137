/*
 * Lays out, paints and drives a scroll bar skinned entirely from pictures. Piece sizes come from
 * the picture strips: UpdateLayout places the arrows, UpdateThumb maps the position onto the track
 * between them, and updateEnables decides which arrows can still step. A press on an arrow steps
 * the position and a press on the thumb starts a drag, while the repeat timer keeps stepping as
 * long as an arrow is held. Every position change goes through SetPosition, which clamps the
 * value, moves the thumb and emits change(). paintEvent then picks each piece's frame from its
 * hover, press and enabled state.
 */
#include "updater/image_scroll_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace zib {

namespace {

// A rectangle from its edges (right and bottom excluded).
QRect edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }

// The frame k of a strip of frames of the given width and height.
QRect frame(int k, int w, int h) { return edges(k * w, 0, (k + 1) * w, h); }

// Forwards each QTimer timeout to onTick, if one is set; setRepeatTimer is what sets it.
class QtRepeatTimer : public RepeatTimer {
public:
    QtRepeatTimer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTick)
                onTick();
        });
    }
    void start(int ms) override { timer_.start(ms); }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

// Saturates a 64-bit result into int, so a position near INT_MAX plus incValue_ stops at INT_MAX
// instead of wrapping.
int clampToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

ImageScrollBar::ImageScrollBar(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button held, which the hover frames need.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    resize(100, 20);
    setRepeatTimer(std::make_unique<QtRepeatTimer>());
    // The pictures are still null here, so all piece sizes are 0 and the pieces stay empty until
    // pictures are set.
    updateEnables();
    UpdateLayout();
}

ImageScrollBar::~ImageScrollBar() = default;

void ImageScrollBar::setRepeatTimer(std::unique_ptr<RepeatTimer> timer)
{
    timer_ = std::move(timer);
    // Each tick steps whichever arrow is held; a replacement timer gets the same hookup.
    timer_->onTick = [this] { autoScrollTimer(); };
}

void ImageScrollBar::setKind(Kind k)
{
    if (k == kind_)
        return;
    kind_ = k;
    UpdateLayout();
    update();
}

void ImageScrollBar::setBGBevel(int v)
{
    if (v == bgBevel_)
        return;
    bgBevel_ = v;
    UpdateLayout();
    update();
}

void ImageScrollBar::setBtnSpace(int v)
{
    if (v == btnSpace_)
        return;
    btnSpace_ = v;
    UpdateLayout();
    update();
}

void ImageScrollBar::setMinValue(int v)
{
    if (v == minValue_)
        return;
    minValue_ = v;
    // Re-clamps the old position into the new range; change() fires only if clamping moved it.
    SetPosition(position_);
    // A new range moves the thumb and may change which arrows work, also
    // when the position itself stays.
    const bool moved = UpdateThumb();
    if (updateEnables() || moved)
        update();
}

void ImageScrollBar::setMaxValue(int v)
{
    if (v == maxValue_)
        return;
    maxValue_ = v;
    SetPosition(position_);
    const bool moved = UpdateThumb();
    if (updateEnables() || moved)
        update();
}

void ImageScrollBar::setTransParent(bool on)
{
    if (on == transParent_)
        return;
    transParent_ = on;
    update();
}

void ImageScrollBar::setTransParentColor(QRgb c)
{
    if (c == transParentColor_)
        return;
    transParentColor_ = c;
    update();
}

// Piece sizes are read from the picture sizes, so each new picture lays the bar out again.
void ImageScrollBar::setButtonLeftBmp(const QImage& img)
{
    left_ = img.convertToFormat(QImage::Format_ARGB32);
    UpdateLayout();
    update();
}

void ImageScrollBar::setButtonRightBmp(const QImage& img)
{
    right_ = img.convertToFormat(QImage::Format_ARGB32);
    UpdateLayout();
    update();
}

void ImageScrollBar::setButtonBarBmp(const QImage& img)
{
    bar_ = img.convertToFormat(QImage::Format_ARGB32);
    UpdateLayout();
    update();
}

void ImageScrollBar::setBackGroundBmp(const QImage& img)
{
    back_ = img.convertToFormat(QImage::Format_ARGB32);
    UpdateLayout();
    update();
}

void ImageScrollBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UpdateLayout();
    update();
}

void ImageScrollBar::UpdateLayout()
{
    // The arrow pictures are strips of five equal frames and the thumb picture is a strip of two;
    // a width that doesn't divide evenly is truncated, e.g. an 83-pixel strip gives 16-pixel
    // frames.
    lw_ = left_.width() / 5;
    lh_ = left_.height();
    rw_ = right_.width() / 5;
    rh_ = right_.height();
    bw_ = bar_.width() / 2;
    bh_ = bar_.height();
    const int s = btnSpace_, w = width(), h = height();
    // Both arrows sit btnSpace_ in from the edges, the first at the left or top and the second at
    // the right or bottom, and each spans the bar's cross size minus the spacing on both sides.
    if (kind_ == Horizontal) {
        first_ = edges(s, s, s + lw_, h - s);
        second_ = edges(w - s - rw_, s, w - s, h - s);
    } else {
        first_ = edges(s, s, w - s, s + lh_);
        second_ = edges(s, h - s - rh_, w - s, h - s);
    }
    UpdateThumb();
}

int ImageScrollBar::track() const
{
    const int s = btnSpace_;
    // The pixels the thumb's leading edge can travel: e.g. width 100, arrows 16 each, thumb 10 and
    // spacing 2 give 100-16-16-10-4 = 54.
    return kind_ == Horizontal ? width() - lw_ - rw_ - bw_ - 2 * s : height() - lh_ - rh_ - bh_ - 2 * s;
}

bool ImageScrollBar::UpdateThumb()
{
    const long long range = (long long)maxValue_ - minValue_;
    const int s = btnSpace_;
    int p;
    // An empty or inverted range parks the thumb at the first arrow's size from the edge.
    if (range <= 0) {
        p = kind_ == Horizontal ? lw_ : lh_;
    } else {
        const long long t = track();
        // Scales the offset into the track, then shifts past the spacing and the first arrow: with
        // a 54-pixel track, range 0..100 and position 50, p = 27 + 2 + 16 = 45. The 64-bit math
        // keeps t times the offset from overflowing.
        p = clampToInt(t * ((long long)position_ - minValue_) / range + s + (kind_ == Horizontal ? lw_ : lh_));
    }
    const QRect thumb = kind_ == Horizontal ? edges(p, s, p + bw_, height() - s) : edges(s, p, width() - s, p + bh_);
    if (thumb == thumb_)
        return false;
    thumb_ = thumb;
    return true;
}

bool ImageScrollBar::updateEnables()
{
    // An arrow is enabled only while there is room to step in its direction, so both arrows are
    // disabled when the range is empty.
    const bool first = minValue_ < position_;
    const bool second = position_ < maxValue_;
    const bool changed = first != firstEnabled_ || second != secondEnabled_;
    firstEnabled_ = first;
    secondEnabled_ = second;
    return changed;
}

void ImageScrollBar::SetPosition(int v)
{
    // When minValue_ exceeds maxValue_, the second clamp wins and the position becomes minValue_.
    v = std::min(v, maxValue_);
    v = std::max(v, minValue_);
    if (v == position_)
        return;
    position_ = v;
    const bool moved = UpdateThumb();
    if (updateEnables() || moved)
        update();
    // change() fires only after a real change, once the thumb and the repaint are settled.
    emit change();
}

// --- mouse ------------------------------------------------------------------

void ImageScrollBar::press(const QPoint& p)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // The first step happens at once; the timer then waits autoScrollWaitTime_ before repeating.
    if (!pressedFirst_ && first_.contains(p)) {
        pressedFirst_ = true;
        SetPosition(clampToInt(std::max<long long>(minValue_, (long long)position_ - incValue_)));
        timer_->start(int(autoScrollWaitTime_));
    } else if (!pressedSecond_ && second_.contains(p)) {
        pressedSecond_ = true;
        SetPosition(clampToInt(std::min<long long>(maxValue_, (long long)position_ + incValue_)));
        timer_->start(int(autoScrollWaitTime_));
    } else if (!dragging_ && thumb_.contains(p)) {
        dragging_ = true;
        // grab_ keeps the spot inside the thumb where the mouse took hold, so the thumb doesn't
        // jump to the pointer when the drag begins.
        grab_ = p - thumb_.topLeft();
    }
    update();
}

void ImageScrollBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        press(e->position().toPoint());
    QWidget::mousePressEvent(e);
}

void ImageScrollBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    // For a fast double click, Qt sends this event in place of the second press; treating it as a
    // press makes each click one step.
    if (e->button() == Qt::LeftButton)
        press(e->position().toPoint());
    QWidget::mouseDoubleClickEvent(e);
}

void ImageScrollBar::autoScrollTimer()
{
    // SetPosition clamps, so a held arrow stops at the end of the range and change() stops firing.
    if (pressedFirst_)
        SetPosition(clampToInt((long long)position_ - incValue_));
    else if (pressedSecond_)
        SetPosition(clampToInt((long long)position_ + incValue_));
    // After the first, longer wait, the following ticks come every autoScrollInterval_.
    timer_->setInterval(int(autoScrollInterval_));
}

void ImageScrollBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Releasing clears every press and drag state at once, whichever piece was pressed.
        pressedFirst_ = pressedSecond_ = false;
        timer_->stop();
        dragging_ = false;
        update();
    }
    QWidget::mouseReleaseEvent(e);
}

void ImageScrollBar::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const long long range = (long long)maxValue_ - minValue_;
    const int t = track();
    if (dragging_ && range > 0 && t > 0) {
        const int s = btnSpace_;
        // d is the wanted distance of the thumb's leading edge from the start of the track, with
        // the grab offset removed.
        int d = kind_ == Horizontal ? p.x() - s - lw_ - grab_.x() : p.y() - s - lh_ - grab_.y();
        d = std::clamp(d, 0, t);
        const QRect before = thumb_;
        const bool firstBefore = firstEnabled_, secondBefore = secondEnabled_;
        // Maps the pixel back to a value: d = 27 on a 54-pixel track over 0..100 gives 50.
        SetPosition(clampToInt(range * d / t + minValue_));
        // The thumb follows the mouse to the pixel.
        const int at = s + (kind_ == Horizontal ? lw_ : lh_) + d;
        // Replaces the rounded place UpdateThumb gave, so the thumb stays exactly under the
        // pointer.
        thumb_ = kind_ == Horizontal ? edges(at, s, at + bw_, height() - s) : edges(s, at, width() - s, at + bh_);
        // SetPosition may already have repainted; this catches a pixel move or an arrow change
        // that it did not.
        if (thumb_ != before || firstBefore != firstEnabled_ || secondBefore != secondEnabled_)
            update();
    } else {
        // Hover is tracked only while not dragging, and a repaint is requested only when some
        // piece's hover changed.
        const bool f = first_.contains(p), s = second_.contains(p), b = thumb_.contains(p);
        if (f != hoverFirst_ || s != hoverSecond_ || b != hoverThumb_) {
            hoverFirst_ = f;
            hoverSecond_ = s;
            hoverThumb_ = b;
            update();
        }
    }
    QWidget::mouseMoveEvent(e);
}

void ImageScrollBar::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    emit mouseEnter();
}

void ImageScrollBar::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // Clears hover so no piece keeps its hover frame once the pointer has gone.
    hoverFirst_ = hoverSecond_ = hoverThumb_ = false;
    update();
    emit mouseLeave();
}

// --- painting -----------------------------------------------------------------

int ImageScrollBar::firstArrowFrame() const
{
    // A disabled widget, or an arrow with no room left, shows frame 4 whatever the mouse does.
    if (!isEnabled() || !firstEnabled_)
        return 4;
    if (hoverFirst_ && pressedFirst_)
        return 3;
    if (hoverFirst_)
        return 2;
    return pressedFirst_ ? 1 : 0;
}

int ImageScrollBar::secondArrowFrame() const
{
    if (!isEnabled() || !secondEnabled_)
        return 4;
    if (hoverSecond_ && pressedSecond_)
        return 3;
    if (hoverSecond_)
        return 2;
    return pressedSecond_ ? 1 : 0;
}

int ImageScrollBar::thumbFrame() const
{
    // The thumb is not drawn at all while the widget is disabled.
    if (!isEnabled())
        return -1;
    return hoverThumb_ ? 1 : 0;
}

QImage ImageScrollBar::prepared(const QImage& img) const
{
    if (!transParent_ || img.isNull())
        return img;
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored on both sides: any pixel whose RGB matches the key becomes 0, fully
    // transparent. This runs on a copy at every paint.
    const QRgb key = transParentColor_ & 0x00FFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == key)
                row[x] = 0;
    }
    return out;
}

void ImageScrollBar::drawPiece(QPainter& p, const QImage& img, const QRect& source, const QRect& target) const
{
    // Skips null pictures and empty rectangles, e.g. every piece before its picture is set.
    if (img.isNull() || source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0)
        return;
    p.drawImage(target, img, source);
}

void ImageScrollBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without smoothing, stretched pictures keep hard pixel edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int w = width(), h = height();
    const QImage back = prepared(back_);
    if (!back.isNull()) {
        const int b = bgBevel_;
        // A bevel below 1 stretches the whole background over the widget.
        if (b < 1) {
            drawPiece(p, back, back.rect(), rect());
        } else {
            const int sw = back.width(), sh = back.height();
            // Nine slices: the four b-by-b corners are drawn unscaled, the top and bottom edges
            // stretch across, the side edges stretch down, and the centre stretches both ways.
            const QRect src[9] = {edges(0, 0, b, b),           edges(sw - b, 0, sw, b),      edges(0, sh - b, b, sh),
                                  edges(sw - b, sh - b, sw, sh), edges(b, 0, sw - b, b),       edges(b, sh - b, sw - b, sh),
                                  edges(0, b, b, sh - b),        edges(sw - b, b, sw, sh - b), edges(b, b, sw - b, sh - b)};
            const QRect dst[9] = {edges(0, 0, b, b),        edges(w - b, 0, w, b),      edges(0, h - b, b, h),
                                  edges(w - b, h - b, w, h), edges(b, 0, w - b, b),      edges(b, h - b, w - b, h),
                                  edges(0, b, b, h - b),     edges(w - b, b, w, h - b),  edges(b, b, w - b, h - b)};
            for (int i = 0; i < 9; ++i)
                drawPiece(p, back, src[i], dst[i]);
        }
    }
    // The drawing order is background, first arrow, thumb, then second arrow, so later pieces
    // cover earlier ones where they overlap.
    drawPiece(p, prepared(left_), frame(firstArrowFrame(), lw_, lh_), first_);
    if (thumbFrame() >= 0)
        drawPiece(p, prepared(bar_), frame(thumbFrame(), bw_, bh_), thumb_);
    drawPiece(p, prepared(right_), frame(secondArrowFrame(), rw_, rh_), second_);
}

}  // namespace zib
