/*
 * Draws the editor's basket of cuts as a strip of fixed panels over the EditModel's Basket. The
 * model holds the cuts, the first shown index, the selection and how many panels fit, and
 * DrawCutPanels copies the visible part onto the panels. Clicks on thumbnails, check boxes, delete
 * marks and transition marks, and on the move, scroll and clear buttons, each change the Basket,
 * redraw, and emit basketChanged through changed(). BasketHost gives access to the player and the
 * settings; the av library grabs a thumbnail when the player cannot. Panels are built once and are
 * only shown or hidden; a resize recounts how many fit.
 */
#include "editor/basket_strip.h"

#include "av/media_helpers.h"
#include "av/zibav.h"
#include "controls/hint.h"
#include "controls/image_button.h"
#include "editor/dlg_make_cover.h"
#include "editor/dlg_set_effect.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "engine/util_common.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zib {

namespace {

// Times are in ticks of 100 ns: 10,000 per millisecond and 10,000,000 per second.
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kTicksPerSecond = 10'000'000;

// Strip layout.
constexpr int kStripHeight = 125;
constexpr int kScrollButtonWidth = 18;
constexpr int kFirstPanelLeft = 24;
constexpr int kPanelStep = 130;
constexpr int kPanelTop = 5;
// The button row sits 4 pixels under the 125-pixel strip, at 129, and the whole widget is 30
// pixels taller, 159.
constexpr int kRowTop = kStripHeight + 4;
constexpr int kTotalHeight = kRowTop + 30;
// Side of the black square picture a cut gets when no frame can be grabbed.
constexpr int kBlackThumbSide = 128;

const QColor kStripColour(0xDD, 0xE0, 0xE6);
const QColor kPanelColour(0xFF, 0xFF, 0xFF);

const char* const kPanelHint = "전환효과|동영상 장면이 전환될 경우 장면전환 효과를 설정합니다.";
const char* const kStripHint =
    "|동영상클립을 합성하려면 체크박스에 표시하십시오. 표지는 맨 앞으로, 엔딩크레딧은 맨 뒤에 배치합니다. "
    "화면이 크고 품질이 높으면 압축시간이 오래 소요됩니다.";
const char* const kCoverExists = "이미 제작한 표지가 있습니다.\r\n\r\n새로 작업하려면 기존표지를 삭제 하십시오.";
const char* const kCoverCannotMove = "\"표지\"는 이동할 수 없습니다.";
const char* const kEndingCannotMove = "\"엔딩크레딧\"은 이동할 수 없습니다.";
const char* const kClearQuestion = "바구니를 모두 비우겠습니까?";

// Panel n (1-based) starts at 24 + (n - 1) * 130: panel 1 at 24, panel 3 at 284, panel 8 at 934.
int panelLeft(int n) { return kFirstPanelLeft + (n - 1) * kPanelStep; }

// The picture of the tip shown while the basket is empty.
QImage basketTipImage()
{
    // Drawn into a transparent 420 by 64 image; the half-pixel inset keeps the 1-pixel antialiased
    // border on whole pixels.
    const QSize size(420, 64);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xB4, 0xB8, 0xC2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 235));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x9D, 0x14));
    p.drawRoundedRect(QRectF(12, 14, 36, 36), 5, 5);
    // A film strip cut by a line: the mark of the basket.
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(18 + i * 9, 20, 6, 5));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(18 + i * 9, 39, 6, 5));
    p.drawRect(QRectF(17, 28, 26, 8));
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0x33, 0x37, 0x42));
    p.drawText(QRect(60, 10, size.width() - 70, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("편집 바구니가 비어 있습니다."));
    p.setPen(QColor(0x5A, 0x60, 0x6E));
    p.drawText(QRect(60, 32, size.width() - 70, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("플레이어에서 구간을 정하고 자르기를 누르면 이곳에 담깁니다."));
    return img;
}

QPixmap thumbnailOf(const Bitmap32& picture)
{
    // The result always has the fixed thumbnail size and is black where there is no picture; a
    // picture of any size is stretched to fill it, without keeping its aspect ratio.
    QImage img(BasketStrip::kThumbWidth, BasketStrip::kThumbHeight, QImage::Format_ARGB32);
    img.fill(Qt::black);
    if (!picture.empty()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(img.rect(), picture.constView());
    }
    return QPixmap::fromImage(img);
}

// The cut's number and its duration side by side between the check box and
// the transition mark, each as wide as its text with a gap between them; a
// long number that would run into the duration makes both a little smaller.
void layoutNumberAndTime(QLabel* number, QLabel* time, const QFont& font, int left, int right)
{
    constexpr int kTop = 94, kHeight = 14, kGap = 4;
    constexpr qreal kSmallestPoints = 6.0;
    QFont f = font;
    int numberWidth = 0, timeWidth = 0;
    // Shrinks the font by half a point per pass until both texts and the gap fit. For example,
    // with left 22 and right 91 there are 69 pixels; a number 20 wide and a time 50 wide need 74,
    // so the font drops by 0.5 points and both are measured again.
    for (;;) {
        const QFontMetrics m(f);
        numberWidth = m.horizontalAdvance(number->text()) + 1;
        timeWidth = m.horizontalAdvance(time->text()) + 1;
        // The second test stops before a step would go under 6 points, so a text that never fits
        // ends at the smallest size reached.
        if (numberWidth + kGap + timeWidth <= right - left || f.pointSizeF() - 0.5 < kSmallestPoints)
            break;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    number->setFont(f);
    time->setFont(f);
    number->setGeometry(left, kTop, numberWidth, kHeight);
    // The time is right-aligned at `right`, unless the number reaches that far; then it starts
    // just after the number and the gap.
    time->setGeometry(std::max(left + numberWidth + kGap, right - timeWidth), kTop, timeWidth, kHeight);
}

// The tag property holds the panel's 0-based index, which eventFilter reads back to find the
// panel.
QLabel* clickLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry, int tag)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setProperty("tag", tag);
    return l;
}

}  // namespace

