/*
 * A picture button that paints one of its pictures (disabled, checked, pressed, hover or up)
 * stretched over its whole rectangle, with an optional centred caption, and emits clicked when a
 * left press is released inside it. Its state lives in state_, pressed_ and inside_: a press sets
 * pressed_, enter and leave events (and moves while held) update inside_ and state_, and the
 * release decides the click from where it happens.
 */
#include "controls/image_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zib {

ImageButton::ImageButton(QWidget* parent) : QWidget(parent)
{
    resize(105, 105);
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
}

void ImageButton::setImageUp(const QImage& img)
{
    imageUp_ = img;
    // With auto size on, the widget takes the up picture's size; a null picture leaves the size as
    // it is.
    if (autoSize_ && !img.isNull())
        resize(img.size());
    update();
}

void ImageButton::setChecked(bool on)
{
    if (on == checked_)
        return;
    checked_ = on;
    update();
}

void ImageButton::setAutoSize(bool on)
{
    autoSize_ = on;
    if (!imageUp_.isNull())
        resize(imageUp_.size());
    update();
}

void ImageButton::setCaption(const QString& text)
{
    caption_ = text;
    update();
}

void ImageButton::setCaptionColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
    update();
}

const QImage* ImageButton::currentPicture() const
{
    // The checks run in order: the disabled picture first, then the down picture while checked,
    // then the pointer state, each falling back when its picture is null.
    if (!isEnabled() && !imageDisable_.isNull())
        return &imageDisable_;
    if (checked_ && !imageDown_.isNull())
        return &imageDown_;
    switch (state_) {
    case StateDown:
        if (!imageDown_.isNull())
            return &imageDown_;
        // A button is pressed from under the pointer, so without a pressed
        // picture it keeps what it showed there.
        [[fallthrough]];
    case StateHover:
        if (!imageActive_.isNull())
            return &imageActive_;
        return imageUp_.isNull() ? nullptr : &imageUp_;
    default:
        return imageUp_.isNull() ? nullptr : &imageUp_;
    }
}

QRect ImageButton::captionRect() const
{
    QRect r = rect();
    // Pressed, the caption moves by the offsets, whichever picture is shown
    // (also the checked or the disabled one).
    if (state_ == StateDown)
        r.translate(offsetX_, offsetY_);
    return r;
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (const QImage* pic = currentPicture())
        p.drawImage(rect(), *pic);
    if (!caption_.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(captionRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
    }
}

void ImageButton::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    // A second press while one is held is ignored, so pressed_ stays set until the left release.
    if (e->button() != Qt::LeftButton || !isEnabled() || pressed_)
        return;
    pressed_ = true;
    inside_ = true;
    state_ = StateDown;
    repaint();
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click presses nothing, so the release
    // after it gives no second click.
    e->accept();
}

void ImageButton::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    if (!pressed_)
        return;
    // While the button is held the widget keeps the mouse; crossing its edge
    // counts as leaving and entering again.
    const bool in = rect().contains(e->position().toPoint());
    if (in && !inside_)
        pointerEntered();
    else if (!in && inside_)
        pointerLeft();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const bool wasPressed = pressed_;
    pressed_ = false;
    state_ = StateUp;
    repaint();
    QWidget::mouseReleaseEvent(e);
    // The release point decides inside_ again, and a click needs both a press on this button and a
    // release within its rectangle.
    inside_ = rect().contains(e->position().toPoint());
    if (wasPressed && inside_)
        emit clicked();
}

void ImageButton::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!inside_)
        pointerEntered();
}

void ImageButton::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (inside_)
        pointerLeft();
}

void ImageButton::pointerEntered()
{
    inside_ = true;
    // While disabled, inside_ is still tracked, but the state, the repaint and the signal are
    // skipped.
    if (!isEnabled())
        return;
    state_ = pressed_ ? StateDown : StateHover;
    repaint();
    emit mouseEnter();
}

void ImageButton::pointerLeft()
{
    inside_ = false;
    if (!isEnabled())
        return;
    // Leaving while held gives the hover state, not up, so the pressed look shows only with the
    // pointer over the button.
    state_ = pressed_ ? StateHover : StateUp;
    repaint();
    emit mouseLeave();
}

void ImageButton::changeEvent(QEvent* e)
{
    // Enabling or disabling resets the state to up; pressed_ and inside_ are kept.
    if (e->type() == QEvent::EnabledChange)
        state_ = StateUp;
    QWidget::changeEvent(e);
}

}  // namespace zib
