/*
 * Lets the user pick a transition effect and its length in seconds, and previews the choice live.
 * buildControls lays out two stacked labels per cell plus the preview, seconds field and buttons.
 * A click sets effect_, and ShowSelection hides the top label of the chosen cell. StartPreview
 * then hands the engine the other sample picture with the chosen effect and starts Timer_.
 * TimerTimer renders from the milliseconds elapsed since that start. On OK, the random choice is
 * turned into a concrete effect and the typed seconds are clamped.
 */
#include "editor/dlg_set_effect.h"

#include "controls/hint.h"
#include "controls/image_button.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "platform/widgets/image_view.h"
#include "transitions/zibeffect.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace zib {

namespace {

constexpr int kCellWidth = 55;
constexpr int kCellHeight = 47;
constexpr int kCellGap = 5;
constexpr int kTimerMs = 30;
const QColor kBackColour(243, 243, 243);

const char* const kHintNone = "No를 선택하면, 전체 이미지에 효과를 적용하지 않습니다.";
const char* const kHintRandom = "“random”을 선택하면, 제공하는 모든 효과를 전체 이미지에 무작위로 적용합니다.";
const char* const kHintEffect = "각 이미지에 넣을 효과를 개별적으로 선택합니다.";

// Column and row (from 0) of each cell in the 3 x 5 grid.
constexpr std::array<std::pair<int, int>, DlgSetEffect::kCellCount> kCellPlaces = {{
    {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2},
    {0, 3}, {0, 4}, {2, 3}, {1, 3}, {1, 4}, {2, 4},
}};

// The transition engine of the movie writer behind the dialog's interface.
class OwnEngine : public DlgSetEffect::Engine {
public:
    void EffectInit(int32_t w, int32_t h) override { e_.EffectInit(w, h); }
    void EffectSetPicture(const Bitmap32& p, int32_t effect) override { e_.EffectSetPicture(p, effect); }
    void EffectRender(Bitmap32& target, int32_t progress) override { e_.EffectRender(target, progress); }
    void EffectRelease() override { e_.EffectRelease(); }

private:
    // Wrapped engine that every call above forwards to unchanged.
    EffectEngine e_;
};

// Sample 0: an evening landscape; sample 1: a night sea.
Bitmap32 paintSample(int index)
{
    // Both samples are drawn at the preview's size, so the frames the engine returns fit ImgView_
    // at (0, 0).
    const int w = DlgSetEffect::kPreviewWidth;
    const int h = DlgSetEffect::kPreviewHeight;
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(0xF6, 0x97, 0x79));
        sky.setColorAt(0.6, QColor(0xFD, 0xC6, 0x8D));
        p.fillRect(img.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xF4, 0x67));
        p.drawEllipse(QPointF(140, 62), 24, 24);
        QPainterPath hills;
        hills.moveTo(0, h);
        hills.lineTo(0, 100);
        hills.cubicTo(50, 70, 90, 120, 130, 95);
        hills.cubicTo(160, 80, 185, 90, w, 84);
        hills.lineTo(w, h);
        hills.closeSubpath();
        p.setBrush(QColor(0x5E, 0x5C, 0xA7));
        p.drawPath(hills);
        QPainterPath near;
        near.moveTo(0, h);
        near.lineTo(0, 125);
        near.cubicTo(60, 108, 120, 140, w, 118);
        near.lineTo(w, h);
        near.closeSubpath();
        p.setBrush(QColor(0x2F, 0x32, 0x93));
        p.drawPath(near);
    } else {
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(0x0B, 0x1A, 0x3A));
        sky.setColorAt(0.55, QColor(0x00, 0x72, 0xBB));
        sky.setColorAt(1, QColor(0x16, 0xBB, 0xB4));
        p.fillRect(img.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        p.drawEllipse(QPointF(48, 38), 16, 16);
        p.setBrush(QColor(0x0B, 0x1A, 0x3A));
        p.drawEllipse(QPointF(56, 33), 14, 14);
        p.setBrush(QColor(0xFF, 0xF7, 0x9A));
        const QPointF stars[] = {{100, 20}, {130, 45}, {170, 18}, {185, 60}, {20, 70}, {150, 70}};
        for (const QPointF& s : stars) p.drawEllipse(s, 1.6, 1.6);
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 170), 2));
        p.setBrush(Qt::NoBrush);
        for (int row = 0; row < 3; ++row) {
            QPainterPath wave;
            const double y = 100 + row * 16;
            wave.moveTo(-10, y);
            for (int x = -10; x < w + 20; x += 30) wave.cubicTo(x + 8, y - 6, x + 22, y + 6, x + 30, y);
            p.drawPath(wave);
        }
    }
    return Bitmap32::fromImage(img);
}

