// ViewForm: the capture program's preview window.  A borderless window with a
// frame drawn from nine pictures around the video window, shaped by those
// pictures, dragged by its title pieces, with minimise and close pictures
// that act on the whole program.
#pragma once

#include "controls/window_mover.h"

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QPainter;

namespace zib::capture {

// Shows the newest camera picture stretched over its whole area (the aspect
// ratio is not kept) on black.
class VideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit VideoWindow(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }
    void clearFrame();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage frame_;
};

// A picture that acts on a press (the title bar's minimise and close).
class PressPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class ViewForm : public QWidget {
    Q_OBJECT
public:
    explicit ViewForm(QWidget* parent = nullptr);

    // The client area less the frame edges.
    QRect getVideoRect() const;
    // The window rectangle that holds a w x h video at the window's place.
    QRect getOuterRect(int w, int h) const;
    // Sizes the window for a w x h video; true when it had to fill the
    // screen (and then lies at 0, 0).
    bool sizeForVideo(int w, int h);
    // "( Record )" in red or "( Preview )" in black.
    void setRecordStatus(bool recording);
    // Shows a text in the status label (the record clock).
    void setStatusText(const QString& text);
    // Reshapes the window after the frame it draws.
    void updateRegion();
    // Draws the frame pieces for the current size.
    void drawFrame(QPainter& p) const;
    // The shape the window has now (empty: none, shown whole).
    const QRegion& windowRegion() const { return region_; }

    VideoWindow* videoWindow() const { return VideoWindow_; }

    // Frame pictures (hidden: they hold the pictures and the rectangles the
    // title bar's hit test uses).
    QLabel* imgLT;
    QLabel* imgTitle;
    QLabel* imgT;
    QLabel* imgRT;
    QLabel* imgLeft;
    QLabel* imgLB;
    QLabel* imgRight;
    QLabel* imgBottom;
    QLabel* imgRB;
    QLabel* lblSize;
    QLabel* lblStatus;
    PressPicture* imgMinimized;
    PressPicture* imgClose;

    // True when the point (window coordinates) lies on the title pieces,
    // which drag the window.
    bool onTitle(const QPoint& pos) const;

signals:
    void imgMinimizedClick();
    void imgCloseClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void layoutFrame();
    QImage pic(const QLabel* l) const;

    VideoWindow* VideoWindow_;
    QImage lbTransparent_;
    QRegion region_;
    WindowMover mover_{this};
};

}  // namespace zib::capture
