/*
 * A dialog for placing logo items as layers on a preview of the output frame. The constructor
 * builds the form. SetFrameSize sizes the preview. LoadLayers turns the borrowed logo into view
 * layers, and ShowFrame paints cut shownCut_ (never changed here, so the first cut) behind them.
 * The buttons add, restyle and remove layers, and OK writes the layers back into the logo. Nothing
 * reaches the logo before OK, so Cancel needs no undo.
 */
#include "editor/dlg_logo_obj.h"

#include "contentlib/ornalib.h"
#include "editor/ui/common_dialogs.h"
#include "controls/image_button.h"
#include "editor/ui/dialog_parts.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/ui/picture_open.h"
#include "engine/cut_info.h"
#include "engine/layers/logo_layers.h"
#include "engine/layers/text_layer.h"
#include "engine/logo.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

namespace zib {

namespace {

// Size of the dialog body; the OK and Cancel row sits 42 pixels above its bottom.
constexpr int kBodyWidth = 656;
constexpr int kBodyHeight = 574;
// The preview panel; the button column starts 17 pixels right of it and the help lines start 12
// pixels below it.
const QRect kPanel(12, 40, 520, 390);
const QColor kBackColour(243, 243, 243);

// The text logo's size and the two sizes of picture logos and fill boxes.
constexpr int kLogoWidth = 250, kLogoHeight = 70;
// Fill boxes are smaller than text and picture logos: 120 x 40 against 250 x 70.
constexpr int kFillWidth = 120, kFillHeight = 40;

// One grey label per line, stacked 19 pixels apart under the panel.
const char* const kHelp[] = {
    "● 로고쓰기 버튼을 눌러 로고를 입력한 후 화면 빈 곳을 클릭하십시오.",
    "● 로고문자, 이미지, 은폐색상을 선택하고 원하는 위치에 놓으십시오.",
    "● 화면>로고문자 더블 클릭>내용수정 [로고문자클릭>서체/색상변경]",
    "● 기존로고를 은폐하려면 색상을 선택한 후 원하는 위치에 놓으십시오.",
    "● 편집할 영상화면이 클수록 문자크기를 크게 하고 고딕체로 하십시오.",
};

}  // namespace

DlgLogoObj::DlgLogoObj(QWidget* parent) : LayerDialog(parent)
{
    setObjectName("DlgLogoObj");
    setWindowTitle(QStringLiteral("로고삽입"));
    setBodySize(kBodyWidth, kBodyHeight);
    QWidget* b = body();
    fillBackground(b, kBackColour);

    makeLabel(b, "lblResTitle", QStringLiteral("화면크기 :"), QRect(14, 12, 64, 20));
    lblRes_ = makeLabel(b, "lblRes", QStringLiteral("1024 x 768"), QRect(80, 12, 120, 20));
    QWidget* panel = makePanel(b, "Panel1", kPanel, QColor(0xDA, 0xDA, 0xDA));
    createView(panel, QPoint(kPanel.right() + 1 - 184, 9));

    // With the panel's right edge at 531, the button column stands at x = 548.
    const int x = kPanel.right() + 17;
    struct Button {
        const char* name;
        const char* caption;
        int y;
        void (DlgLogoObj::*slot)();
    };
    // Each entry becomes one button at (x, y) wired to its slot; OK is made here at the bottom row
    // and then moved beside Cancel.
    const Button buttons[] = {
        {"btnAddTxtLogo", "로고쓰기", 40, &DlgLogoObj::btnAddTxtLogoClick},
        {"btnLogoFont", "로고서체", 72, &DlgLogoObj::btnLogoFontClick},
        {"btnAddImgLogo", "로고이미지", 118, &DlgLogoObj::btnAddImgLogoClick},
        {"btnAddFill", "로고은폐", 164, &DlgLogoObj::btnAddFillClick},
        {"btnImgColor", "은폐색상", 196, &DlgLogoObj::btnImgColorClick},
        {"btnDelLogo", "로고삭제", 242, &DlgLogoObj::btnDelLogoClick},
        {"btnDelAll", "전체삭제", 274, &DlgLogoObj::btnDelAllClick},
        {"btnOk", "확인", kBodyHeight - 42, &DlgLogoObj::btnOkClick},
    };
    for (const Button& d : buttons) {
        ImageButton* btn = makePushButtonAt(b, d.name, QString::fromUtf8(d.caption), QPoint(x, d.y));
        connect(btn, &ImageButton::clicked, this, d.slot);
    }
    // The findChild below relies on the table above having made a button named "btnOk".
    ImageButton* cancel = makePushButtonAt(b, "btnCancel", QStringLiteral("취소"), QPoint(x, kBodyHeight - 42));
    // OK stands to the left of Cancel.
    b->findChild<ImageButton*>("btnOk")->move(x - 104, kBodyHeight - 42);
    connect(cancel, &ImageButton::clicked, this, &DlgLogoObj::btnCancelClick);

    // kPanel.bottom() is 429, so the help lines fall at y = 441, 460, 479, 498 and 517.
    int y = kPanel.bottom() + 12;
    int i = 0;
    for (const char* line : kHelp) {
        // Object names run lblHelp1 to lblHelp5.
        QLabel* l = makeLabel(b, QStringLiteral("lblHelp%1").arg(++i).toUtf8().constData(), QString::fromUtf8(line),
                              QRect(14, y, kBodyWidth - 28, 18));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(80, 80, 80));
        l->setPalette(pal);
        y += 19;
    }
}

