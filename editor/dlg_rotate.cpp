/*
 * Lets the user set the rotation code (0 to 4) and the horizontal and vertical flips of each cut
 * in a list, stepping through the cuts with Prev and Next. The five radio buttons and two check
 * boxes edit the cut shown. Each click is written straight into that cut by StoreToCut, and
 * DrawPreview then redraws the cut's picture turned and flipped as the cut now says. Switching
 * cuts stores the controls into the outgoing cut before LoadFromCut sets them from the next one,
 * while loading_ keeps those settings from being stored back. setCuts must come before the dialog
 * is used.
 */
#include "editor/dlg_rotate.h"

#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"
#include "engine/cut_info.h"
#include "engine/util_common.h"
#include "engine/writer/frame_compose.h"
#include "platform/widgets/image_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

namespace zib {

namespace {

const QColor kBackColour(243, 243, 243);
const QColor kViewColour(0xDA, 0xDA, 0xDA);

// Indexed by rotation code: button n has group id n and stands for CutInfo::rotation n.
const char* const kRotationNames[5] = {"rbSrc", "rbL90", "rbL180", "rbR90", "rbR180"};
const char* const kRotationCaptions[5] = {"원본유지", "좌로 90도", "좌로 180도", "우로 90도", "우로 180도"};

}  // namespace

DlgRotate::DlgRotate(QWidget* parent) : FrmBase(parent)
{
    setObjectName("DlgRotate");
    setWindowTitle(QStringLiteral("화면 회전"));
    btnMinimize()->hide();
    btnMaximize()->hide();
    buildControls();
    // FormCreate: the view's bitmap takes the view's size.
    ImgView_->bitmap().setSize(kViewWidth, kViewHeight);
    ImgView_->bitmapChanged();
}

void DlgRotate::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    QWidget* panel = makePanel(b, "Panel3", QRect(14, 14, kViewWidth + 2, kViewHeight + 2), QColor(0x9A, 0x9A, 0x9A));
    ImgView_ = new ImageView(panel);
    ImgView_->setObjectName("ImgView");
    ImgView_->setGeometry(1, 1, kViewWidth, kViewHeight);
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setAutoSelect(false);
    QPalette vp = ImgView_->palette();
    vp.setColor(QPalette::Window, kViewColour);
    ImgView_->setPalette(vp);

    const int x = 14 + kViewWidth + 2 + 18;
    int y = 14;
    makeLabel(b, "Label1", QStringLiteral("동영상 선택"), QRect(x, y, 80, 26));
    btnPrev_ = makeGlyphButton(b, "btnPrev", Glyph::Prev, QSize(30, 26));
    btnNext_ = makeGlyphButton(b, "btnNext", Glyph::Next, QSize(30, 26));
    btnPrev_->move(x + 84, y);
    btnNext_->move(x + 118, y);
    connect(btnPrev_, &ImageButton::clicked, this, &DlgRotate::btnPrevClick);
    connect(btnNext_, &ImageButton::clicked, this, &DlgRotate::btnNextClick);
    y += 44;

    // An exclusive group, so only one code is checked at a time; all five share one handler
    // because the code is read back from the buttons.
    auto* group = new QButtonGroup(this);
    for (int code = 0; code < 5; ++code) {
        auto* rb = new QRadioButton(QString::fromUtf8(kRotationCaptions[code]), b);
        rb->setObjectName(kRotationNames[code]);
        rb->setGeometry(x, y, 150, 22);
        group->addButton(rb, code);
        // clicked is emitted only on user action, not by setChecked, so LoadFromCut setting the
        // buttons does not trigger a store.
        connect(rb, &QRadioButton::clicked, this, &DlgRotate::rbSrcClick);
        rotation_[size_t(code)] = rb;
        y += 26;
    }
    rotation_[0]->setChecked(true);
    y += 12;
    chkHFlip_ = new QCheckBox(QStringLiteral("좌우 반전"), b);
    chkHFlip_->setObjectName("chkHFlip");
    chkHFlip_->setGeometry(x, y, 150, 22);
    chkVFlip_ = new QCheckBox(QStringLiteral("상하 반전"), b);
    chkVFlip_->setObjectName("chkVFlip");
    chkVFlip_->setGeometry(x, y + 26, 150, 22);
    connect(chkHFlip_, &QCheckBox::clicked, this, &DlgRotate::chkFlipClick);
    connect(chkVFlip_, &QCheckBox::clicked, this, &DlgRotate::chkFlipClick);