// Short caption shown under each cell's picture; unknown effect numbers get an empty caption.
const char* cellName(int32_t effect)
{
    switch (effect) {
    case 0: return "No";
    case DlgSetEffect::kRandomEffect: return "random";
    case EffectEngine::kCrossfade: return "페이드";
    case EffectEngine::kWipeRight: return "오른쪽";
    case EffectEngine::kWipeLeft: return "왼쪽";
    case EffectEngine::kWipeDown: return "아래로";
    case EffectEngine::kWipeUp: return "위로";
    case EffectEngine::kPushLeft: return "밀기";
    case EffectEngine::kIris: return "원형";
    case EffectEngine::kBox: return "사각";
    case EffectEngine::kBlinds: return "블라인드";
    case EffectEngine::kCheckerboard: return "체크";
    case EffectEngine::kDissolve: return "흩어짐";
    case EffectEngine::kClock: return "시계";
    case EffectEngine::kZoom: return "확대";
    // Any number not in the table, for example 2, falls through to here.
    default: return "";
    }
}

// A cell's picture: the effect half way between the two samples, with its
// name under it; the selected look has an orange frame.
QImage cellImage(int32_t effect, bool selected)
{
    const int pictureHeight = 33;
    QImage img(kCellWidth, kCellHeight, QImage::Format_ARGB32);
    // Filling the whole cell first leaves a two-pixel frame in this colour around the 51 x 33
    // picture and behind the caption.
    img.fill(selected ? QColor(0xFF, 0x9D, 0x14) : QColor(0x46, 0x4A, 0x55));
    QPainter p(&img);
    const QRect pictureRect(2, 2, kCellWidth - 4, pictureHeight);
    // "None" and "random" have no single transition to render, so they get a dark box with a large
    // centred glyph instead.
    if (effect == 0 || effect == DlgSetEffect::kRandomEffect) {
        p.fillRect(pictureRect, QColor(0x33, 0x37, 0x42));
        QFont f = p.font();
        f.setPixelSize(effect == 0 ? 15 : 20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0xE8, 0xEA, 0xEF));
        p.drawText(pictureRect, Qt::AlignCenter, effect == 0 ? QStringLiteral("—") : QStringLiteral("?"));
    } else {
        // Each cell uses a throwaway engine sized to the picture rectangle, separate from the
        // dialog's engine_, so building the grid never disturbs the preview state.
        EffectEngine e;
        e.EffectInit(pictureRect.width(), pictureRect.height());
        e.EffectSetPicture(DlgSetEffect::samplePicture(0), 0);
        e.EffectSetPicture(DlgSetEffect::samplePicture(1), effect);
        Bitmap32 frame;
        // The still is rendered at progress 450, a fixed point taken from the transition into
        // sample 1.
        e.EffectRender(frame, 450);
        p.drawImage(pictureRect.topLeft(), frame.constView());
    }
    // The caption font is bold only for the selected look, matching its darker text on the orange
    // frame.
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(selected);
    p.setFont(f);
    p.setPen(selected ? QColor(0x33, 0x1A, 0x00) : QColor(0xF2, 0xF3, 0xF6));
    p.drawText(QRect(0, pictureHeight + 2, kCellWidth, kCellHeight - pictureHeight - 2), Qt::AlignCenter,
               QString::fromUtf8(cellName(effect)));
    return img;
}

}  // namespace