QString hmsOfTicks(int64_t ticks)
{
    // Ticks become whole milliseconds (truncated) and are clamped to 0..INT32_MAX to fit
    // FormatHMS's 32-bit argument; e.g. 12,345,678 ticks are 1,234 ms.
    const int64_t ms = std::clamp<int64_t>(ticks / kTicksPerMs, 0, std::numeric_limits<int32_t>::max());
    return QString::fromStdString(FormatHMS(int32_t(ms)));
}

BasketStrip::BasketStrip(EditModel& model, BasketHost& host, av::Library& library, QWidget* parent)
    : QWidget(parent), model_(model), host_(host), library_(library)
{
    setObjectName("basketStrip");
    // A click on the strip, a cut or its labels takes the keyboard focus
    // from whatever had it (a button that Enter would press).
    setFocusPolicy(Qt::ClickFocus);
    buildControls();
    // The initial width fits eight panels: panelLeft(8) is 934, plus the 18-pixel right scroll
    // button and 8 pixels of margin, 960.
    resize(panelLeft(8) + kScrollButtonWidth + 8, kTotalHeight);
    setMinimumHeight(kTotalHeight);
    // Order matters: panels are counted before the first draw, because DrawCutPanels fills only
    // the model's visiblePanels.
    countVisiblePanels();
    showTip();
    DrawCutPanels();
}

BasketStrip::~BasketStrip() = default;

