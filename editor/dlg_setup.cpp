/*
 * Builds the output settings dialog: three exclusive radio groups for frame size, bit rate and
 * format, plus OK and Cancel. The size buttons have no captions; they line up with the rows of a
 * painted picture that outlines and names each size. SetValues maps stored values to button
 * indexes, with fixed fallbacks, and GetValues maps the checked index back through kFrameSizes and
 * kBitRates. The file also supplies the range-checked texts used by the editor's settings combo
 * boxes.
 */
#include "editor/dlg_setup.h"

#include "controls/skin_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/pictures.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace zib {

using namespace palette;

namespace {

constexpr int kBodyWidth = 452, kBodyHeight = 318;
constexpr int kRowHeight = 24;
constexpr int kSizeTop = 44;

// Combo texts use a lowercase "k", while the radio captions below use "K"; both tables follow the
// bit-rate button order.
const char* const kBitRateCombo[] = {"300 k", "500 k", "700 k", "1.0 M", "1.2 M", "1.4 M", "1.6 M", "1.8 M", "2.0 M"};
const char* const kBitRateCaption[] = {"300 K", "500 K", "700 K", "1.0 M", "1.2 M",
                                       "1.4 M", "1.6 M", "1.8 M", "2.0 M"};
const char* const kSizeNames[] = {"rbRes240", "rbRes320", "rbRes400", "rbRes434", "rbRes460",
                                  "rbRes640", "rbRes720", "rbRes800", "rbRes1024"};
const char* const kRateNames[] = {"rb300", "rb500", "rb700", "rb1000", "rb1200", "rb1400", "rb1600", "rb1800", "rb2000"};

// The picture beside the size buttons: one row per size, with a small
// outline of the frame's shape.
QImage sizePicture()
{
    // One 24-pixel row per frame size, so the picture rows line up with the size buttons, which
    // also start at y 6 and step by 24.
    const int w = 170, h = int(kFrameSizes.size()) * kRowHeight;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < int(kFrameSizes.size()); ++i) {
        const FrameSize s = kFrameSizes[size_t(i)];
        const int y = i * kRowHeight;
        const double scale = 18.0 / 768.0;
        // Example: a 400 x 300 frame gives fh = 300 * 18 / 768 ≈ 7.0 and fw = 400 * 18 / 768 * 1.3
        // ≈ 12.2, centred in a 30-pixel column that starts at x 6.
        const double fw = s.width * scale * 1.3, fh = s.height * scale;
        p.setPen(QPen(kSlateLight, 1));
        p.setBrush(i % 2 ? QColor(0xFF, 0xF1, 0xDC) : QColor(0xE8, 0xEB, 0xF0));
        p.drawRect(QRectF(6 + (30 - fw) / 2, y + (kRowHeight - fh) / 2, fw, fh));
        p.setPen(kText);
        p.setFont(koreanFont(12));
        p.drawText(QRect(44, y, w - 44, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, FrameSizeText(i));
    }
    return img;
}

QLabel* heading(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setFont(koreanFont(12, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kSlateDark);
    l->setPalette(p);
    // Sizes the label to its text before placing it, since no geometry is given.
    l->adjustSize();
    l->move(x, y);
    return l;
}

QWidget* whitePanel(QWidget* parent, const char* name, const QRect& r)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(r);
    w->setAttribute(Qt::WA_StyledBackground);
    // Scoping the rule by object name keeps the white background and border off the child radio
    // buttons; WA_StyledBackground lets a plain QWidget paint it.
    w->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #c4c8d0; }").arg(name));
    return w;
}

}  // namespace

QString FrameSizeText(int index)
{
    // Out-of-range indexes give an empty string.
    if (index < 0 || index >= int(kFrameSizes.size()))
        return {};
    return QStringLiteral("%1 x %2 px").arg(kFrameSizes[size_t(index)].width).arg(kFrameSizes[size_t(index)].height);
}

QString BitRateComboText(int index)
{
    if (index < 0 || index >= int(std::size(kBitRateCombo)))
        return {};
    return QString::fromLatin1(kBitRateCombo[index]);
}

