/*
 * Lets the user open a picture, adjust it with the buttons, add text layers over it and flatten
 * everything into one bitmap. The view's bitmap is the frame, and the PictureLayer draws working_
 * scaled smoothly into its box, cropped to that frame. working_ holds the edited copy and
 * fileName_ lets Original read the file again. Each adjustment goes through adjust and
 * showWorkingPicture, which drops the layer's scaled cache before handing it the new bitmap. font_
 * is shared between new text layers, the selected text and the font dialog. RenderPicture draws
 * the frame and every layer into out.
 */
#include "editor/dlg_ins_image.h"

#include "controls/image_button.h"
#include "editor/ui/dialog_parts.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/ui/picture_adjust.h"
#include "editor/ui/picture_open.h"
#include "editor/url_opener.h"
#include "editor/content/content_link.h"
#include "engine/layers/text_layer.h"
#include "engine/util_common.h"

#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSpinBox>

#include <cstdlib>

namespace zib {

namespace {

constexpr int kBodyWidth = 712;
constexpr int kBodyHeight = 486;
// The preview panel; the view's frame bitmap first takes its size, 480 x 360.
const QRect kPanel(10, 10, 480, 360);
const QColor kBackColour(243, 243, 243);

// The picture's layer: the working picture scaled smoothly into its box
// (a photo shrunk by plain pixel picking would shimmer), showing only what
// lies on the frame, as the finished picture will.
class PictureLayer : public BitmapLayer {
public:
    PictureLayer(LayerCollection& owner, const Bitmap32* frame) : BitmapLayer(owner), frame_(frame) {}

    // After the picture changed.
    void pictureChanged() { scaled_ = Bitmap32(); }

