// ImageScrollBar: a scroll bar drawn entirely from pictures: two arrow
// buttons of five frames each (normal, pressed, hover, hover and pressed,
// disabled), a thumb of two frames (normal, hover) and a background that
// can be drawn as nine slices.  Holding an arrow repeats its step, first
// after AutoScrollWaitTime, then every AutoScrollInterval milliseconds.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace zib {

// The auto-repeat timer; tests give the bar one that they fire by hand.
class RepeatTimer {
public:
    virtual ~RepeatTimer() = default;
    virtual void start(int ms) = 0;  // (re)starts with this interval
    virtual void setInterval(int ms) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual int interval() const = 0;
    std::function<void()> onTick;
};

class ImageScrollBar : public QWidget {
    Q_OBJECT
public:
    enum Kind { Horizontal, Vertical };

    explicit ImageScrollBar(QWidget* parent = nullptr);
    ~ImageScrollBar() override;

    void setKind(Kind k);
    Kind kind() const { return kind_; }
    void setBGBevel(int v);
    int bgBevel() const { return bgBevel_; }
    void setBtnSpace(int v);
    int btnSpace() const { return btnSpace_; }
    void setPosition(int v) { SetPosition(v); }
    int position() const { return position_; }
    void setMinValue(int v);
    int minValue() const { return minValue_; }
    void setMaxValue(int v);
    int maxValue() const { return maxValue_; }
    void setIncValue(int v) { incValue_ = v; }
    int incValue() const { return incValue_; }
    void setTransParent(bool on);
    bool transParent() const { return transParent_; }
    void setTransParentColor(QRgb c);
    QRgb transParentColor() const { return transParentColor_; }
    void setAutoScrollWaitTime(unsigned ms) { autoScrollWaitTime_ = ms; }
    unsigned autoScrollWaitTime() const { return autoScrollWaitTime_; }
    void setAutoScrollInterval(unsigned ms) { autoScrollInterval_ = ms; }
    unsigned autoScrollInterval() const { return autoScrollInterval_; }

    void setButtonLeftBmp(const QImage& img);
    void setButtonRightBmp(const QImage& img);
    void setButtonBarBmp(const QImage& img);
    void setBackGroundBmp(const QImage& img);

    // Clamps v into the range; when it differs from the position, stores it,
    // moves the thumb and fires change() once.
    void SetPosition(int v);

    // The pieces' places (left <= x < right, top <= y < bottom).
    QRect firstArrowRect() const { return first_; }
    QRect secondArrowRect() const { return second_; }
    QRect thumbRect() const { return thumb_; }
    bool firstArrowEnabled() const { return firstEnabled_; }
    bool secondArrowEnabled() const { return secondEnabled_; }
    // The frame each piece shows now (-1: the thumb is not drawn).
    int firstArrowFrame() const;
    int secondArrowFrame() const;
    int thumbFrame() const;

    void setRepeatTimer(std::unique_ptr<RepeatTimer> timer);
    RepeatTimer& repeatTimer() { return *timer_; }

signals:
    void change();
    void mouseEnter();
    void mouseLeave();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void UpdateLayout();
    bool UpdateThumb();
    bool updateEnables();
    void press(const QPoint& p);
    void autoScrollTimer();
    int track() const;
    QImage prepared(const QImage& img) const;
    void drawPiece(QPainter& p, const QImage& img, const QRect& source, const QRect& target) const;

    Kind kind_ = Horizontal;
    int bgBevel_ = 0;
    int btnSpace_ = 0;
    int position_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    int incValue_ = 1;
    bool transParent_ = false;
    QRgb transParentColor_ = 0xFFFF00FF;
    unsigned autoScrollWaitTime_ = 500;
    unsigned autoScrollInterval_ = 10;
    QImage left_, right_, bar_, back_;

    int lw_ = 0, lh_ = 0, rw_ = 0, rh_ = 0, bw_ = 0, bh_ = 0;
    QRect first_, second_, thumb_;
    bool firstEnabled_ = false, secondEnabled_ = false;
    bool hoverFirst_ = false, hoverSecond_ = false, hoverThumb_ = false;
    bool pressedFirst_ = false, pressedSecond_ = false;
    bool dragging_ = false;
    QPoint grab_;
    std::unique_ptr<RepeatTimer> timer_;
};

}  // namespace zib
