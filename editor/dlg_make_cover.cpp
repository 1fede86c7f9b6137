/*
 * A cover-picture dialog: a canvas bitmap holds the background, a flat colour or a photo scaled to
 * cover it, and text boxes lie on it as layers. The font, style and colour controls act on the
 * selected box; with no box selected, a colour repaints the whole canvas instead. layerSelected
 * copies a box's settings back into the controls. The constructor sets two replaceable hooks,
 * random_ for box offsets and colorChooser_ for the colour dialog, then builds the controls and a
 * 480 x 360 canvas. After exec, RenderCover flattens canvas and boxes into one opaque picture, and
 * delaySeconds gives the display time.
 */
#include "editor/dlg_make_cover.h"

#include "controls/image_button.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "engine/layers/text_layer.h"
#include "platform/widgets/image_view.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace zib {

namespace {

// The canvas area is 520 x 400; swatches sit on a pitch of 13 x 14 pixels (size plus gap).
const QColor kBackColour(243, 243, 243);
constexpr int kViewWidth = 520;
constexpr int kViewHeight = 400;
constexpr int kSwatchWidth = 11;
constexpr int kSwatchHeight = 12;
constexpr int kSwatchGap = 2;

// Rows of the palette in RGB (four rows of eleven).
constexpr uint32_t kPaletteRows[4][11] = {
    {0xF69779, 0xFDC68D, 0xFFF79A, 0xC6DF9B, 0xA3D49D, 0x7BCDC9, 0x6CCFF8, 0x7CA6D8, 0x8981BD, 0xF39BC1, 0xF5999E},
    {0xF16C4D, 0xFBAF5B, 0xFFF467, 0xABD372, 0x7DC573, 0x16BBB4, 0x00BFF3, 0x428CCB, 0x5E5CA7, 0xEF6EA7, 0xF16C7D},
    {0xEE1D23, 0xF7941D, 0xFFF100, 0x8EC63D, 0x37B54A, 0x00A99E, 0x00AFF0, 0x0072BB, 0x2F3293, 0xED008C, 0xEE105B},
    {0xFFFFFF, 0xE6E6E6, 0xCDCDCD, 0xA8A8A8, 0x9A9A9A, 0x747474, 0x4B4B4B, 0x000000, 0xBC8C80, 0x945428, 0x7A0001},
};
// Colour of the one-pixel frame drawn round swatch 4.
constexpr uint32_t kFrameColour = 0xBBBBBB;

// Swatches are numbered down the columns: swatch n takes row (n-1) % 4 and column (n-1) / 4, so
// swatch 5 is row 0, column 1, 0xFDC68D. The index stays inside the 4 x 11 table while
// kSwatchCount is at most 44.
constexpr std::array<uint32_t, DlgMakeCover::kSwatchCount> makePalette()
{
    std::array<uint32_t, DlgMakeCover::kSwatchCount> p{};
    for (int n = 1; n <= DlgMakeCover::kSwatchCount; ++n) p[size_t(n - 1)] = kPaletteRows[(n - 1) % 4][(n - 1) / 4];
    return p;
}

// Faces offered first, as the editor names them; the fonts of the system follow.
const char* const kKoreanFaces[] = {"굴림", "굴림체", "돋움", "돋움체", "바탕", "바탕체", "궁서", "궁서체"};

// The colour is also kept, without its alpha byte, in the "rgb" property; swatchClick reads it
// back from there, e.g. 0xFFEE1D23 is stored as 0xEE1D23.
QWidget* colourPanel(QWidget* parent, const QString& name, const QRect& geometry, QRgb rgb)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    fillBackground(w, QColor::fromRgb(rgb));
    w->setProperty("rgb", uint(rgb & 0xFFFFFF));
    w->setCursor(Qt::PointingHandCursor);
    return w;
}

QToolButton* speedButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* greyLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    QLabel* l = makeLabel(parent, name, text, geometry);
    l->setStyleSheet(QStringLiteral("color: #4B4B4B;"));
    return l;
}

}  // namespace

