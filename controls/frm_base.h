// FrmBase: the borderless skinned window of the editor's main window and
// dialogs.  It draws its caption strip and frame from pictures, carries the
// minimise, maximise and close picture buttons, and lets the caption pictures
// act as the title bar (drag to move, double click to maximise).
#pragma once

#include "controls/image_button.h"
#include "controls/window_mover.h"

#include <QDialog>
#include <QLabel>
#include <QPoint>

namespace zib {

class FrmBase : public QDialog {
    Q_OBJECT
public:
    // Modal results shared by every form built on this one: OK is 1 (as
    // QDialog::Accepted), cancel 2; the close button gives cancel.
    enum ModalResult { ResultNone = 0, ResultOk = 1, ResultCancel = 2 };

    explicit FrmBase(QWidget* parent = nullptr);

    // The window that the maximise buttons of every form toggle (the
    // application's main form).  When none is set, a form toggles itself.
    static void setMainForm(QWidget* w);
    static QWidget* mainForm();

    // The area inside the caption strip and the frame edges, where
    // descendants put their controls.
    QWidget* body() const { return body_; }
    // Sizes the window so that the body gets this size.
    void setBodySize(int width, int height);
    // The rows that the caption strip (31) and the bottom frame with the row
    // under it (6) add to the body's height.
    static constexpr int frameHeight() { return 31 + 6; }
    // The columns that the two side frames (5 each) add to the body's width.
    static constexpr int frameWidth() { return 2 * 5; }

    ImageButton* btnMinimize() const { return btnMinimize_; }
    ImageButton* btnMaximize() const { return btnMaximize_; }
    ImageButton* btnClose() const { return btnClose_; }
    QLabel* imgCaption() const { return imgCaption_; }
    QLabel* imgTopFrame() const { return imgTopFrame_; }

    // True when the point (in this form's coordinates) lies on the caption
    // pictures, which act as the title bar.
    bool onCaption(const QPoint& pos) const;
    // What moves the window when the caption is dragged.
    WindowMover& captionMover() { return mover_; }

public slots:
    virtual void btnMinimizeClick();
    virtual void btnMaximizeClick();
    // Ends a modal form with the cancel result (ResultCancel); forms shown
    // without modality override it.
    virtual void btnCloseClick();
    // Escape and the window system's close button: btnCloseClick.
    void reject() override;
    // However the form closes (OK, cancel, the close button, Escape), what
    // is being typed in place is finished first (FinishEditing).
    void done(int result) override;

protected:
    // Finishes whatever the user is typing in place into what the form
    // edits.  Forms with in-place editors override it and also call it
    // before they render or read what was typed.
    virtual void FinishEditing() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutFrame();

    QLabel* imgCaption_;
    QLabel* imgTopFrame_;
    QLabel* imgLeftFrame_;
    QLabel* imgRightFrame_;
    QLabel* imgBottomFrame_;
    ImageButton* btnMinimize_;
    ImageButton* btnMaximize_;
    ImageButton* btnClose_;
    QWidget* body_;
    WindowMover mover_{this};
};

}  // namespace zib