void DlgLogoObj::SetFrameSize(int w, int h)
{
    // The label always shows the size; the preview itself is sized by setFrameSize.
    lblRes_->setText(QStringLiteral("%1 x %2").arg(w).arg(h));
    setFrameSize(w, h);
}

void DlgLogoObj::LoadLayers()
{
    // Without a logo the view keeps whatever layers it has.
    if (!logo_)
        return;
    // The selection is dropped before the layers are replaced, so it cannot refer to a layer that
    // is gone.
    SelectLayer(nullptr);
    LogoToLayers(*logo_, ImgView_->layers());
}

void DlgLogoObj::ShowFrame()
{
    // Nothing is drawn when the index is past the list or the cut pointer is null.
    if (int(cuts_.size()) <= shownCut_ || !cuts_[size_t(shownCut_)])
        return;
    const Bitmap32& picture = cuts_[size_t(shownCut_)]->picture;
    Bitmap32& frame = ImgView_->bitmap();
    if (picture.empty() || frame.empty())
        return;
    QImage target = frame.view();
    QPainter p(&target);
    // Source mode replaces the frame's pixels, alpha included, instead of blending over what was
    // there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the frame without keeping its aspect, e.g. 640 x 480 onto 1024 x
    // 768 scales both sides by 1.6.
    p.drawImage(QRectF(0, 0, frame.width(), frame.height()), picture.constView());
    p.end();
    ImgView_->bitmapChanged();
}

void DlgLogoObj::btnAddTxtLogoClick()
{
    // A placeholder two-line text logo, bold 굴림, placed at the text logo size and selected.
    auto* t = ImgView_->layers().create<TextLayer>();
    t->lines = {"이 곳을 더블클릭해 로고를 입력한 후", "화면의 빈 곳을 클릭하면 적용됩니다."};
    t->fontName = "굴림";
    t->colour = 0x0000FF;  // red
    t->bold = true;
    t->italic = false;
    placeAndSelect(t, kLogoWidth, kLogoHeight);
    EndTextEditing();
}

