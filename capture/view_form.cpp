/*
 * Builds the preview window. Nine hidden labels hold the frame pictures and their rectangles, and
 * layoutFrame places them for the current size. drawFrame paints those pieces both on screen and
 * onto the canvas from which updateRegion cuts the window's shape, while the VideoWindow child
 * fills the area inside the frame. After sizeForVideo changes the size, layoutFrame must run
 * before updateRegion. Left presses on the title pieces drive mover_ to drag the frameless window.
 */
#include "capture/view_form.h"

#include "capture/image_rgn.h"
#include "capture/pictures.h"
#include "capture/placement.h"
#include "capture/str_res.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

namespace zib::capture {

namespace {

// The label stays hidden and only carries the pixmap and, once layoutFrame runs, the rectangle
// that drawFrame and onTitle read.
QLabel* framePicture(QWidget* parent, const char* name, const char* picture)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    const QImage img = capture::picture(picture);
    l->setPixmap(QPixmap::fromImage(img));
    l->resize(img.size());
    l->hide();
    return l;
}

// Returns a copy in which every pixel whose RGB equals c's RGB, alpha ignored, becomes fully
// transparent 0: with c = 0xFF102030, both 0x80102030 and 0xFF102030 clear, and other pixels keep
// their value.
QImage withoutColour(const QImage& src, QRgb c)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (c & 0xFFFFFF))
                row[x] = 0;
    }
    return img;
}

}  // namespace

VideoWindow::VideoWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName("VideoWindow");
    // paintEvent covers every pixel, black or the frame, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWindow::setFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void VideoWindow::clearFrame()
{
    frame_ = QImage();
    update();
}

void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (frame_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // Smoothing is paid for only when the frame is scaled.
    p.setRenderHint(QPainter::SmoothPixmapTransform, frame_.size() != size());
    p.drawImage(rect(), frame_);
}

void PressPicture::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit pressed();
    // Every press is accepted, so none passes on to ViewForm, whose press handler starts a drag
    // when the point lies on the title pieces.
    e->accept();
}