const Bitmap32& DlgSetEffect::samplePicture(int index)
{
    // Function-local static: both samples are painted once, on first use, and shared by every
    // dialog and cell image afterwards.
    static const Bitmap32 samples[2] = {paintSample(0), paintSample(1)};
    // Any index other than 0 returns sample 1, so an out-of-range index never reads past the
    // array.
    return samples[index == 0 ? 0 : 1];
}

DlgSetEffect::DlgSetEffect(QWidget* parent, Engine* engine) : FrmBase(parent)
{
    setWindowTitle(QStringLiteral("효과"));
    setObjectName("DlgSetEffect");
    btnMinimize()->hide();
    btnMaximize()->hide();
    if (engine) {
        engine_ = engine;
    } else {
        // The dialog owns this engine through ownEngine_; a caller-supplied engine is only
        // borrowed.
        ownEngine_ = std::make_unique<OwnEngine>();
        engine_ = ownEngine_.get();
    }
    // Default random source returns 0 to n - 1 and treats n of 0 or less as 0; setRandom can
    // replace it.
    random_ = [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; };
    elapsed_.start();
    // Default clock is milliseconds since construction; TimerTimer only uses differences from
    // startTick_, so the zero point does not matter.
    clock_ = [this] { return elapsed_.elapsed(); };
    // The controls must exist before the lines below use ImgView_.
    buildControls();

    // The preview shows sample 0 until the first choice.
    engine_->EffectInit(kPreviewWidth, kPreviewHeight);
    ImgView_->bitmap().setSize(kPreviewWidth, kPreviewHeight);
    ImgView_->bitmap().draw(0, 0, samplePicture(0));
    ImgView_->bitmapChanged();
    // Gives the engine a first picture, so the first StartPreview has something to transition
    // from.
    engine_->EffectSetPicture(ImgView_->bitmap(), 0);
}

DlgSetEffect::~DlgSetEffect()
{
    // Stopping the timer first means no further tick calls EffectRender after the engine is
    // released.
    Timer_->stop();
    engine_->EffectRelease();
}