DlgSetup::DlgSetup(QWidget* parent) : FrmBase(parent)
{
    setObjectName("DlgSetup");
    setWindowTitle(QStringLiteral("환경설정"));
    setModal(true);
    btnMinimize()->hide();
    btnMaximize()->hide();
    setBodySize(kBodyWidth, kBodyHeight);
    QWidget* b = body();
    fillBackground(b, kPaper);

    // Frame sizes: buttons without captions beside the picture of sizes.
    heading(b, QStringLiteral("크기"), 16, 14);
    QWidget* sizePanel = whitePanel(b, "pnlSize", QRect(12, kSizeTop - 6, 214, 9 * kRowHeight + 12));
    auto* Image1 = new QLabel(sizePanel);
    Image1->setObjectName("Image1");
    Image1->setPixmap(QPixmap::fromImage(sizePicture()));
    Image1->adjustSize();
    // The captionless buttons occupy x 12 to 32, so the picture starts just to their right.
    Image1->move(36, 6);
    sizeGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* rb = new QRadioButton(sizePanel);
        rb->setObjectName(kSizeNames[i]);
        rb->setGeometry(12, 6 + i * kRowHeight, 20, kRowHeight);
        sizeGroup_->addButton(rb, i);
        rbRes_[size_t(i)] = rb;
    }

    // Formats.
    heading(b, QStringLiteral("형식"), 244, 14);
    QWidget* Panel1 = whitePanel(b, "Panel1", QRect(240, kSizeTop - 6, 200, 62));
    formatGroup_ = new QButtonGroup(this);
    rbWMV_ = new QRadioButton(QStringLiteral("WMV 9"), Panel1);
    rbWMV_->setObjectName("rbWMV");
    rbWMV_->setGeometry(12, 6, 180, 24);
    rbFLV_ = new QRadioButton(QStringLiteral("FLV (H.263)"), Panel1);
    rbFLV_->setObjectName("rbFLV");
    rbFLV_->setGeometry(12, 32, 180, 24);
    formatGroup_->addButton(rbWMV_, 0);
    formatGroup_->addButton(rbFLV_, 1);

    // Bit rates, three to a row.
    heading(b, QStringLiteral("품질"), 244, 114);
    QWidget* Panel2 = whitePanel(b, "Panel2", QRect(240, 138, 200, 3 * 28 + 12));
    rateGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* rb = new QRadioButton(QString::fromLatin1(kBitRateCaption[i]), Panel2);
        rb->setObjectName(kRateNames[i]);
        // Example: i = 5 lands in column 2, row 1, at x = 10 + 126 = 136 and y = 6 + 28 = 34.
        rb->setGeometry(10 + (i % 3) * 63, 6 + (i / 3) * 28, 62, 26);
        rateGroup_->addButton(rb, i);
        rbRate_[size_t(i)] = rb;
    }

    // Runs after all eighteen radio buttons exist, so each gets the same font.
    for (QRadioButton* rb : findChildren<QRadioButton*>())
        rb->setFont(koreanFont(12));

    btnOk_ = makeSkinButton(b, "btnOk", QStringLiteral("확인"));
    btnCancel_ = makeSkinButton(b, "btnCancel", QStringLiteral("취소"));
    // OK sits at x = 452 - 12 - 176 - 8 = 256 and Cancel at 352, both at y 274.
    btnOk_->setGeometry(kBodyWidth - 12 - 2 * 88 - 8, kBodyHeight - 44, 88, 30);
    btnCancel_->setGeometry(kBodyWidth - 12 - 88, kBodyHeight - 44, 88, 30);
    // The default button is the one Enter presses.
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &DlgSetup::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &DlgSetup::btnCancelClick);

    // Design defaults.
    rbRes_[2]->setChecked(true);
    rbRate_[3]->setChecked(true);
    rbWMV_->setChecked(true);

    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void DlgSetup::SetValues(int32_t width, int32_t bitRate, int32_t codec)
{
    const int size = FrameSizeIndexOfWidth(width);
    // A width found in no row falls back to kDefaultSizeIndex.
    rbRes_[size_t(size < 0 ? kDefaultSizeIndex : size)]->setChecked(true);
    const int rate = BitRateIndexOf(bitRate);
    // A bit rate found in no row falls back to button 3.
    rbRate_[size_t(rate < 0 ? 3 : rate)]->setChecked(true);
    (codec == kFormatFlv ? rbFLV_ : rbWMV_)->setChecked(true);
}

void DlgSetup::GetValues(int32_t& width, int32_t& height, int32_t& bitRate, int32_t& codec) const
{
    // Takes the first checked button; the exclusive group allows at most one.
    for (size_t i = 0; i < rbRes_.size(); ++i)
        if (rbRes_[i]->isChecked()) {
            width = kFrameSizes[i].width;
            height = kFrameSizes[i].height;
            break;
        }
    for (size_t i = 0; i < rbRate_.size(); ++i)
        if (rbRate_[i]->isChecked()) {
            bitRate = kBitRates[i];
            break;
        }
    // Anything but WMV checked, including neither, reports FLV.
    codec = rbWMV_->isChecked() ? kFormatWmv : kFormatFlv;
}

// accept() and reject() give the caller the standard dialog results.
void DlgSetup::btnOkClick() { accept(); }

void DlgSetup::btnCancelClick() { reject(); }

}  // namespace zib