    void paint(Bitmap32& buffer, const LayerMapping& m) override
    {
        // Before a picture is opened there is nothing to draw.
        if (bitmap().empty())
            return;
        const QRect box = roundRect(bufferLocation(m));
        // The frame's rectangle in buffer pixels, cut to the buffer; only the part of the box
        // inside it is drawn.
        const QRect onFrame = roundRect(m.toBuffer(QRectF(0, 0, frame_->width(), frame_->height())))
                                  .intersected(buffer.boundsRect());
        const QRect shown = box.intersected(onFrame);
        if (shown.isEmpty())
            return;
        // Boxes above 2^24 = 16,777,216 pixels are not scaled into a cached copy. A 5000 x 4000
        // box, 20,000,000 pixels, takes this path.
        if (int64_t(box.width()) * box.height() > kMaxScaledPixels) {
            // A box dragged far beyond the frame: plain picking, cropped.
            Bitmap32 part = buffer.copy(onFrame);
            // The base class paints into the cropped copy, so the mapping is shifted by the copy's
            // top-left to keep every position where it was.
            LayerMapping shifted = m;
            shifted.offset -= QPointF(onFrame.topLeft());
            BitmapLayer::paint(part, shifted);
            // Made opaque because the copy already holds the background, so it replaces that area
            // of the buffer as it is.
            part.setDrawMode(DrawMode::Opaque);
            buffer.draw(onFrame.left(), onFrame.top(), part);
            return;
        }
        // The scaled copy is rebuilt only when the box size changes, so moving the box reuses it.
        // The empty bitmap left by pictureChanged always forces a rebuild.
        if (scaled_.width() != box.width() || scaled_.height() != box.height())
            scaled_ = Bitmap32::fromImage(
                bitmap().constView().scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDrawMode(bitmap().drawMode());
        // Only the visible part is copied, taken from the scaled copy at the same offset within
        // the box.
        buffer.draw(shown, shown.translated(-box.topLeft()), scaled_);
    }

private:
    static constexpr int64_t kMaxScaledPixels = int64_t(1) << 24;
    const Bitmap32* frame_;
    Bitmap32 scaled_;
};

// The banner under the view that leads to the service's download page.
QPixmap downloadBanner()
{
    // Drawn in code at the 476 x 70 size of the label that shows it: a blue-to-violet gradient,
    // faint diagonal stripes, two lines of text and an arrow.
    QImage img(476, 70, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 476, 70);
    g.setColorAt(0, QColor(36, 74, 140));
    g.setColorAt(1, QColor(88, 40, 120));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Starting at -70 lets the stripes, which rise 70 pixels over 70, cover the left edge as well.
    for (int x = -70; x < 476; x += 22)
        p.drawLine(x, 70, x + 70, 0);
    QFont big = p.font();
    big.setPixelSize(20);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 8, 380, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("꾸미기 콘텐츠 내려받기"));
    QFont small = p.font();
    small.setPixelSize(12);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(220, 226, 255));
    p.drawText(QRect(20, 38, 380, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("사진과 영상을 꾸밀 새 테두리와 스티커를 만나 보세요"));
    p.setBrush(QColor(255, 255, 255, 230));
    p.setPen(Qt::NoPen);
    const QPointF arrow[3] = {QPointF(430, 23), QPointF(452, 35), QPointF(430, 47)};
    p.drawPolygon(arrow, 3);
    // Painting ends before the image is turned into a pixmap.
    p.end();
    return QPixmap::fromImage(img);
}

}  // namespace

DlgInsImage::DlgInsImage(QWidget* parent) : LayerDialog(parent)
{
    setObjectName("DlgInsImage");
    setWindowTitle(QStringLiteral("사진넣기"));
    btnMinimize()->hide();
    setBodySize(kBodyWidth, kBodyHeight);
    QWidget* b = body();
    fillBackground(b, kBackColour);

    QWidget* panel = makePanel(b, "Panel1", kPanel, QColor(0xDA, 0xDA, 0xDA));
    createView(panel, QPoint(), false);
    // The frame starts at the panel's size until SetPictureSize sets it.
    ImgView_->bitmap().setSize(kPanel.width(), kPanel.height());
    ImgView_->bitmapChanged();

    // Two button columns: x1 is 13 pixels past the panel and x2 is 104 pixels further on.
    const int x1 = kPanel.right() + 13, x2 = x1 + 104;
    struct Button {
        const char* name;
        const char* caption;
        int x, y;
        void (DlgInsImage::*slot)();
    };
    // Each entry becomes a push button that is connected to its slot through the member pointer in
    // the table.
    const Button buttons[] = {
        {"btnBrowse", "사진열기", x1, 10, &DlgInsImage::btnBrowseClick},
        {"btnOrgImg", "원본사진", x2, 10, &DlgInsImage::btnOrgImgClick},
        {"btnBrightness", "밝   게", x1, 58, &DlgInsImage::btnBrightnessClick},
        {"btnDarkness", "어둡게", x2, 58, &DlgInsImage::btnDarknessClick},
        {"btnGrayscale", "흑백사진", x1, 90, &DlgInsImage::btnGrayscaleClick},
        {"btnBlur", "흐리게", x2, 90, &DlgInsImage::btnBlurClick},
        {"btnShapness", "날카롭게", x1, 122, &DlgInsImage::btnShapnessClick},
        {"btnAutoColor", "자동색상", x2, 122, &DlgInsImage::btnAutoColorClick},
        {"btnAutoBrightness", "자동명암", x1, 154, &DlgInsImage::btnAutoBrightnessClick},
        {"btnAutoContrast", "자동대조", x2, 154, &DlgInsImage::btnAutoContrastClick},
        {"btnAddText", "글추가", x1, 202, &DlgInsImage::btnAddTextClick},
        {"btnDelText", "글삭제", x2, 202, &DlgInsImage::btnDelTextClick},
        {"btnFont", "서   체", x1, 234, &DlgInsImage::btnFontClick},
        {"btnOk", "확인", x1, kBodyHeight - 38, &DlgInsImage::btnOkClick},
        {"btnCancel", "취소", x2, kBodyHeight - 38, &DlgInsImage::btnCancelClick},
    };
    for (const Button& d : buttons) {
        ImageButton* btn = makePushButtonAt(b, d.name, QString::fromUtf8(d.caption), QPoint(d.x, d.y));
        connect(btn, &ImageButton::clicked, this, d.slot);
    }

    // The delay row sits 44 pixels above OK and Cancel.
    const int delayY = kBodyHeight - 38 - 44;
    makeLabel(b, "lblDelay", QStringLiteral("적용시간"), QRect(x1, delayY, 60, 24));
    edtDelay_ = new QSpinBox(b);
    edtDelay_->setObjectName("edtDelay");
    edtDelay_->setGeometry(x1 + 62, delayY, 60, 24);
    // The delay in seconds, from 1 to 100, with 5 as the default.
    edtDelay_->setRange(1, 100);
    edtDelay_->setSingleStep(1);
    edtDelay_->setValue(5);
    makeLabel(b, "lblSeconds", QStringLiteral("초"), QRect(x1 + 128, delayY, 20, 24));

    QLabel* help = makeLabel(b, "lblHelp", QStringLiteral("* 동영상클립 사이에 이미지를 삽입합니다."),
                             QRect(kPanel.left(), kPanel.bottom() + 6, kPanel.width(), 18));
    QPalette pal = help->palette();
    pal.setColor(QPalette::WindowText, QColor(80, 80, 80));
    help->setPalette(pal);

    imgDownload_ = new QLabel(b);
    imgDownload_->setObjectName("imgDownload");
    imgDownload_->setPixmap(downloadBanner());
    imgDownload_->setGeometry(kPanel.left(), kBodyHeight - 10 - 70, 476, 70);
    imgDownload_->setCursor(Qt::PointingHandCursor);
    onClick(imgDownload_, [this] { imgDownloadClick(); });
    // FormCreate: the picture's layer, hidden until a picture is opened, and
    // a white font for the text boxes.
    pictureLayer_ = ImgView_->layers().create<PictureLayer>(&ImgView_->bitmap());
    pictureLayer_->setScaled(true);
    pictureLayer_->setVisible(false);
    // Text added before a font is chosen is drawn in this colour.
    font_.colour = 0xFFFFFF;
}

void DlgInsImage::SetPictureSize(int w, int h) { setFrameSize(w, h); }

void DlgInsImage::imgDownloadClick()
{
    // The service's download page, the same the border dialog opens.
    openUrl(ContentLinkSettings::load().downloadPage());
}

void DlgInsImage::showWorkingPicture()
{
    // The cache must be dropped first, because a box of the same size would otherwise go on
    // showing the old scaled picture.
    static_cast<PictureLayer*>(pictureLayer_)->pictureChanged();
    pictureLayer_->setBitmap(working_);
}

void DlgInsImage::btnBrowseClick()
{
    const QString path = askOpenFileName(this, QStringLiteral("사진찾기"), pictureFileFilter());
    if (path.isEmpty())
        return;
    // A file that cannot be read is reported and changes nothing.
    Bitmap32 picture;
    if (!openPictureFile(this, path, picture))
        return;
    // The selection is cleared while the picture changes; the picture layer is selected again at
    // the end.
    SelectLayer(nullptr);
    fileName_ = path;
    working_ = std::move(picture);
    showWorkingPicture();
    const Bitmap32& frame = ImgView_->bitmap();
    // Fits the picture's size into the frame's size to give the layer's box.
    const IntRect r = FitRect(0, 0, frame.width(), frame.height(), working_.width(), working_.height(), true, false);
    pictureLayer_->setLocation(QRectF(r.left, r.top, r.width(), r.height()));
    pictureLayer_->setVisible(true);
    SelectLayer(pictureLayer_);
}

void DlgInsImage::btnOrgImgClick()
{
    // Needs an earlier Browse and a file still on disk. The adjustments made so far are lost,
    // while the box and the text layers stay as they are.
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_))
        return;
    Bitmap32 picture;
    if (!openPictureFile(this, fileName_, picture))
        return;
    working_ = std::move(picture);
    showWorkingPicture();
}

