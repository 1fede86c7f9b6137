/*
 * Converts colours between the class library's packed layout (red in the low byte) and QColor, and
 * font sizes between points and negative pixel heights at 96 pixels per inch. chooseFont and
 * chooseColour run their dialogs through execModal and write back only when the dialog is
 * accepted. FontDialog fills its widgets from a FontChoice with setChoice and reads them back with
 * choice(). Each edit calls updateSample, which keeps the colour swatch and the sample text in
 * step. The colour has no widget of its own: it lives in colour_, and only setChoice and the
 * colour button change it.
 */
#include "editor/ui/common_dialogs.h"

#include "editor/ui/modal.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include <cmath>

namespace zib {

namespace {

QColor qcolorOf(uint32_t winColour)
{
    // The value goes through resolveWinColor before its bytes are split. Red is the lowest byte,
    // green the next and blue the third, so 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
    const uint32_t c = resolveWinColor(winColour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

uint32_t winColourOf(const QColor& c)
{
    // This is the inverse packing: alpha is dropped and the top byte stays 0, so QColor(0x80,
    // 0xFF, 0) gives 0x0000FF80.
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

}  // namespace

// For 9 points: 9 x 96 / 72 = 12, stored as -12. For 11 points: 14.67 rounds to 15, stored as -15.
int fontHeightForSize(int points) { return -int(std::lround(points * 96.0 / 72.0)); }

int fontSizeForHeight(int height)
{
    // Either sign is accepted. A height of -15 gives 15 x 0.75 = 11.25, which rounds back to 11,
    // so sizes survive the round trip.
    const int h = height < 0 ? -height : height;
    return int(std::lround(h * 72.0 / 96.0));
}

FontChoice fontChoiceOf(const Font& f)
{
    FontChoice c;
    c.name = f.name;
    c.size = fontSizeForHeight(f.height);
    c.colour = f.color;
    c.bold = f.bold();
    c.italic = f.italic();
    return c;
}

void applyFontChoice(const FontChoice& c, Font& f)
{
    f.name = c.name;
    f.height = fontHeightForSize(c.size);
    f.color = c.colour;
    // Only the bold and italic bits are cleared and set again; every other style bit in f.style is
    // kept.
    f.style = (f.style & ~uint32_t(fsBold | fsItalic)) | (c.bold ? fsBold : 0u) | (c.italic ? fsItalic : 0u);
}

bool chooseFont(QWidget* parent, const QString& title, FontChoice& font)
{
    FontDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setChoice(font);
    // On Cancel, font is left exactly as passed in.
    if (execModal(dlg) != QDialog::Accepted)
        return false;
    font = dlg.choice();
    return true;
}

bool chooseColour(QWidget* parent, const QString& title, uint32_t& colour)
{
    // The dialog opens on the current colour.
    QColorDialog dlg(qcolorOf(colour), parent);
    dlg.setWindowTitle(title);
    if (execModal(dlg) != QDialog::Accepted)
        return false;
    colour = winColourOf(dlg.currentColor());
    return true;
}

// ---------------------------------------------------------------- FontDialog

FontDialog::FontDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FontDialog");
    setWindowTitle(QStringLiteral("Font"));
    auto* grid = new QGridLayout(this);
    cbFace_ = new QFontComboBox(this);
    cbFace_->setObjectName("cbFace");
    // The box is editable so that a face name not in the list can be typed and returned by
    // choice().
    cbFace_->setEditable(true);
    edtSize_ = new QSpinBox(this);
    edtSize_->setObjectName("edtSize");
    // setValue clamps a size outside 1 to 200, so setChoice can change such a size.
    edtSize_->setRange(1, 200);
    chkBold_ = new QCheckBox(QStringLiteral("굵게"), this);
    chkBold_->setObjectName("chkBold");
    chkItalic_ = new QCheckBox(QStringLiteral("기울임꼴"), this);
    chkItalic_->setObjectName("chkItalic");
    pnlColour_ = new QLabel(this);
    pnlColour_->setObjectName("pnlColour");
    pnlColour_->setFixedSize(46, 20);
    pnlColour_->setFrameShape(QFrame::Box);
    pnlColour_->setAutoFillBackground(true);
    auto* btnColour = new QPushButton(QStringLiteral("색상..."), this);
    btnColour->setObjectName("btnColour");
    lblSample_ = new QLabel(QStringLiteral("가나다 AaBbYyZz"), this);
    lblSample_->setObjectName("lblSample");
    lblSample_->setAlignment(Qt::AlignCenter);
    lblSample_->setMinimumSize(260, 64);
    lblSample_->setFrameShape(QFrame::StyledPanel);
    lblSample_->setAutoFillBackground(true);

    grid->addWidget(new QLabel(QStringLiteral("글꼴"), this), 0, 0);
    grid->addWidget(cbFace_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("크기"), this), 1, 0);
    grid->addWidget(edtSize_, 1, 1);
    grid->addWidget(chkBold_, 1, 2);
    grid->addWidget(chkItalic_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("색"), this), 2, 0);
    grid->addWidget(pnlColour_, 2, 1);
    grid->addWidget(btnColour, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("보기"), this), 3, 0);
    grid->addWidget(lblSample_, 3, 1, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    grid->addWidget(buttons, 4, 0, 1, 4);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnColour, &QPushButton::clicked, this, &FontDialog::chooseColour);
    connect(cbFace_, &QFontComboBox::currentTextChanged, this, &FontDialog::updateSample);
    connect(edtSize_, &QSpinBox::valueChanged, this, &FontDialog::updateSample);
    connect(chkBold_, &QCheckBox::toggled, this, &FontDialog::updateSample);
    connect(chkItalic_, &QCheckBox::toggled, this, &FontDialog::updateSample);
    // Paints the sample once with the default widget values, before any setChoice.
    updateSample();
}