// Built once, at static initialisation, from the row table.
const std::array<uint32_t, DlgMakeCover::kSwatchCount> DlgMakeCover::kPalette = makePalette();

DlgMakeCover::DlgMakeCover(QWidget* parent) : LayerDialog(parent)
{
    setObjectName("DlgMakeCover");
    setWindowTitle(QStringLiteral("글추가"));
    btnMinimize()->hide();
    btnMaximize()->hide();
    // Returns 0 to n-1, and 0 for n of 0 or less.
    random_ = [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; };
    // Runs a modal colour dialog starting at c; a cancelled dialog gives nullopt, which
    // actSelectColorExecute ignores.
    colorChooser_ = [this](const QColor& c) -> std::optional<QColor> {
        QColorDialog dlg(c, this);
        dlg.setWindowTitle(QStringLiteral("Set color"));
        if (execModal(dlg) != QDialog::Accepted) return std::nullopt;
        return dlg.selectedColor();
    };
    // Must come before the lines below, which use ImgView_, cbFont_ and pnSelectColor_ made there.
    buildControls();

    // The canvas starts at 480 x 360, cleared to transparent black.
    ImgView_->bitmap().setSize(480, 360);
    ImgView_->bitmapChanged();
    cbFont_->setCurrentIndex(0);  // 굴림
    // The selected-colour panel starts black.
    setSelectColor(Qt::black);
}

DlgMakeCover::~DlgMakeCover() = default;