void DlgInsImage::adjust(const std::function<void(Bitmap32&)>& fn)
{
    // Before a picture is opened the buttons do nothing. Adjustments build on one another in
    // working_, and only Original undoes them.
    if (working_.empty())
        return;
    fn(working_);
    showWorkingPicture();
}

void DlgInsImage::btnBrightnessClick()
{
    adjust([](Bitmap32& b) { ChangeIntensity(b, 10); });
}
void DlgInsImage::btnDarknessClick()
{
    adjust([](Bitmap32& b) { ChangeIntensity(b, -10); });
}
void DlgInsImage::btnGrayscaleClick() { adjust(ConvertToGray); }
void DlgInsImage::btnBlurClick()
{
    adjust([](Bitmap32& b) { BlurPicture(b, 4.0); });
}
void DlgInsImage::btnShapnessClick()
{
    adjust([](Bitmap32& b) { SharpenPicture(b, 10, 4); });
}
void DlgInsImage::btnAutoColorClick()
{
    adjust([](Bitmap32& b) { PosterizeColors(b, 10); });
}
void DlgInsImage::btnAutoBrightnessClick()
{
    adjust([](Bitmap32& b) { BrightenLumaWeighted(b, 15); });
}
void DlgInsImage::btnAutoContrastClick()
{
    adjust([](Bitmap32& b) { ShiftLuma(b, 10); });
}