void BasketStrip::buildControls()
{
    QFont f = font();
    f.setPointSize(8);
    // The 8-point font on the strip is inherited by the child labels, and layoutNumberAndTime
    // starts shrinking from it.
    setFont(f);

    pnlClipBack_ = new QFrame(this);
    pnlClipBack_->setObjectName("pnlClipBack");
    fillBackground(pnlClipBack_, kStripColour);
    setHint(pnlClipBack_, QString::fromUtf8(kStripHint));

    const QSize scrollSize(kScrollButtonWidth, kThumbHeight);
    imgClipLeft_ = makeGlyphButton(pnlClipBack_, "imgClipLeft", Glyph::Prev, scrollSize);
    // The left scroll button is fixed; resizeEvent places the right one against the width.
    imgClipLeft_->move(3, kPanelTop + 4);
    setHint(imgClipLeft_, QStringLiteral("|앞쪽에 있는 동영상클립을 계속 표시합니다."));
    connect(imgClipLeft_, &ImageButton::clicked, this, &BasketStrip::actCutBasePrevExecute);
    imgClipRight_ = makeGlyphButton(pnlClipBack_, "imgClipRight", Glyph::Next, scrollSize);
    setHint(imgClipRight_, QStringLiteral("|뒷쪽에 있는 동영상클립을 계속 표시합니다."));
    connect(imgClipRight_, &ImageButton::clicked, this, &BasketStrip::actCutBaseNextExecute);

    // All kPanelCount panels exist from the start, hidden; DrawCutPanels shows the ones that hold
    // a cut.
    for (int n = 1; n <= Basket::kPanelCount; ++n) buildPanel(n);

    pnlBasketTip_ = new QFrame(pnlClipBack_);
    pnlBasketTip_->setObjectName("pnlBasketTip");
    imgBasketTip_ = new QLabel(pnlBasketTip_);
    imgBasketTip_->setObjectName("imgBasketTip");
    imgBasketTip_->setPixmap(QPixmap::fromImage(basketTipImage()));
    imgBasketTip_->adjustSize();
    // The tip picture at the panel's top left and the panel sized to it.
    imgBasketTip_->move(0, 0);
    pnlBasketTip_->resize(imgBasketTip_->size());

    const QSize stepSize(26, 22);
    btnClipFirst_ = makeGlyphButton(this, "btnClipFirst", Glyph::First, stepSize);
    btnClipPrev_ = makeGlyphButton(this, "btnClipPrev", Glyph::Prev, stepSize);
    btnClipNext_ = makeGlyphButton(this, "btnClipNext", Glyph::Next, stepSize);
    btnClipLast_ = makeGlyphButton(this, "btnClipLast", Glyph::Last, stepSize);
    // Four 26-pixel buttons 3 pixels apart, at x 4, 33, 62 and 91; x ends at 120, and the hint
    // label starts 10 further, at 130.
    int x = 4;
    for (ImageButton* b : {btnClipFirst_, btnClipPrev_, btnClipNext_, btnClipLast_}) {
        b->move(x, kRowTop + 3);
        x += stepSize.width() + 3;
    }
    setHint(btnClipFirst_, QStringLiteral("맨 앞으로|선택한 동영상클립을 맨 앞으로 옮깁니다."));
    setHint(btnClipPrev_, QStringLiteral("앞으로|선택한 동영상클립을 한 칸 앞으로 옮깁니다."));
    setHint(btnClipNext_, QStringLiteral("뒤로|선택한 동영상클립을 한 칸 뒤로 옮깁니다."));
    setHint(btnClipLast_, QStringLiteral("맨 뒤로|선택한 동영상클립을 맨 뒤로 옮깁니다."));
    connect(btnClipFirst_, &ImageButton::clicked, this, &BasketStrip::actClipFirstExecute);
    connect(btnClipPrev_, &ImageButton::clicked, this, &BasketStrip::actClipPrevExecute);
    connect(btnClipNext_, &ImageButton::clicked, this, &BasketStrip::actClipNextExecute);
    connect(btnClipLast_, &ImageButton::clicked, this, &BasketStrip::actClipLastExecute);

    Label2_ = makeLabel(this, "Label2", QStringLiteral("편집하려면 체크박스 표시, 편집제외 하려면 체크박스 해제"),
                        QRect(x + 10, kRowTop + 3, 330, 22));
    Label2_->setStyleSheet(QStringLiteral("color: #4B4B4B;"));
    lblClipTotalTime_ = makeLabel(this, "lblClipTotalTime", QStringLiteral("편집시간 00:00:00"),
                                  QRect(0, kRowTop + 3, 140, 22));
    lblClipTotalTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblClipTotalTime_->font();
    bold.setBold(true);
    lblClipTotalTime_->setFont(bold);
    // resizeEvent places this button at the right and the total time label against it.
    btnClearBasket_ = makePushButton(this, "btnClearBasket", QStringLiteral("비우기"));
    connect(btnClearBasket_, &ImageButton::clicked, this, &BasketStrip::btnClearBasketClick);
}