void DlgMakeCover::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    // The canvas.
    Panel1_ = makePanel(b, "Panel1", QRect(12, 12, kViewWidth + 2, kViewHeight + 2), QColor(0x9A, 0x9A, 0x9A));
    createView(Panel1_, QPoint(), false);
    // Inside a one-pixel frame, scroll bars as needed: the cover's own zoom
    // buttons below leave them alone.
    ImgView_->setGeometry(1, 1, kViewWidth, kViewHeight);
    ImgView_->setFrameShape(QFrame::NoFrame);
    setScrollBars(true);
    // The memo of a box being edited follows the box while it is dragged.
    connect(ImgView_, &ImageView::layerMoved, this, [this] { UpdateEditorPlace(); });

    // Zoom buttons and the help lines under the canvas.
    const int underTop = 12 + kViewHeight + 2 + 8;
    btnActual_ = speedButton(b, "btnActual", QStringLiteral("1:1"), QRect(12, underTop, 40, 24));
    btnFit_ = speedButton(b, "btnFit", QStringLiteral("Fit"), QRect(56, underTop, 40, 24));
    btnZoomIn_ = speedButton(b, "btnZoomIn", QStringLiteral("－"), QRect(100, underTop, 28, 24));
    btnZoomOut_ = speedButton(b, "btnZoomOut", QStringLiteral("＋"), QRect(132, underTop, 28, 24));
    btnZoomIn_->setToolTip(QStringLiteral("축소"));
    btnZoomOut_->setToolTip(QStringLiteral("확대"));
    connect(btnActual_, &QToolButton::clicked, ImgView_, &ImageView::zoomActual);
    connect(btnZoomIn_, &QToolButton::clicked, ImgView_, &ImageView::zoomIn);
    connect(btnZoomOut_, &QToolButton::clicked, ImgView_, &ImageView::zoomOut);
    // Fit has no slot of its own on the view; it applies the scale fitScale() returns.
    connect(btnFit_, &QToolButton::clicked, this, [this] { ImgView_->setScale(fitScale()); });
    makeLabel(b, "Label7", QStringLiteral("화면크기 :"), QRect(180, underTop, 62, 24));
    // Placeholder text until SetCoverSize sets the real size.
    lblRes_ = makeLabel(b, "lblRes", QStringLiteral("1024 x 768"), QRect(244, underTop, 100, 24));
    QFont bold = lblRes_->font();
    bold.setBold(true);
    lblRes_->setFont(bold);

    const char* const help[] = {
        "1. 글추가 > 글상자 더블클릭 > 내용입력 > 화면적용시간선택 > 화면공간 클릭",
        "2. 작업화면 > 글상자 선택 > 글꼴, 크기, 색상 변경 > 마우스로 문자위치 조절",
        "3. 편집영상이 클 수록 글자를 크게 하고 고딕체로 함(문자는 인코딩하면 깨짐)",
        "4. 작업화면 바탕 클릭 > 바탕색상 변경 또는 배경사진 클릭 > 표지배경 제작 ",
    };
    // The four help lines fall at y = 454, 472, 490 and 508.
    for (int i = 0; i < 4; ++i)
        greyLabel(b, QStringLiteral("lblHelp%1").arg(i + 1).toLatin1().constData(), QString::fromUtf8(help[i]),
                  QRect(14, underTop + 32 + i * 18, kViewWidth, 18));

    // The tools at the right.
    const int x = 12 + kViewWidth + 2 + 16;
    const int colWidth = 11 * (kSwatchWidth + kSwatchGap) + 10;
    int y = 12;
    btnAddText_ = makePushButton(b, "spSkinXFormButton1", QStringLiteral("글추가"));
    btnAddText_->move(x, y);
    btnDelText_ = makePushButton(b, "spSkinXFormButton2", QStringLiteral("글삭제"));
    btnDelText_->move(x + btnAddText_->width() + 6, y);
    connect(btnAddText_, &ImageButton::clicked, this, [this] { AddTextBox(); });
    connect(btnDelText_, &ImageButton::clicked, this, &DlgMakeCover::actTxtDelExecute);
    y += 36;
    btnBackImage_ = makePushButton(b, "btnBackImage", QStringLiteral("배경사진"));
    btnBackImage_->move(x, y);
    connect(btnBackImage_, &ImageButton::clicked, this, &DlgMakeCover::btnBackImageClick);
    y += 44;

    makeLabel(b, "Label1", QStringLiteral("글꼴"), QRect(x, y, 60, 18));
    y += 20;
    cbFont_ = new QComboBox(b);
    cbFont_->setObjectName("cbFont");
    cbFont_->setGeometry(x, y, colWidth + 50, 24);
    QStringList faces;
    for (const char* f : kKoreanFaces) faces << QString::fromUtf8(f);
    // System families follow the Korean faces, skipping any already listed so none appears twice.
    for (const QString& f : QFontDatabase::families())
        if (!faces.contains(f)) faces << f;
    cbFont_->addItems(faces);
    // layerSelected blocks this signal while it shows a box's font, so selecting a box does not
    // write back into it.
    connect(cbFont_, &QComboBox::currentIndexChanged, this, [this] { cbFontChange(); });
    y += 34;

    makeLabel(b, "Label2", QStringLiteral("모양"), QRect(x, y, 60, 18));
    y += 20;
    cbStyle_ = new QComboBox(b);
    cbStyle_->setObjectName("cbStyle");
    cbStyle_->setGeometry(x, y, colWidth + 50, 24);
    cbStyle_->addItems({QStringLiteral("보통"), QStringLiteral("기울임꼴"), QStringLiteral("굵게"),
                        QStringLiteral("굵은 기울임꼴")});
    cbStyle_->setCurrentIndex(0);
    connect(cbStyle_, &QComboBox::currentIndexChanged, this, [this] { cbStyleChange(); });
    y += 34;

    makeLabel(b, "Label3", QStringLiteral("색상"), QRect(x, y, 60, 18));
    y += 20;
    // Same row and column mapping as makePalette, so swatch n shows kPalette[n-1]; e.g. n = 6 is
    // row 1, column 1, at (x + 14, y + 15).
    for (int n = 1; n <= kSwatchCount; ++n) {
        const int row = (n - 1) % 4;
        const int col = (n - 1) / 4;
        const QRect place(x + 1 + col * (kSwatchWidth + kSwatchGap), y + 1 + row * (kSwatchHeight + kSwatchGap),
                          kSwatchWidth, kSwatchHeight);
        QWidget* parent = b;
        QRect geometry = place;
        // Swatch 4 (row 3, column 0, white) sits at (1,1) inside a frame panel one pixel larger on
        // each side; a click on that border reaches swatchClick with the frame, whose colour is
        // kFrameColour.
        if (n == 4) {
            pnCommonColor4Over_ = colourPanel(b, QStringLiteral("pnCommonColor4Over"), place.adjusted(-1, -1, 1, 1),
                                              kFrameColour);
            onClick(pnCommonColor4Over_, [this] { swatchClick(pnCommonColor4Over_); });
            parent = pnCommonColor4Over_;
            geometry = QRect(1, 1, kSwatchWidth, kSwatchHeight);
        }
        QWidget* s = colourPanel(parent, QStringLiteral("pnCommonColor%1").arg(n), geometry, kPalette[size_t(n - 1)]);
        onClick(s, [this, s] { swatchClick(s); });
        swatches_[size_t(n - 1)] = s;
    }
    // Past the four swatch rows: 4 * 14 + 8 = 64 pixels.
    y += 4 * (kSwatchHeight + kSwatchGap) + 8;
    // A preview only: it gets the arrow cursor, and no click handler is attached.
    pnSelectColor_ = colourPanel(b, QStringLiteral("pnSelectColor"), QRect(x, y + 5, 46, 17), 0);
    pnSelectColor_->setCursor(Qt::ArrowCursor);
    pnSelectColor_->setStyleSheet(QString());
    btnOtherColour_ = makePushButton(b, "spSkinXFormButton3", QStringLiteral("다른색상"));
    btnOtherColour_->move(x + 56, y);
    connect(btnOtherColour_, &ImageButton::clicked, this, &DlgMakeCover::actSelectColorExecute);
    y += 48;

    makeLabel(b, "Label4", QStringLiteral("화면적용시간"), QRect(x, y, 80, 24));
    edtDelay_ = new QSpinBox(b);
    edtDelay_->setObjectName("edtDelay");
    edtDelay_->setGeometry(x + 84, y, 56, 24);
    // Whole seconds from 0 to 30, 5 at first; delaySeconds returns the value as a double.
    edtDelay_->setRange(0, 30);
    edtDelay_->setSingleStep(1);
    edtDelay_->setValue(5);
    makeLabel(b, "Label5", QStringLiteral("초"), QRect(x + 146, y, 20, 24));

    // Body size: 550 + 153 + 50 + 16 = 769 wide and 422 + 32 + 72 + 16 = 542 high.
    const int bodyWidth = x + colWidth + 50 + 16;
    const int bodyHeight = underTop + 32 + 4 * 18 + 16;
    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnCancel_ = makePushButton(b, "btnCancel", QStringLiteral("취소"));
    // Cancel keeps a 16-pixel margin at the bottom right, and OK stands 8 pixels to its left; they
    // end the dialog with 1 and 2.
    btnCancel_->move(bodyWidth - 16 - btnCancel_->width(), bodyHeight - 16 - btnCancel_->height());
    btnOk_->move(btnCancel_->x() - 8 - btnOk_->width(), btnCancel_->y());
    connect(btnOk_, &ImageButton::clicked, this, [this] { done(1); });
    connect(btnCancel_, &ImageButton::clicked, this, [this] { done(2); });
    setBodySize(bodyWidth, bodyHeight);
}