    const int bodyWidth = x + 160;
    const int noteTop = 14 + kViewHeight + 2 + 12;
    QLabel* note = makeLabel(b, "Label2", QStringLiteral("* 동영상의 화면위치를 변경해 저장(encoding) 합니다."),
                             QRect(14, noteTop, kViewWidth, 28));
    note->setStyleSheet(QStringLiteral("color: #4B4B4B;"));
    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnOk_->move(bodyWidth - 14 - btnOk_->width(), noteTop);
    connect(btnOk_, &ImageButton::clicked, this, &DlgRotate::btnOkClick);
    setBodySize(bodyWidth, noteTop + btnOk_->height() + 14);
}

void DlgRotate::setCuts(std::vector<CutInfo*> cuts)
{
    cuts_ = std::move(cuts);
    cutIndex_ = 0;
    // With no current cut, the first SelectCut stores nothing into a cut of a previous list.
    current_ = nullptr;
    SelectCut();
}

void DlgRotate::SelectCut()
{
    // An empty list leaves the dialog without a current cut, and every handler then does nothing.
    if (cutIndex_ < 0 || cutIndex_ >= int(cuts_.size())) return;
    CutInfo* cut = cuts_[size_t(cutIndex_)];
    // The controls are saved only when moving to another cut; reselecting the same cut just
    // reloads and redraws it.
    if (cut != current_) StoreToCut();
    current_ = cut;
    LoadFromCut();
    DrawPreview();
}

void DlgRotate::LoadFromCut()
{
    if (!current_) return;
    loading_ = true;
    // A code that is none of the five reads as "as recorded", which is how
    // the writer treats it too.
    const int code = current_->rotation >= 0 && current_->rotation <= 4 ? current_->rotation : 0;
    rotation_[size_t(code)]->setChecked(true);
    chkHFlip_->setChecked(current_->flipHorizontal);
    chkVFlip_->setChecked(current_->flipVertical);
    loading_ = false;
}

int DlgRotate::checkedCode() const
{
    for (int code = 0; code < 5; ++code)
        if (rotation_[size_t(code)]->isChecked()) return code;
    // Returns -1 when no button is checked; StoreToCut then leaves the cut's code unchanged.
    return -1;
}

void DlgRotate::StoreToCut()
{
    if (loading_ || !current_) return;
    if (const int code = checkedCode(); code >= 0) current_->rotation = code;
    current_->flipHorizontal = chkHFlip_->isChecked();
    current_->flipVertical = chkVFlip_->isChecked();
}

void DlgRotate::DrawPreview()
{
    if (!current_) return;
    // The turning and flipping work on a copy, rotation first, so the cut's own picture is
    // unchanged; since this reads the cut, StoreToCut must run before it.
    Bitmap32 turned = current_->picture;
    RotatePicture(turned, current_->rotation);
    if (current_->flipHorizontal) FlipHorizontal(turned);
    if (current_->flipVertical) FlipVertical(turned);

    Bitmap32& view = ImgView_->bitmap();
    view.clear(0);
    if (!turned.empty()) {
        const IntRect r = FitRect(0, 0, view.width(), view.height(), turned.width(), turned.height(), true, false);
        QImage target = view.view();
        QPainter p(&target);
        // Source mode writes the picture's pixels over the cleared view as they are, alpha
        // included.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.toQRect(), turned.constView());
    }
    ImgView_->bitmapChanged();
}

const Bitmap32& DlgRotate::previewBitmap() const { return ImgView_->bitmap(); }

void DlgRotate::rbSrcClick()
{
    StoreToCut();
    DrawPreview();
}

void DlgRotate::chkFlipClick()
{
    StoreToCut();
    DrawPreview();
}

void DlgRotate::btnPrevClick()
{
    if (cuts_.empty()) return;
    // Clamped at both ends; at the first or last cut the click reloads the same cut.
    cutIndex_ = std::max(cutIndex_ - 1, 0);
    SelectCut();
}

void DlgRotate::btnNextClick()
{
    if (cuts_.empty()) return;
    cutIndex_ = std::min(cutIndex_ + 1, int(cuts_.size()) - 1);
    SelectCut();
}

void DlgRotate::btnOkClick()
{
    // The controls are stored into the current cut once more before the dialog closes with 1.
    StoreToCut();
    done(1);
}

}  // namespace zib