void BasketStrip::buildPanel(int n)
{
    // Panel n occupies slot n - 1, and that index is also its tag.
    Panel& p = panels_[size_t(n - 1)];
    const int tag = n - 1;
    p.pnl = new QFrame(pnlClipBack_);
    p.pnl->setObjectName(QStringLiteral("pnlCut%1").arg(n));
    p.pnl->setGeometry(panelLeft(n), kPanelTop, kPanelWidth, kPanelHeight);
    p.pnl->setFrameShape(QFrame::NoFrame);
    p.pnl->setAutoFillBackground(true);
    QPalette pal = p.pnl->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    p.pnl->setPalette(pal);

    // The thumbnail and the red frame over it both carry the tag and are filtered, so a press on
    // either selects the cut.
    p.img = clickLabel(p.pnl, QStringLiteral("imgCut%1").arg(n), {}, QRect(3, 4, kThumbWidth, kThumbHeight), tag);
    p.img->setPixmap(thumbnailOf(Bitmap32()));
    p.img->installEventFilter(this);
    p.shp = new QFrame(p.pnl);
    p.shp->setObjectName(QStringLiteral("shpCut%1").arg(n));
    p.shp->setGeometry(p.img->geometry());
    p.shp->setProperty("tag", tag);
    // A transparent box with a red border, the size of the thumbnail, shown only on the selected
    // cut's panel.
    p.shp->setStyleSheet(QStringLiteral("QFrame { border: 2px solid red; background: transparent; }"));
    p.shp->installEventFilter(this);
    p.shp->hide();

    p.chk = new QCheckBox(p.pnl);
    p.chk->setObjectName(QStringLiteral("chkCut%1").arg(n));
    p.chk->setGeometry(6, 93, 16, 16);
    p.chk->setProperty("tag", tag);
    // clicked fires only on a user click, not on the setChecked in DrawCutPanels, so a redraw does
    // not write back into the model.
    connect(p.chk, &QCheckBox::clicked, this, [this, tag] { CheckCutClip(tag); });
    ignoreDoubleClickPress(p.chk);
    p.lbl = clickLabel(p.pnl, QStringLiteral("lblCut%1").arg(n), QStringLiteral("#%1").arg(n),
                       QRect(22, 94, 22, 14), tag);
    p.lblTime = clickLabel(p.pnl, QStringLiteral("lblCutTime%1").arg(n), QStringLiteral("00:00:00"),
                           QRect(43, 94, 50, 14), tag);

    p.pnlEffect = clickLabel(p.pnl, QStringLiteral("pnlEffect%1").arg(n), QStringLiteral("E"), QRect(93, 94, 15, 13),
                             tag);
    p.pnlEffect->setAlignment(Qt::AlignCenter);
    p.pnlEffect->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid #7A7F8C; background: #EEF0F4; color: #333742; font-weight: bold; }"));
    p.pnlEffect->setCursor(Qt::PointingHandCursor);
    setHint(p.pnlEffect, QString::fromUtf8(kPanelHint));
    onClick(p.pnlEffect, [this, tag] { pnlEffectClick(tag); });

    // Only the object name depends on n here: panels 6 and 7 use the pnlDelCut prefix and the
    // others use lblDelCut.
    const QString delName = (n == 6 || n == 7) ? QStringLiteral("pnlDelCut%1").arg(n) : QStringLiteral("lblDelCut%1").arg(n);
    p.lblDel = clickLabel(p.pnl, delName, QStringLiteral("x"), QRect(110, 92, 12, 16), tag);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSize(10);
    courier.setBold(true);
    p.lblDel->setFont(courier);
    p.lblDel->setStyleSheet(QStringLiteral("color: red;"));
    p.lblDel->setAlignment(Qt::AlignCenter);
    p.lblDel->setCursor(Qt::PointingHandCursor);
    onClick(p.lblDel, [this, tag] { lblDelCutClick(tag); });

    // Hidden until DrawCutPanels finds a cut for it.
    p.pnl->hide();
}

int BasketStrip::visiblePanels() const { return model_.basket.visiblePanels; }