void DlgMakeCover::SetCoverSize(int32_t width, int32_t height)
{
    lblRes_->setText(QStringLiteral("%1 x %2").arg(width).arg(height));
    // The label shows any size given, but the canvas is resized only for positive sizes the bitmap
    // allows; e.g. 0 x 720 changes the text but not the canvas.
    if (width <= 0 || height <= 0 || !Bitmap32::sizeAllowed(width, height)) return;
    setFrameSize(width, height);
}

double DlgMakeCover::delaySeconds() const { return edtDelay_->value(); }

// The preview panel's palette is the only store of the selected colour.
QColor DlgMakeCover::selectColor() const { return pnSelectColor_->palette().color(QPalette::Window); }

void DlgMakeCover::setSelectColor(const QColor& c)
{
    QPalette pal = pnSelectColor_->palette();
    pal.setColor(QPalette::Window, c);
    pnSelectColor_->setPalette(pal);
    pnSelectColor_->setProperty("rgb", uint(c.rgb() & 0xFFFFFF));
}

// Text boxes in the collection's order; other layers are skipped.
std::vector<TextLayer*> DlgMakeCover::textBoxes() const
{
    std::vector<TextLayer*> out;
    const LayerCollection& layers = ImgView_->layers();
    for (int i = 0; i < layers.count(); ++i)
        if (auto* t = dynamic_cast<TextLayer*>(layers.at(i))) out.push_back(t);
    return out;
}