void FontDialog::setChoice(const FontChoice& c)
{
    const QString face = QString::fromStdString(c.name);
    // setCurrentFont replaces the edit text with the face it matched, so setEditText must come
    // after it to restore the name exactly as given.
    cbFace_->setCurrentFont(QFont(face));
    // A face the system lacks keeps its name; the text renderer maps it.
    cbFace_->setEditText(face);
    edtSize_->setValue(c.size);
    chkBold_->setChecked(c.bold);
    chkItalic_->setChecked(c.italic);
    // No signal fires for colour_, so the updateSample call below is what repaints the swatch; the
    // widget setters above may already have called updateSample several times.
    colour_ = c.colour;
    updateSample();
}

FontChoice FontDialog::choice() const
{
    FontChoice c;
    // The edit text is returned, not the matched font, so a typed or missing face keeps its name.
    c.name = cbFace_->currentText().toStdString();
    c.size = edtSize_->value();
    c.colour = colour_;
    c.bold = chkBold_->isChecked();
    c.italic = chkItalic_->isChecked();
    return c;
}

void FontDialog::chooseColour()
{
    uint32_t c = colour_;
    // The free function must be qualified here, because the member of the same name would hide it.
    // The dialog works on a copy, so Cancel leaves colour_ unchanged.
    if (zib::chooseColour(this, QStringLiteral("색상선택"), c)) {
        colour_ = c;
        updateSample();
    }
}

void FontDialog::updateSample()
{
    QPalette pal = pnlColour_->palette();
    pal.setColor(QPalette::Window, qcolorOf(colour_));
    pnlColour_->setPalette(pal);

    // The sample uses the point size directly, not the 96-dpi pixel height.
    QFont f(cbFace_->currentText());
    f.setPointSize(edtSize_->value());
    f.setBold(chkBold_->isChecked());
    f.setItalic(chkItalic_->isChecked());
    lblSample_->setFont(f);
    QPalette sp = lblSample_->palette();
    const QColor text = qcolorOf(colour_);
    sp.setColor(QPalette::WindowText, text);
    // Light texts (white, yellow) are read on a dark ground.
    const int luma = (299 * text.red() + 587 * text.green() + 114 * text.blue()) / 1000;
    sp.setColor(QPalette::Window, luma > 160 ? QColor(64, 64, 64) : QColor(255, 255, 255));
    lblSample_->setPalette(sp);
}

}  // namespace zib