QSize BasketStrip::minimumSizeHint() const
{
    // The row under the strip: the move buttons, then the edit time and the
    // clear button at the right.  The strip: its scroll buttons round the
    // tip, or round one cut.
    const int row = btnClipLast_->geometry().right() + 1 + 10 + lblClipTotalTime_->width() + 12 +
                    btnClearBasket_->width() + 4;
    // The strip needs both scroll buttons with 3 pixels each, and the wider of the tip picture
    // (420) and one panel with its margin.
    const int strip = 2 * (kScrollButtonWidth + 3) + std::max(pnlBasketTip_->width(), kPanelWidth + 6);
    return {std::max(row, strip), kTotalHeight};
}

void BasketStrip::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int w = width();
    pnlClipBack_->setGeometry(0, 0, w, kStripHeight);
    imgClipRight_->move(w - kScrollButtonWidth - 3, kPanelTop + 4);
    btnClearBasket_->move(w - btnClearBasket_->width() - 4, kRowTop);
    lblClipTotalTime_->move(btnClearBasket_->x() - lblClipTotalTime_->width() - 12, kRowTop + 3);
    // The hint label is hidden once the total time label would cover it.
    Label2_->setVisible(Label2_->geometry().right() < lblClipTotalTime_->x());
    // Order matters: the right scroll button is moved before counting, because panels reaching its
    // x are hidden, and counting precedes the draw.
    countVisiblePanels();
    placeTip();
    DrawCutPanels();
}

void BasketStrip::countVisiblePanels()
{
    int visible = 0;
    for (int n = 1; n <= Basket::kPanelCount; ++n) {
        QFrame* p = panels_[size_t(n - 1)].pnl;
        // Panels lie left to right, so the count equals the number of leading panels whose right
        // edge ends before the right scroll button.
        if (p->x() + p->width() >= imgClipRight_->x())
            p->hide();
        else
            ++visible;
    }
    // The count goes into the model, and DrawCutPanels reads it back as visiblePanels.
    model_.basket.SetVisiblePanels(visible);
}

void BasketStrip::placeTip()
{
    const int leftEdge = imgClipLeft_->x() + imgClipLeft_->width();
    const int free = imgClipRight_->x() - leftEdge;
    // The tip is centred between the scroll buttons and vertically in the strip; when it is wider
    // or taller than the space, it stays at the left edge or the top.
    pnlBasketTip_->move(leftEdge + std::max(0, (free - pnlBasketTip_->width()) / 2),
                        std::max(0, (pnlClipBack_->height() - pnlBasketTip_->height()) / 2));
}

void BasketStrip::showTip()
{
    // raise keeps the tip above the panels that share its parent.
    pnlBasketTip_->setVisible(model_.basket.empty());
    pnlBasketTip_->raise();
}

void BasketStrip::DrawCutPanels()
{
    const Basket& b = model_.basket;
    // Panel i shows cut firstShown + i; a panel past the last cut is hidden.
    for (int i = 0; i < b.visiblePanels && i < Basket::kPanelCount; ++i) {
        const Panel& p = panels_[size_t(i)];
        const int index = b.firstShown + i;
        if (!b.valid(index)) {
            p.pnl->hide();
            continue;
        }
        const CutInfo* cut = b.at(index);
        p.lbl->setText(QStringLiteral("#%1").arg(index + 1));
        p.lbl->setStyleSheet(QStringLiteral("color: blue;"));
        // The time label shows the cut's length, its end less its start.
        p.lblTime->setText(hmsOfTicks(subTimeSaturated(cut->end, cut->start)));
        // The number and the time fit between the check box's right edge (22) and 2 pixels before
        // the transition mark (91).
        layoutNumberAndTime(p.lbl, p.lblTime, font(), p.chk->geometry().right() + 1, p.pnlEffect->x() - 2);
        p.chk->setChecked(cut->checked);
        p.img->setPixmap(thumbnailOf(cut->picture));
        p.shp->setVisible(index == b.selected);
        p.pnl->show();
    }
    // Every draw also refreshes the tip and the total time.
    showTip();
    ShowEditTime();
}

void BasketStrip::ShowEditTime()
{
    lblClipTotalTime_->setText(QStringLiteral("편집시간 ") + hmsOfTicks(model_.basket.SelectedTime()));
    lblClipTotalTime_->setStyleSheet(QStringLiteral("color: green;"));
}