// Only text boxes can be picked on the canvas.
bool DlgMakeCover::pickable(const Layer* layer) const { return dynamic_cast<const TextLayer*>(layer) != nullptr; }

void DlgMakeCover::layerSelected(Layer* layer)
{
    // Signals are blocked so showing the box's font and style does not run cbFontChange or
    // cbStyleChange back into it; a font missing from the list gives findText -1, which leaves the
    // combo blank.
    if (auto* box = dynamic_cast<TextLayer*>(layer)) {
        setSelectColor(QColor::fromRgb(winColorToColor32(box->colour)));
        cbFont_->blockSignals(true);
        cbFont_->setCurrentIndex(cbFont_->findText(QString::fromStdString(box->fontName)));
        cbFont_->blockSignals(false);
        cbStyle_->blockSignals(true);
        // Same style indexes cbStyleChange reads: 0 normal, 1 italic, 2 bold, 3 bold italic.
        cbStyle_->setCurrentIndex(box->bold && box->italic ? 3 : box->italic ? 1 : box->bold ? 2 : 0);
        cbStyle_->blockSignals(false);
    } else {
        const Bitmap32& canvas = ImgView_->bitmap();
        // With no box, the preview shows the canvas's top-left pixel as the background colour, the
        // photo's corner if one was drawn.
        const Color32 c = canvas.empty() ? 0 : canvas.pixel(0, 0);
        setSelectColor(QColor(redOf(c), greenOf(c), blueOf(c)));
    }
    ImgView_->viewport()->update();
}

TextLayer* DlgMakeCover::AddTextBox()
{
    auto* box = ImgView_->layers().create<TextLayer>();
    box->setScaled(true);
    box->fontName = cbFont_->currentText().toStdString();
    // New boxes start white in the combo's current font and style.
    box->colour = 0xFFFFFF;
    const int style = cbStyle_->currentIndex();
    box->italic = style == 1 || style == 3;
    box->bold = style == 2 || style == 3;
    // The clamp keeps the offset in 0 to 29 even if random_ is replaced by one giving other
    // values.
    const int r1 = std::clamp(random_(30), 0, 29);
    const int r2 = std::clamp(random_(30), 0, 29);
    // Centred in the view, then moved right and down by the random offsets, so boxes added one
    // after another rarely land on exactly the same spot.
    const int left = (ImgView_->width() - kBoxWidth) / 2 + r1;
    const int top = (ImgView_->height() - kBoxHeight) / 2 + r2;
    box->setLocation(QRectF(left, top, kBoxWidth, kBoxHeight));
    SelectLayer(box);
    box->update();
    return box;
}

void DlgMakeCover::actTxtDelExecute()
{
    TextLayer* box = selectedText();
    if (!box) return;
    // The selection is cleared before the box is removed, so it never names a removed layer.
    SelectLayer(nullptr);
    ImgView_->layers().remove(box);
    ImgView_->viewport()->update();
}

void DlgMakeCover::btnBackImageClick()
{
    const QString path = askOpenFileName(
        this, QStringLiteral("배경사진"),
        QStringLiteral("모든 그림|*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico|PNG 그림|*.png|GIF 그림|*.gif|"
                       "JPEG 그림|*.jpg;*.jpeg|비트맵|*.bmp|아이콘|*.ico"));
    // A cancelled file dialog ends quietly; only a file that cannot be read shows a message with
    // its path.
    if (path.isEmpty()) return;
    if (!LoadBackground(path))
        showInfo(this, QStringLiteral("그림 파일을 읽을 수 없습니다.\r\n\r\n%1").arg(path));
}