void DlgInsImage::AddTextLayer()
{
    auto* t = ImgView_->layers().create<TextLayer>();
    t->fontName = font_.name;
    t->colour = font_.colour;
    t->bold = font_.bold;
    t->italic = font_.italic;
    // The new text layer takes the dialog's current font.
    placeAndSelect(t, kTextWidth, kTextHeight);
}

void DlgInsImage::btnAddTextClick() { AddTextLayer(); }

void DlgInsImage::btnDelTextClick()
{
    TextLayer* t = selectedText();
    if (!t)
        return;
    // The layer is deselected before it is removed so that the selection never points at it.
    SelectLayer(nullptr);
    ImgView_->layers().remove(t);
}

void DlgInsImage::layerSelected(Layer* layer)
{
    // Selecting a text layer makes its font the dialog's, so the next text that is added matches
    // it.
    if (auto* t = dynamic_cast<TextLayer*>(layer)) {
        font_.name = t->fontName;
        font_.colour = t->colour;
        font_.bold = t->bold;
        font_.italic = t->italic;
    }
}

void DlgInsImage::btnFontClick()
{
    // The selected text's font is read first so the font dialog starts from it.
    if (TextLayer* t = selectedText())
        layerSelected(t);
    // A cancelled font dialog changes nothing.
    if (!chooseFont(this, QStringLiteral("서체"), font_))
        return;
    if (TextLayer* t = selectedText()) {
        t->fontName = font_.name;
        t->colour = font_.colour;
        t->bold = font_.bold;
        t->italic = font_.italic;
        t->update();
    }
}

void DlgInsImage::RenderPicture(Bitmap32& out)
{
    // What is being typed belongs to the picture.
    FinishEditing();
    SelectLayer(nullptr);
    out = ImgView_->bitmap();
    out.setDrawMode(DrawMode::Opaque);
    // The layers are drawn over the copy of the frame in the collection's order.
    ImgView_->layers().render(out);
}

// Closing with ResultOk or ResultCancel leaves the rendering to the caller.
void DlgInsImage::btnOkClick() { done(ResultOk); }

void DlgInsImage::btnCancelClick() { done(ResultCancel); }

}  // namespace zib