void BasketStrip::ClearCuts()
{
    // Empties the model without redrawing; btnClearBasketClick redraws afterwards.
    model_.basket.Clear();
    showTip();
}

void BasketStrip::CheckAll(bool on)
{
    model_.basket.SetAllChecked(on);
    DrawCutPanels();
    changed();
}

void BasketStrip::changed() { emit basketChanged(); }

void BasketStrip::AddCutFromPlayer()
{
    // With no settings chosen, the host runs the settings command first; if none are chosen even
    // then, no cut is added.
    if (!model_.settings.chosen) {
        host_.runSettingsCommand();
        if (!model_.settings.chosen) return;
    }
    const QString file = host_.playerFileName();
    const std::string path = file.toStdString();
    const int64_t start = host_.playerRangeStart();
    const int64_t end = host_.playerRangeEnd();

    // The thumbnail comes from the first source that yields a picture: the player's current frame,
    // then GrabFrameWithMediaDet at the start in milliseconds, then the library at the start in
    // ticks, and finally a 128-pixel black square.
    Bitmap32 picture;
    if (!host_.playerGrabFrame(picture)) picture = Bitmap32();
    if (picture.empty()) GrabFrameWithMediaDet(path, start / kTicksPerMs, picture, 0, 0, library_);
    if (picture.empty() && (!library_.grabFrameAt(path, start, picture) || picture.empty())) picture = Bitmap32();
    if (picture.empty()) picture = Bitmap32(kBlackThumbSide, kBlackThumbSide, color32(0, 0, 0));

    Basket& b = model_.basket;
    // ShowNewCut is given the index the model assigned to the inserted cut, before the redraw.
    const int index = b.InsertCut(path, &picture, start, end);
    b.ShowNewCut(index);
    DrawCutPanels();
    changed();
}

void BasketStrip::showInPlayer(int index)
{
    const Basket& b = model_.basket;
    if (!b.valid(index)) return;
    const CutInfo* cut = b.at(index);
    // Only video cuts play; a cut of any other kind closes the player.
    if (cut->kind == CutKind::Video)
        host_.playerOpen(QString::fromStdString(cut->sourceFile), cut->start, cut->end);
    else
        host_.playerClose();
}

void BasketStrip::SelectCutClip(int tag)
{
    Basket& b = model_.basket;
    // The model turns the panel's tag into a cut index; a press on the cut that is already
    // selected only redraws.
    const int index = b.indexOfPanel(tag);
    if (index != b.selected && b.valid(index)) {
        b.selected = index;
        showInPlayer(index);
        changed();
    }
    DrawCutPanels();
}

void BasketStrip::CheckCutClip(int tag)
{
    Basket& b = model_.basket;
    const int index = b.indexOfPanel(tag);
    // The tag check guards the panels_ index; the box's state after the click becomes the cut's
    // checked state.
    if (b.valid(index) && tag >= 0 && tag < Basket::kPanelCount) {
        b.SetChecked(index, panels_[size_t(tag)].chk->isChecked());
        changed();
    }
    // The total time is refreshed even when nothing changed.
    ShowEditTime();
}

void BasketStrip::lblDelCutClick(int tag)
{
    Basket& b = model_.basket;
    // The model decides what follows a delete: whether to close the player, which cut to show, and
    // whether anything was deleted at all; only a real delete emits the change.
    const Basket::DeleteResult r = b.Delete(b.indexOfPanel(tag));
    if (r.closePlayer) host_.playerClose();
    if (r.showInPlayer >= 0) showInPlayer(r.showInPlayer);
    DrawCutPanels();
    if (r.deleted) changed();
}

void BasketStrip::pnlEffectClick(int tag)
{
    Basket& b = model_.basket;
    const int index = b.indexOfPanel(tag);
    if (!b.valid(index)) return;
    CutInfo* cut = b.at(index);
    DlgSetEffect dlg(this);
    dlg.setEffect(cut->transitionEffect);
    dlg.setSeconds(cut->transitionSeconds);
    // 1 is the dialog's accept result; on any other result the cut keeps its effect and duration.
    if (execModal(dlg) == 1) {
        cut->transitionEffect = dlg.effect();
        cut->transitionSeconds = dlg.seconds();
        changed();
    }
}

