/*
 * Shows the output frame in an ImageView, with optional zoom buttons. createView must run before
 * the other methods, because they all dereference ImgView_. setFrameSize stores fitScale_, which
 * Fit later restores. Each zoom button sets the scale and switches the scroll bars on or off.
 */
#include "editor/ui/frame_view_dialog.h"

#include "editor/ui/dialog_parts.h"

#include <QToolButton>

#include <algorithm>

namespace zib {

FrameViewDialog::FrameViewDialog(QWidget* parent) : FrmBase(parent) { setModal(true); }

void FrameViewDialog::createView(QWidget* panel, QPoint zoomAt, bool zoomButtons)
{
    ImgView_ = new ImageView(panel);
    ImgView_->setObjectName("ImgView");
    // The view fills the panel, so the panel's size is what the fit scale is measured against.
    ImgView_->setGeometry(0, 0, panel->width(), panel->height());
    QPalette pal = ImgView_->palette();
    pal.setColor(QPalette::Window, QColor(0xDA, 0xDA, 0xDA));
    ImgView_->setPalette(pal);
    ImgView_->setAutoSelect(false);
    // Scroll bars start hidden, matching the fit or 1:1 scale that setFrameSize chooses.
    setScrollBars(false);
    if (!zoomButtons)
        return;

    // The buttons are placed on body(), not on the view's panel, at zoomAt.
    makeZoomButtons(body(), zoomAt, &btnActual_, &btnFit_, &btnZoomIn_, &btnZoomOut_);
    connect(btnActual_, &QToolButton::clicked, this, &FrameViewDialog::btnActualClick);
    connect(btnFit_, &QToolButton::clicked, this, &FrameViewDialog::btnFitClick);
    connect(btnZoomIn_, &QToolButton::clicked, this, &FrameViewDialog::btnZoomInClick);
    connect(btnZoomOut_, &QToolButton::clicked, this, &FrameViewDialog::btnZoomOutClick);
}

void FrameViewDialog::setScrollBars(bool shown)
{
    const Qt::ScrollBarPolicy p = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    ImgView_->setHorizontalScrollBarPolicy(p);
    ImgView_->setVerticalScrollBarPolicy(p);
}

void FrameViewDialog::setFrameSize(int w, int h)
{
    const double vw = ImgView_->width(), vh = ImgView_->height();
    // For a 640 x 360 view, a 1280 x 720 frame gives min(0.5, 0.5) = 0.5, which is used because
    // the frame is larger. A 320 x 240 frame gives 1.5, but opens at 1.0. A zero or negative size
    // gives 1.0.
    fitScale_ = (w > 0 && h > 0) ? std::min(vw / w, vh / h) : 1.0;
    ImgView_->setScale(w > vw || h > vh ? fitScale_ : 1.0);
    // Negative sizes are clamped to an empty picture.
    ImgView_->bitmap().setSize(std::max(0, w), std::max(0, h));
    ImgView_->bitmapChanged();
}

void FrameViewDialog::btnActualClick()
{
    setScrollBars(true);
    ImgView_->setScale(1.0);
}

void FrameViewDialog::btnFitClick()
{
    setScrollBars(false);
    ImgView_->setScale(fitScale_);
}

void FrameViewDialog::btnZoomInClick()
{
    // The scroll bars are turned on after the scale changes, so a zoomed picture can be scrolled.
    ImgView_->setScale(ImageView::zoomedIn(ImgView_->scale()));
    setScrollBars(true);
}

void FrameViewDialog::btnZoomOutClick()
{
    ImgView_->setScale(ImageView::zoomedOut(ImgView_->scale()));
    setScrollBars(true);
}

}  // namespace zib