bool DlgMakeCover::LoadBackground(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Pictures larger than any frame are read at a reduced size.
    QSize size = reader.size();
    // E.g. a 10000 x 5000 file is read at 8192 x 4096.
    if (size.isValid() && (size.width() > 8192 || size.height() > 8192))
        reader.setScaledSize(size.scaled(8192, 8192, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;

    Bitmap32& canvas = ImgView_->bitmap();
    // With an empty canvas the picture is read but not drawn, and the call still reports success.
    if (canvas.empty()) return true;
    const int W = canvas.width();
    const int H = canvas.height();
    const int w = picture.width();
    const int h = picture.height();
    const float sx = float(W) / float(w);
    const float sy = float(H) / float(h);
    // The larger of the two ratios makes the picture cover the canvas and be cropped evenly.
    // Canvas 480 x 360 with picture 800 x 400: sx = 0.6, sy = 0.9, so the scale is 0.9, dw = 720,
    // dh = 360, drawn from x = -120, cutting 120 pixels off each side.
    const float scale = std::max(sx, sy);
    // The side that sets the scale fills the canvas exactly.
    const int dw = scale == sx ? W : int(std::trunc(float(w) * scale));
    const int dh = scale == sy ? H : int(std::trunc(float(h) * scale));
    QImage view = canvas.view();
    QPainter p(&view);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn with the painter's default blending, so transparent parts of the photo keep the canvas
    // colour beneath.
    p.drawImage(QRect((W - dw) / 2, (H - dh) / 2, dw, dh), picture);
    p.end();
    ImgView_->bitmapChanged();
    return true;
}

// With a box selected only its text colour changes; otherwise the canvas is cleared to the colour,
// erasing any background photo.
void DlgMakeCover::applyColour(const QColor& c)
{
    setSelectColor(c);
    if (TextLayer* box = selectedText()) {
        box->colour = color32ToWinColor(c.rgb());
        box->update();
    } else {
        ImgView_->bitmap().clear(color32(c.red(), c.green(), c.blue()));
        ImgView_->bitmapChanged();
    }
    ImgView_->viewport()->update();
}

void DlgMakeCover::pnCommonColorClick(QRgb rgb) { applyColour(QColor::fromRgb(rgb)); }

void DlgMakeCover::actSelectColorExecute()
{
    if (!colorChooser_) return;
    // Nothing changes when there is no chooser, it is cancelled or it returns an invalid colour.
    if (const std::optional<QColor> c = colorChooser_(selectColor()); c && c->isValid()) applyColour(*c);
}

void DlgMakeCover::cbFontChange()
{
    TextLayer* box = selectedText();
    if (!box) return;
    // Acts only on a selected box; with none, the combo change is kept for the next new box.
    box->fontName = cbFont_->currentText().toStdString();
    box->update();
}

void DlgMakeCover::cbStyleChange()
{
    TextLayer* box = selectedText();
    if (!box) return;
    const int style = cbStyle_->currentIndex();
    box->italic = style == 1 || style == 3;
    box->bold = style == 2 || style == 3;
    box->update();
}

void DlgMakeCover::RenderCover(Bitmap32& picture)
{
    // A box still being edited would paint no text.
    FinishEditing();
    SelectLayer(nullptr);
    // The canvas is copied, so the boxes are drawn onto the copy and the view's own canvas and
    // layers stay as they were.
    Bitmap32 surface = ImgView_->bitmap();
    surface.setDrawMode(DrawMode::Opaque);
    ImgView_->layers().render(surface);
    // The result is fully opaque; an untouched canvas, cleared to transparent black, comes out
    // solid black.
    surface.setAlpha(255);
    picture = std::move(surface);
}

void DlgMakeCover::swatchClick(QWidget* swatch)
{
    // Only widgets made by colourPanel carry the property; others are ignored. The stored colour
    // has no alpha, so OR-ing 0xFF000000 makes it opaque, e.g. 0xEE1D23 becomes 0xFFEE1D23.
    const QVariant rgb = swatch->property("rgb");
    if (rgb.isValid())
        pnCommonColorClick(QRgb(rgb.toUInt()) | 0xFF000000u);
}

}  // namespace zib