void DlgSetEffect::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    const int gridLeft = 14;
    const int gridTop = 14;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int32_t effect = kCellEffects[size_t(cell)];
        // Example: cell 11 sits at column 2, row 3, so x = 14 + 2 * 60 = 134 and y = 14 + 3 * 52 =
        // 170.
        const QRect place(gridLeft + kCellPlaces[size_t(cell)].first * (kCellWidth + kCellGap),
                          gridTop + kCellPlaces[size_t(cell)].second * (kCellHeight + kCellGap), kCellWidth,
                          kCellHeight);
        // Cell 0 and cell 1 get their own hints; every effect cell shares the third.
        const QString hint = QString::fromUtf8(cell == 0 ? kHintNone : cell == 1 ? kHintRandom : kHintEffect);
        // Look 0 is the unselected picture and look 1 the selected one; both share the same place
        // and the same click handler.
        for (int look = 0; look < 2; ++look) {
            auto* l = new QLabel(b);
            l->setObjectName(QStringLiteral("%1_%2")
                                 .arg(look == 0 ? QStringLiteral("imgSelectEffectOver")
                                                : QStringLiteral("imgSelectEffectDown"))
                                 .arg(cell));
            l->setGeometry(place);
            l->setPixmap(QPixmap::fromImage(cellImage(effect, look == 1)));
            // The effect number rides on the label as "tag" and the cell index as "cell"; the
            // handler itself receives only the cell.
            l->setProperty("tag", effect);
            l->setProperty("cell", cell);
            l->setCursor(Qt::PointingHandCursor);
            setHint(l, hint);
            onClick(l, [this, cell] { imgSelectEffectOver_0Click(cell); });
            (look == 0 ? over_ : down_)[size_t(cell)] = l;
        }
        // The unselected label sits on top, so the selected look shows only where ShowSelection
        // hides it.
        over_[size_t(cell)]->raise();
    }

    // Right edge of the grid plus an 18-pixel gap: 14 + 165 + 10 + 18 = 207.
    const int right = gridLeft + 3 * kCellWidth + 2 * kCellGap + 18;
    pnlPreview_ = makePanel(b, "pnlPreview", QRect(right, gridTop, 202, 152), QColor(0x46, 0x4A, 0x55));
    ImgView_ = new ImageView(pnlPreview_);
    ImgView_->setObjectName("ImgView");
    // The 202 x 152 panel shows a one-pixel border around the 200 x 150 view.
    ImgView_->setGeometry(1, 1, kPreviewWidth, kPreviewHeight);
    ImgView_->setFrameShape(QFrame::NoFrame);
    ImgView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImgView_->setAutoSelect(false);

    const int rowTop = gridTop + 152 + 18;
    auto* label3 = makeLabel(b, "Label3", QStringLiteral("적용시간 "), QRect(right, rowTop, 60, 22));
    label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This starting text is replaced by seconds_ in showEvent.
    edtEfxDelay_ = new QLineEdit(QStringLiteral("3"), b);
    edtEfxDelay_->setObjectName("edtEfxDelay");
    edtEfxDelay_->setGeometry(right + 64, rowTop, 46, 22);
    edtEfxDelay_->setAlignment(Qt::AlignRight);
    auto* upDown = new QWidget(b);
    upDown->setObjectName("UpDown");
    upDown->setGeometry(right + 111, rowTop, 16, 22);
    upDownUp_ = new QToolButton(upDown);
    upDownUp_->setObjectName("UpDownUp");
    upDownUp_->setArrowType(Qt::UpArrow);
    upDownUp_->setGeometry(0, 0, 16, 11);
    // With auto-repeat, holding an arrow keeps stepping the seconds.
    upDownUp_->setAutoRepeat(true);
    upDownDown_ = new QToolButton(upDown);
    upDownDown_->setObjectName("UpDownDown");
    upDownDown_->setArrowType(Qt::DownArrow);
    upDownDown_->setGeometry(0, 11, 16, 11);
    upDownDown_->setAutoRepeat(true);
    connect(upDownUp_, &QToolButton::clicked, this, [this] { stepSeconds(1); });
    connect(upDownDown_, &QToolButton::clicked, this, [this] { stepSeconds(-1); });
    makeLabel(b, "Label2", QStringLiteral("초"), QRect(right + 132, rowTop, 30, 22));

    Timer_ = new QTimer(this);
    Timer_->setObjectName("Timer");
    // Ticks only trigger redraws; progress comes from clock_, so a late tick skips ahead instead
    // of slowing the preview.
    Timer_->setInterval(kTimerMs);
    connect(Timer_, &QTimer::timeout, this, &DlgSetEffect::TimerTimer);

    const int bodyWidth = right + 202 + 14;
    // Grid height plus margins: 14 + 235 + 20 + 14 = 283.
    const int bodyHeight = gridTop + 5 * kCellHeight + 4 * kCellGap + 14;
    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnCancel_ = makePushButton(b, "btnCancel", QStringLiteral("취소"));
    // Cancel sits 14 pixels in from the bottom-right corner, and OK 8 pixels to its left.
    btnCancel_->move(bodyWidth - 14 - btnCancel_->width(), bodyHeight - 14 - btnCancel_->height());
    btnOk_->move(btnCancel_->x() - 8 - btnOk_->width(), btnCancel_->y());
    connect(btnOk_, &ImageButton::clicked, this, &DlgSetEffect::btnOkClick);
    connect(btnCancel_, &ImageButton::clicked, this, &DlgSetEffect::btnCancelClick);
    setBodySize(bodyWidth, bodyHeight);
}

void DlgSetEffect::showEvent(QShowEvent* e)
{
    FrmBase::showEvent(e);
    // Applies an effect set through setEffect before the dialog appears; a value matching no cell
    // leaves every top label visible, so none looks selected.
    ShowSelection();
    // Example: seconds_ of 150 shows "100", and -4 shows "0".
    edtEfxDelay_->setText(QString::number(std::clamp(seconds_, kMinSeconds, kMaxSeconds)));
}