void DlgLogoObj::btnLogoFontClick()
{
    // Acts only on a selected text layer.
    TextLayer* t = selectedText();
    if (!t)
        return;
    // The chooser starts from the layer's five font settings; a cancelled chooser leaves the layer
    // unchanged.
    FontChoice f;
    f.name = t->fontName;
    f.size = t->size;
    f.colour = t->colour;
    f.bold = t->bold;
    f.italic = t->italic;
    if (!chooseFont(this, QStringLiteral("로고서체"), f))
        return;
    t->fontName = f.name;
    t->size = f.size;
    t->colour = f.colour;
    t->bold = f.bold;
    t->italic = f.italic;
    t->update();
}

void DlgLogoObj::btnAddImgLogoClick()
{
    const QString path =
        askOpenFileName(this, QStringLiteral("로고이미지"), QStringLiteral("All Image Files|*.bmp;*.jpg;*.png"));
    if (path.isEmpty())
        return;
    // A picture that cannot be read is reported and leaves no empty item
    // behind.
    Bitmap32 picture;
    // The suffix test ignores case, so "logo.Png" also takes the content-library path.
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("PNG")) {
        // Logo pictures keep their alpha, as the content library reads them;
        // one it refuses goes through the picture reader, which says why.
        if (!BorderContent(QFile::encodeName(path).constData(), &picture) || picture.empty()) {
            if (!openPictureFile(this, path, picture))
                return;
        }
        // Blend mode with master alpha 255 lets the picture's own alpha decide how it covers the
        // frame.
        picture.setDrawMode(DrawMode::Blend);
        picture.setMasterAlpha(255);
    } else if (!openPictureFile(this, path, picture)) {
        return;
    }
    auto* l = ImgView_->layers().create<BitmapLayer>();
    l->setBitmap(picture);
    // Tag 0 tells a picture logo apart from a fill box (kFillTag).
    l->setTag(0);
    placeAndSelect(l, kLogoWidth, kLogoHeight);
}

void DlgLogoObj::btnAddFillClick()
{
    auto* l = ImgView_->layers().create<BitmapLayer>();
    // A 10 x 10 opaque white bitmap, placed at the 120 x 40 fill size.
    Bitmap32 box(10, 10, color32(255, 255, 255));
    box.setDrawMode(DrawMode::Opaque);
    l->setBitmap(box);
    l->setTag(kFillTag);
    placeAndSelect(l, kFillWidth, kFillHeight);
}

void DlgLogoObj::btnImgColorClick()
{
    Layer* s = selected();
    auto* l = dynamic_cast<BitmapLayer*>(s);
    // Only fill boxes pass: a bitmap layer that is not the selected text, carries kFillTag and has
    // pixels.
    if (!l || selectedText() || l->tag() != kFillTag || l->bitmap().empty())
        return;
    // A fill box is a single colour, so pixel (1,1) gives its current colour as the chooser's
    // start.
    uint32_t colour = color32ToWinColor(l->bitmap().pixelS(1, 1));
    if (!chooseColour(this, QStringLiteral("색상선택"), colour))
        return;
    // Clearing a copy keeps the box's pixel size and changes only its colour.
    Bitmap32 box = l->bitmap();
    box.clear(winColorToColor32(colour));
    l->setBitmap(box);
}

void DlgLogoObj::btnDelLogoClick()
{
    Layer* s = selected();
    // Does nothing when nothing is selected or the selection is not a bitmap layer.
    if (!s || !s->isBitmapLayer())
        return;
    SelectLayer(nullptr);
    ImgView_->layers().remove(s);
}

void DlgLogoObj::btnDelAllClick()
{
    // Every layer goes, text logos included; the logo changes only if OK follows.
    SelectLayer(nullptr);
    ImgView_->layers().clear();
}

void DlgLogoObj::btnOkClick()
{
    // What is being typed belongs to the logo.
    FinishEditing();
    // Without a logo, OK still closes with ResultOk and writes nothing.
    if (logo_)
        LogoFromLayers(*logo_, ImgView_->layers());
    done(ResultOk);
}

// The layers are never written back, so the logo stays as it was.
void DlgLogoObj::btnCancelClick() { done(ResultCancel); }

}  // namespace zib
