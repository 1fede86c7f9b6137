// FrameViewDialog: a dialog that shows the output frame on a picture view
// with the four zoom buttons (logo, ending and still-picture dialogs).
//
// The frame size gives the fit scale, the largest at which the whole frame
// fits the view control; a frame larger than the view opens at the fit
// scale, a smaller one at 1:1.  "1:1" and the zoom buttons show the scroll
// bars as needed, "Fit" hides them.
#pragma once

#include "controls/frm_base.h"
#include "platform/widgets/image_view.h"

class QToolButton;

namespace zib {

class FrameViewDialog : public FrmBase {
    Q_OBJECT
public:
    ImageView* view() const { return ImgView_; }
    double fitScale() const { return fitScale_; }

public slots:
    void btnActualClick();
    void btnFitClick();
    void btnZoomInClick();
    void btnZoomOutClick();

protected:
    explicit FrameViewDialog(QWidget* parent);

    // Makes the view filling panel (grey 0xDADADA around the frame, scroll
    // bars hidden) and, unless zoomButtons is false, the zoom buttons with
    // their top-left corner at zoomAt; call once from the constructor.
    void createView(QWidget* panel, QPoint zoomAt, bool zoomButtons = true);
    // Fit scale := the smaller of view width / w and view height / h; the
    // scale becomes the fit scale when w or h exceeds the view, else 1.0;
    // the view's picture becomes w x h, cleared to 0.
    void setFrameSize(int w, int h);
    void setScrollBars(bool shown);

    ImageView* ImgView_ = nullptr;
    QToolButton* btnActual_ = nullptr;
    QToolButton* btnFit_ = nullptr;
    QToolButton* btnZoomIn_ = nullptr;
    QToolButton* btnZoomOut_ = nullptr;

private:
    double fitScale_ = 1.0;
};

}  // namespace zib