void DlgSetEffect::stepSeconds(int delta)
{
    bool ok = false;
    int v = edtEfxDelay_->text().trimmed().toInt(&ok);
    // Text that is not a number steps from the stored seconds instead, so "abc" with seconds_ 5
    // and the up arrow gives "6".
    if (!ok) v = std::clamp(seconds_, kMinSeconds, kMaxSeconds);
    // The step is clamped, so "100" plus one stays "100".
    edtEfxDelay_->setText(QString::number(std::clamp(v + delta, kMinSeconds, kMaxSeconds)));
}

void DlgSetEffect::ShowSelection()
{
    for (int cell = 0; cell < kCellCount; ++cell)
        over_[size_t(cell)]->setVisible(kCellEffects[size_t(cell)] != effect_);
}

void DlgSetEffect::imgSelectEffectOver_0Click(int cell)
{
    // Ignores cell indexes outside the grid.
    if (cell < 0 || cell >= kCellCount) return;
    effect_ = kCellEffects[size_t(cell)];
    ShowSelection();
    StartPreview();
}

int32_t DlgSetEffect::RandomEffect()
{
    // The twelve cells after "none" and "random" up to the last but one:
    // the effect of the last cell (16) is offered only by its own cell.
    constexpr int offered = kCellCount - 3;
    // The clamp guards a replaced random source: a result of 40 becomes 11, giving cell 13 and
    // effect 15. An empty source gives cell 2 and effect 1.
    const int n = std::clamp(random_ ? random_(offered) : 0, 0, offered - 1);
    return kCellEffects[size_t(n + 2)];
}

void DlgSetEffect::StartPreview()
{
    Timer_->stop();
    // The random cell draws a fresh concrete effect on every click, so repeated clicks preview
    // different effects.
    const int32_t previewEffect = effect_ == kRandomEffect ? RandomEffect() : effect_;
    // Alternates the target picture. With phase_ 0, sample 1 is set and phase_ becomes 1; the next
    // click sets sample 0 and returns phase_ to 0.
    engine_->EffectSetPicture(samplePicture(phase_ == 0 ? 1 : 0), previewEffect);
    phase_ = phase_ + 1 > 1 ? 0 : phase_ + 1;
    // Records when this run starts; restarting mid-run discards the old progress.
    startTick_ = clock_();
    Timer_->start();
}

void DlgSetEffect::TimerTimer()
{
    const int64_t progress = clock_() - startTick_;
    // A clock that went backwards also ends the run rather than rendering a negative progress.
    const bool last = progress < 0 || progress > EffectEngine::kMaxProgress;
    if (last) Timer_->stop();
    // The preview ends on the finished picture, whatever tick came last.
    Bitmap32 frame;
    engine_->EffectRender(frame, last ? EffectEngine::kMaxProgress : int32_t(progress));
    // An empty frame leaves the last picture in the view untouched.
    if (!frame.empty()) {
        ImgView_->bitmap().draw(0, 0, frame);
        ImgView_->bitmapChanged();
    }
}

bool DlgSetEffect::previewRunning() const { return Timer_->isActive(); }

const Bitmap32& DlgSetEffect::previewBitmap() const { return ImgView_->bitmap(); }

void DlgSetEffect::btnOkClick()
{
    bool ok = false;
    const int typed = edtEfxDelay_->text().trimmed().toInt(&ok);
    // Example: " 250 " reads as 250 and is stored as 100; "x" is stored as 1.
    seconds_ = ok ? std::clamp(typed, kMinSeconds, kMaxSeconds) : 1;
    // Resolving the random cell here means effect() never returns kRandomEffect after OK.
    if (effect_ == kRandomEffect) effect_ = RandomEffect();
    // Result 1 means OK; btnCancelClick closes with 2 and leaves effect_ and seconds_ as they
    // were.
    done(1);
}

void DlgSetEffect::btnCancelClick() { done(2); }

}  // namespace zib
