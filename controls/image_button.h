// ImageButton: the picture button of all three programs.
//
// Shows one of four pictures by its state (normal, pressed, hovered,
// disabled), can stay pressed (checked), sizes itself to its normal picture,
// and draws an optional caption centred on the picture that moves by
// (offsetX, offsetY) while the button is held.  A missing hover picture
// shows the normal one, a missing pressed picture the hover one.  A double
// click is one click: its second press does not press the button.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace zib {

class ImageButton : public QWidget {
    Q_OBJECT
public:
    enum State { StateUp = 0, StateDown = 1, StateHover = 2 };

    explicit ImageButton(QWidget* parent = nullptr);

    void setImageUp(const QImage& img);
    void setImageDown(const QImage& img) { imageDown_ = img; }
    void setImageActive(const QImage& img) { imageActive_ = img; }
    void setImageDisable(const QImage& img) { imageDisable_ = img; }
    const QImage& imageUp() const { return imageUp_; }
    const QImage& imageDown() const { return imageDown_; }
    const QImage& imageActive() const { return imageActive_; }
    const QImage& imageDisable() const { return imageDisable_; }

    void setChecked(bool on);
    bool isChecked() const { return checked_; }
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setCaption(const QString& text);
    const QString& caption() const { return caption_; }
    void setOffsetX(int v) { offsetX_ = v; }
    void setOffsetY(int v) { offsetY_ = v; }
    int offsetX() const { return offsetX_; }
    int offsetY() const { return offsetY_; }
    void setCaptionColor(const QColor& c);

    int state() const { return state_; }
    bool isPressed() const { return pressed_; }

    // The picture the button shows now (empty when none applies).
    const QImage* currentPicture() const;
    // Where the caption is drawn now (the client rectangle, moved while held).
    QRect captionRect() const;

signals:
    void clicked();
    void mouseEnter();
    void mouseLeave();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void pointerEntered();
    void pointerLeft();

    QImage imageUp_, imageDown_, imageActive_, imageDisable_;
    QString caption_;
    int offsetX_ = 2;
    int offsetY_ = 2;
    bool checked_ = false;
    bool autoSize_ = true;
    bool pressed_ = false;
    bool inside_ = false;
    int state_ = StateUp;
};

}  // namespace zib