void BasketStrip::actMakeCoverExecute()
{
    if (!host_.checkSettingsChosen()) return;
    host_.playerPause();
    Basket& b = model_.basket;
    // Only one cover is allowed; the user must delete the old one before making another.
    if (b.hasCover()) {
        showInfo(this, QString::fromUtf8(kCoverExists));
        return;
    }
    DlgMakeCover dlg(this);
    // The setting combos are read into the model before the cover size is taken from it.
    host_.readSettingCombos();
    dlg.SetCoverSize(model_.settings.width, model_.settings.height);
    if (execModal(dlg) != 1) return;

    model_.coverPicture = Bitmap32();
    // The delay is cut to whole seconds and clamped into int32, so the product with
    // kTicksPerSecond stays within int64; e.g. 4.7 seconds give 4 and an end of 40,000,000 ticks.
    const double seconds = std::trunc(dlg.delaySeconds());
    model_.coverSeconds = int32_t(std::clamp(seconds, 0.0, double(std::numeric_limits<int32_t>::max())));
    dlg.RenderCover(model_.coverPicture);
    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Cover;
    cut->start = 0;
    cut->end = int64_t(model_.coverSeconds) * kTicksPerSecond;
    cut->checked = true;
    // A cover that rendered nothing leaves the cut's default picture.
    if (!model_.coverPicture.empty()) cut->picture = model_.coverPicture;
    b.InsertCover(std::move(cut));
    DrawCutPanels();
    changed();
}

// The int carries a Basket::Move; only the move to the first place leaves the player running.
void BasketStrip::moveSelected(int move, bool pausePlayer)
{
    if (pausePlayer) host_.playerPause();
    switch (model_.basket.MoveSelected(Basket::Move(move))) {
    case Basket::MoveResult::None: break;
    case Basket::MoveResult::Moved:
        DrawCutPanels();
        changed();
        break;
    case Basket::MoveResult::RefusedCover: showInfo(this, QString::fromUtf8(kCoverCannotMove)); break;
    case Basket::MoveResult::RefusedEnding: showInfo(this, QString::fromUtf8(kEndingCannotMove)); break;
    }
}

void BasketStrip::actClipFirstExecute() { moveSelected(int(Basket::Move::First), false); }
void BasketStrip::actClipPrevExecute() { moveSelected(int(Basket::Move::Prev), true); }
void BasketStrip::actClipNextExecute() { moveSelected(int(Basket::Move::Next), true); }
void BasketStrip::actClipLastExecute() { moveSelected(int(Basket::Move::Last), true); }

void BasketStrip::btnClearBasketClick()
{
    Basket& b = model_.basket;
    // An empty basket is cleared without asking; otherwise only a No answer keeps the cuts.
    if (!b.empty()) {
        host_.playerPause();
        MessageRequest r;
        r.parent = this;
        r.kind = MessageKind::Question;
        r.text = QString::fromUtf8(kClearQuestion);
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.defaultButton = QMessageBox::No;
        if (showMessage(r) == QMessageBox::No) return;
    }
    host_.playerClose();
    ClearCuts();
    DrawCutPanels();
    changed();
}

void BasketStrip::actCutBasePrevExecute()
{
    // Scrolling changes only which cuts are shown, so it emits no change.
    model_.basket.ScrollPrev();
    DrawCutPanels();
}

void BasketStrip::actCutBaseNextExecute()
{
    model_.basket.ScrollNext();
    DrawCutPanels();
}

bool BasketStrip::eventFilter(QObject* watched, QEvent* event)
{
    const QVariant tagValue = watched->property("tag");
    // Objects without a tag, or with one out of range, pass to the default handling.
    if (!tagValue.isValid()) return QWidget::eventFilter(watched, event);
    const int tag = tagValue.toInt();
    if (tag < 0 || tag >= Basket::kPanelCount) return QWidget::eventFilter(watched, event);
    const Panel& p = panels_[size_t(tag)];
    // A press selects (the second press of a double click is no press).
    if (event->type() == QEvent::MouseButtonPress && (watched == p.img || watched == p.shp)) {
        SelectCutClip(tag);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zib