ViewForm::ViewForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName("ViewForm");
    setWindowTitle(QStringLiteral("LB Video Capture"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    imgLT = framePicture(this, "imgLT", "view_lt");
    imgTitle = framePicture(this, "imgTitle", "view_title");
    imgT = framePicture(this, "imgT", "view_t");
    imgRT = framePicture(this, "imgRT", "view_rt");
    imgLeft = framePicture(this, "imgLeft", "view_left");
    imgLB = framePicture(this, "imgLB", "view_lb");
    imgRight = framePicture(this, "imgRight", "view_right");
    imgBottom = framePicture(this, "imgBottom", "view_bottom");
    imgRB = framePicture(this, "imgRB", "view_rb");
    // Its fuchsia corner pixels are not drawn.
    lbTransparent_ = withoutColour(pic(imgLB), kShapeTransparent);

    VideoWindow_ = new VideoWindow(this);

    lblSize = new QLabel(this);
    lblSize->setObjectName("lblSize");
    lblSize->setStyleSheet("color: white; background: transparent;");
    lblSize->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A dark edge keeps the white text readable on light pictures.
    auto* edge = new QGraphicsDropShadowEffect(lblSize);
    edge->setBlurRadius(0);
    edge->setOffset(1, 1);
    edge->setColor(QColor(0, 0, 0, 200));
    lblSize->setGraphicsEffect(edge);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    QFont f("MS Serif");
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(9);
    lblStatus->setFont(f);
    lblStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    setRecordStatus(false);

    imgMinimized = new PressPicture(this);
    imgMinimized->setObjectName("imgMinimized");
    imgMinimized->setPixmap(QPixmap::fromImage(capture::picture("view_minimize")));
    imgMinimized->resize(15, 14);
    imgMinimized->setCursor(Qt::PointingHandCursor);
    imgMinimized->setToolTip(caption(u"최소화"));
    imgClose = new PressPicture(this);
    imgClose->setObjectName("imgClose");
    imgClose->setPixmap(QPixmap::fromImage(capture::picture("view_close")));
    imgClose->resize(16, 14);
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(caption(u"종료"));
    connect(imgMinimized, &PressPicture::pressed, this, &ViewForm::imgMinimizedClick);
    connect(imgClose, &PressPicture::pressed, this, &ViewForm::imgCloseClick);

    // A 320 x 240 video is exactly the width at which layoutFrame still shows lblStatus.
    const QRect r = getOuterRect(320, 240);
    resize(r.size());
    layoutFrame();
}

QImage ViewForm::pic(const QLabel* l) const { return l->pixmap().toImage(); }

QRect ViewForm::getVideoRect() const
{
    // The corners are inclusive, hence the -1: a 340-wide window with 10-pixel sides gives x 10 to
    // 329, 320 pixels wide.
    return QRect(QPoint(imgLeft->width(), imgT->height()),
                 QPoint(width() - imgRight->width() - 1, height() - imgBottom->height() - 1));
}

QRect ViewForm::getOuterRect(int w, int h) const
{
    const QPoint tl = pos();
    // With 10-pixel sides, a 24-pixel top and an 8-pixel bottom, 320 x 240 gives 340 x 272,
    // starting 10 left of and 24 above the current position.
    return QRect(tl.x() - imgLeft->width(), tl.y() - imgT->height(), w + imgLeft->width() + imgRight->width(),
                 h + imgT->height() + imgBottom->height());
}

bool ViewForm::sizeForVideo(int w, int h)
{
    const QRect r = getOuterRect(w, h);
    const QSize screen = screenSize();
    bool full;
    // The comparison is strict, so an outer rectangle as wide or tall as the screen already fills
    // it.
    if (r.width() < screen.width() && r.height() < screen.height()) {
        move(r.topLeft());
        resize(r.size());
        full = false;
    } else {
        move(0, 0);
        resize(screen);
        full = true;
    }
    lblSize->setText(QString("%1 x %2").arg(w).arg(h));
    // The pieces must be placed for the new size before updateRegion paints them onto its canvas.
    layoutFrame();
    updateRegion();
    update();
    return full;
}

void ViewForm::setRecordStatus(bool recording)
{
    lblStatus->setStyleSheet(recording ? "color: #FF0000; background: transparent;"
                                       : "color: #000000; background: transparent;");
    lblStatus->setText(recording ? "( Record )" : "( Preview )");
    lblStatus->repaint();
}

void ViewForm::setStatusText(const QString& text) { lblStatus->setText(text); }

void ViewForm::layoutFrame()
{
    const int w = width(), h = height();
    imgLT->move(0, 0);
    imgTitle->move(imgLT->width(), 0);
    imgT->setGeometry(imgLT->width() + imgTitle->width(), 0,
                      std::max(0, w - imgRT->width() - imgLT->width() - imgTitle->width()), imgT->pixmap().height());
    imgRT->move(w - imgRT->width(), 0);
    imgLeft->setGeometry(0, imgLT->height(), imgLeft->pixmap().width(), std::max(0, h - imgLB->height() - imgLT->height()));
    imgRight->setGeometry(w - imgRight->pixmap().width(), imgRT->height(), imgRight->pixmap().width(),
                          std::max(0, h - imgRB->height() - imgRT->height()));
    imgLB->move(0, h - imgLB->height());
    imgBottom->setGeometry(imgLB->width(), h - imgBottom->pixmap().height(),
                           std::max(0, w - imgRB->width() - imgLB->width()), imgBottom->pixmap().height());
    imgRB->move(w - imgRB->width(), h - imgLB->height());

    const QRect video = getVideoRect();
    VideoWindow_->setGeometry(video);
    imgMinimized->move(w - 41, 8);
    imgClose->move(w - 24, 8);
    lblStatus->setGeometry(imgLT->width() + imgTitle->width() + 4, 8, 112, 14);
    lblStatus->setVisible(video.width() >= 320);
    lblSize->setGeometry(video.left() + 6, video.bottom() - 20, 120, 16);
    // In this order the overlays sit above the video window and the two buttons above everything.
    lblSize->raise();
    lblStatus->raise();
    imgMinimized->raise();
    imgClose->raise();
}

void ViewForm::drawFrame(QPainter& p) const
{
    p.drawImage(imgLT->pos(), pic(imgLT));
    p.drawImage(imgTitle->pos(), pic(imgTitle));
    // Edge pieces are drawn into their label rectangles, so they stretch with the window; corners
    // keep their picture size.
    p.drawImage(imgT->geometry(), pic(imgT));
    p.drawImage(imgRT->pos(), pic(imgRT));
    p.drawImage(imgLeft->geometry(), pic(imgLeft));
    p.drawImage(imgRight->geometry(), pic(imgRight));
    // The bottom-left corner is drawn from the copy whose key-coloured pixels were cleared in the
    // constructor.
    p.drawImage(imgLB->pos(), lbTransparent_);
    p.drawImage(imgBottom->geometry(), pic(imgBottom));
    p.drawImage(imgRB->pos(), pic(imgRB));
}

void ViewForm::updateRegion()
{
    QImage canvas(size(), QImage::Format_RGB32);
    // The white fill stays wherever drawFrame draws nothing, such as the video area.
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        drawFrame(p);
    }
    region_ = createRegionFromBitmap(canvas, kShapeTransparent);
    // An empty region removes the mask, so the window shows whole rather than as nothing.
    if (region_.isEmpty())
        clearMask();
    else
        setMask(region_);
}

bool ViewForm::onTitle(const QPoint& pos) const
{
    // The labels are hidden but keep the geometry layoutFrame gave them.
    return imgTitle->geometry().contains(pos) || imgT->geometry().contains(pos);
}

void ViewForm::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRect(e->rect());
    // The widget is marked opaque, so the exposed area must be filled before the frame goes over
    // it.
    p.fillRect(e->rect(), Qt::white);
    drawFrame(p);
}

void ViewForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutFrame();
}

void ViewForm::closeEvent(QCloseEvent* e)
{
    // The preview window lives as long as the tool bar that owns it.
    e->ignore();
}

void ViewForm::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !onTitle(e->position().toPoint())) {
        QWidget::mousePressEvent(e);
        return;
    }
    mover_.begin(e);
}

void ViewForm::mouseMoveEvent(QMouseEvent* e)
{
    if (!mover_.follow(e))
        QWidget::mouseMoveEvent(e);
}

void ViewForm::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag ends on any release, whichever button.
    mover_.end();
    QWidget::mouseReleaseEvent(e);
}

}  // namespace zib::capture
