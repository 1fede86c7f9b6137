#include "controls/frm_base.h"

#include "controls/skin.h"

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPointer>

namespace zib {

namespace {
// The stored layout of a 546 x 480 form: the caption strip 31 high, the side
// frames 5 wide from 31 down to 474, the bottom frame 5 high at 474 (one row
// of the form shows below it); the pieces keep these distances to the
// edges they are anchored to.
constexpr int kCaptionHeight = 31;
constexpr int kCaptionWidth = 234;
constexpr int kEdge = 5;
constexpr int kBottomFrameFromBottom = 6;  // 480 - 474
static_assert(kCaptionHeight + kBottomFrameFromBottom == FrmBase::frameHeight());
static_assert(2 * kEdge == FrmBase::frameWidth());

QPointer<QWidget>& mainFormRef()
{
    static QPointer<QWidget> w;
    return w;
}

QLabel* pictureLabel(QWidget* parent, const char* name, const char* picture, bool stretched)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(QPixmap::fromImage(skinImage(picture)));
    l->setScaledContents(stretched);
    return l;
}

ImageButton* frameButton(QWidget* parent, const char* name, const char* up, const char* down)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(skinImage(up));
    b->setImageDown(skinImage(down));
    b->setOffsetX(2);
    b->setOffsetY(2);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
}  // namespace

void FrmBase::setMainForm(QWidget* w) { mainFormRef() = w; }
QWidget* FrmBase::mainForm() { return mainFormRef().data(); }

FrmBase::FrmBase(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle("Kinemark");
    // Tahoma, as the forms were laid out for, or the face the system takes
    // for it; Korean letters from NanumGothic, and those it lacks among code
    // page 949's (the postal mark ㉾) from NanumBarunGothic, not from
    // whatever face the system picks for them (its ㉾ may be a dot).
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    f.setFamilies({QStringLiteral("Tahoma"), QFontInfo(f).family(), QStringLiteral("NanumGothic"),
                   QStringLiteral("NanumBarunGothic")});
    setFont(f);

    imgCaption_ = pictureLabel(this, "imgCaption", "caption", false);
    imgTopFrame_ = pictureLabel(this, "imgTopFrame", "top_frame", true);
    imgLeftFrame_ = pictureLabel(this, "imgLeftFrame", "left_frame", true);
    imgRightFrame_ = pictureLabel(this, "imgRightFrame", "right_frame", true);
    imgBottomFrame_ = pictureLabel(this, "imgBottomFrame", "bottom_frame", true);
    body_ = new QWidget(this);
    body_->setObjectName("body");
    btnMinimize_ = frameButton(this, "btnMinimize", "btn_min_up", "btn_min_down");
    btnMaximize_ = frameButton(this, "btnMaximize", "btn_max_up", "btn_max_down");
    btnClose_ = frameButton(this, "btnClose", "btn_close_up", "btn_close_down");
    connect(btnMinimize_, &ImageButton::clicked, this, &FrmBase::btnMinimizeClick);
    connect(btnMaximize_, &ImageButton::clicked, this, &FrmBase::btnMaximizeClick);
    connect(btnClose_, &ImageButton::clicked, this, &FrmBase::btnCloseClick);
    imgCaption_->installEventFilter(this);
    imgTopFrame_->installEventFilter(this);

    resize(546, 480);
    layoutFrame();
}

void FrmBase::setBodySize(int width, int height)
{
    resize(width + 2 * kEdge, height + kCaptionHeight + kBottomFrameFromBottom);
    layoutFrame();  // a hidden window gets its resize event only when shown
}

bool FrmBase::onCaption(const QPoint& pos) const
{
    QWidget* child = childAt(pos);
    return child == imgCaption_ || child == imgTopFrame_;
}

void FrmBase::btnMinimizeClick()
{
    // The whole application goes to the task bar together.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->showMinimized();
}

void FrmBase::btnMaximizeClick()
{
    QWidget* target = mainForm() ? mainForm() : this;
    if (target->isMaximized())
        target->showNormal();
    else
        target->showMaximized();
}

void FrmBase::btnCloseClick() { done(ResultCancel); }

void FrmBase::reject()
{
    // Escape and the window system's close: the same as the close button.
    btnCloseClick();
}

void FrmBase::done(int result)
{
    // While the window still shows, so that nothing typed is lost with it.
    FinishEditing();
    QDialog::done(result);
}

bool FrmBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != imgCaption_ && watched != imgTopFrame_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            break;
        mover_.begin(me);
        return true;
    }
    case QEvent::MouseMove:
        if (mover_.follow(static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (mover_.end())
            return true;
        break;
    case QEvent::MouseButtonDblClick:
        mover_.end();
        if (!btnMaximize_->isHidden())
            btnMaximizeClick();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmBase::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutFrame();
}

void FrmBase::layoutFrame()
{
    const int w = width(), h = height();
    const int capW = imgCaption_->pixmap().isNull() ? kCaptionWidth : imgCaption_->pixmap().width();
    imgCaption_->setGeometry(0, 0, capW, kCaptionHeight);
    imgTopFrame_->setGeometry(capW, 0, std::max(0, w - capW), kCaptionHeight);
    const int sideHeight = std::max(0, h - kCaptionHeight - kBottomFrameFromBottom);
    imgLeftFrame_->setGeometry(0, kCaptionHeight, kEdge, sideHeight);
    imgRightFrame_->setGeometry(w - kEdge, kCaptionHeight, kEdge, sideHeight);
    imgBottomFrame_->setGeometry(0, h - kBottomFrameFromBottom, w, kEdge);
    body_->setGeometry(kEdge, kCaptionHeight, std::max(0, w - 2 * kEdge), sideHeight);
    btnMinimize_->move(w - 57, 9);
    btnMaximize_->move(w - 39, 9);
    btnClose_->move(w - 22, 9);
    btnMinimize_->raise();
    btnMaximize_->raise();
    btnClose_->raise();
}

}  // namespace zib
