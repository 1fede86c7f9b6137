/*
 * The border dialog keeps two bitmaps. picture_ is the chosen border, always set to Blend mode,
 * and preview_ is the image imgPreview_ paints by reference. The constructor builds one PictureBox
 * per built-in border, lays out the controls, then sizes preview_ from the laid-out view. A click
 * on a border box goes to ContentsClick, which decodes that border's content body into picture_
 * and redraws preview_. Showing the dialog redraws the preview when a picture was set beforehand.
 * OK and Cancel end the dialog with the Result codes, and the banner opens the download page from
 * the settings file.
 */
#include "editor/content/dlg_contents.h"

#include "contentlib/ornalib.h"
#include "editor/content/content_link.h"
#include "editor/content/content_widgets.h"
#include "editor/ui/form_helpers.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>

namespace zib {

namespace {

constexpr int kBodyWidth = 700;
constexpr int kBodyHeight = 456;
constexpr int kPreviewWidth = 400;
const QColor kBackColour(243, 243, 243);
const QColor kPreviewPanelColour(218, 218, 218);
constexpr Color32 kPreviewGrey = 0xFF808080u;

// A missing resource or a BMP that fails to decode gives an empty bitmap, so that box paints grey.
Bitmap32 previewOfBuiltin(int n)
{
    const QByteArray bmp = builtinBorderPreview(n);
    if (bmp.isEmpty())
        return {};
    try {
        return decodeBmp(reinterpret_cast<const uint8_t*>(bmp.constData()), size_t(bmp.size()));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

DlgContents::DlgContents(QWidget* parent) : FrmBase(parent)
{
    setObjectName("DlgContents");
    setWindowTitle(QStringLiteral("배경합성"));
    setModal(true);
    btnMinimize()->hide();
    btnMaximize()->hide();
    setBodySize(kBodyWidth, kBodyHeight);

    QWidget* b = body();
    fillBackground(b, kBackColour);

    lblBorder_ = makeLabel(b, "lblBorder", QStringLiteral("배경"), QRect());
    pnlBorders_ = new QWidget(b);
    pnlBorders_->setObjectName("pnlBorders");
    for (int i = 0; i < kBuiltinBorderCount; ++i) {
        // Each box captures its own index i, which ContentsClick receives as the tag (0 to 7).
        auto* box = new PictureBox(pnlBorders_, [this, i] { ContentsClick(i); });
        box->setObjectName(QStringLiteral("pbox%1").arg(i + 1));
        box->setProperty("tag", i);
        box->setPicture(previewOfBuiltin(i + 1));
        pbox_[size_t(i)] = box;
    }

    lblPreviewTitle_ = makeLabel(b, "lblPreviewTitle", QStringLiteral("미리보기"), QRect());
    pnlPreview_ = makePanel(b, "pnlPreview", QRect(), kPreviewPanelColour);
    // The box refers to the preview_ member, which lives as long as the dialog.
    imgPreview_ = new BitmapBox(pnlPreview_, preview_);
    imgPreview_->setObjectName("imgPreview");
    // The preview's background is the panel's colour.
    imgPreview_->setAutoFillBackground(false);
    lblPreviewNote_ = makeLabel(b, "lblPreviewNote", QStringLiteral("선택한 배경이 동영상 테두리에 합성됩니다."), QRect());
    cbUseBorder_ = new QCheckBox(QStringLiteral("배경사용안함"), b);
    cbUseBorder_->setObjectName("cbUseBorder");

    imgDownload_ = new PictureBox(b, [this] { imgDownloadClick(); });
    imgDownload_->setObjectName("imgDownload");

    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnCancel_ = makePushButton(b, "btnCancel", QStringLiteral("취소"));
    connect(btnOk_, &ImageButton::clicked, this, &DlgContents::btnOkClick);
    connect(btnCancel_, &ImageButton::clicked, this, &DlgContents::btnCancelClick);

    // The layout must run before the next lines, since they read the sizes it sets. Called from
    // this constructor, it always runs DlgContents::layoutBody, even when building a subclass.
    layoutBody();
    imgDownload_->setPicture(downloadBanner(imgDownload_->width(), imgDownload_->height()));

    // The preview: the view's width and three quarters of it, grey.
    preview_.setSize(imgPreview_->width(), imgPreview_->width() / 4 * 3);
    // The view is 400 wide, so preview_ is 400 × (400 / 4 × 3) = 400 × 300, all grey.
    preview_.clear(kPreviewGrey);
}

DlgContents::~DlgContents() = default;

void DlgContents::layoutBody()
{
    lblBorder_->setGeometry(16, 10, 120, 16);
    pnlBorders_->setGeometry(16, 30, 232, 360);
    for (int i = 0; i < kBuiltinBorderCount; ++i)
        pbox_[size_t(i)]->setGeometry((i % 2) * 120, (i / 2) * 92, 112, 84);
    imgDownload_->setGeometry(16, 400, 232, 40);

    const int x = 272;
    lblPreviewTitle_->setGeometry(x, 10, 200, 16);
    pnlPreview_->setGeometry(x, 30, kPreviewWidth + 20, kPreviewWidth * 3 / 4 + 20);
    imgPreview_->setGeometry(10, 10, kPreviewWidth, kPreviewWidth * 3 / 4);
    lblPreviewNote_->setGeometry(x, 356, 420, 16);
    cbUseBorder_->setGeometry(x, 378, 160, 20);
    // The buttons are assumed 96 wide with an 8 gap: OK at 700 − 16 − 192 − 8 = 484, Cancel at
    // 588.
    btnOk_->move(kBodyWidth - 16 - 2 * 96 - 8, 412);
    btnCancel_->move(kBodyWidth - 16 - 96, 412);
}

void DlgContents::setPicture(const Bitmap32& picture)
{
    picture_ = picture;
    // Blend mode makes the border's alpha blend with whatever it is drawn over.
    picture_.setDrawMode(DrawMode::Blend);
}

void DlgContents::showEvent(QShowEvent* e)
{
    FrmBase::showEvent(e);
    // With no picture the preview stays as the constructor left it.
    if (!picture_.empty())
        DrawBorderPreview();
}

void DlgContents::DrawBorderPreview()
{
    preview_.clear(kPreviewGrey);
    if (const Bitmap32* sample = samplePicture())
        preview_.draw(0, 0, *sample);
    if (!picture_.empty()) {
        // Blend mode is set again, so it holds however picture_ was assigned.
        picture_.setDrawMode(DrawMode::Blend);
        // The border is stretched over the whole preview, on top of the sample frame if there is
        // one.
        preview_.drawFiltered(preview_.boundsRect(), picture_);
    }
    imgPreview_->update();
}

void DlgContents::ContentsClick(int tag)
{
    const QByteArray body = builtinBorderContent(tag + 1);
    if (body.isEmpty())
        return;
    MemoryStream stream(body.constData(), size_t(body.size()));
    Bitmap32 chosen;
    // If decoding fails, the previous picture is kept, but the preview below is still redrawn.
    if (IconMemContent(&stream, &chosen) == 1 && !chosen.empty())
        setPicture(chosen);
    // The built-in preview is drawn without the sample frame.
    preview_.clear(kPreviewGrey);
    // This path skips samplePicture, so even DlgWebContents shows a built-in border on plain grey
    // here.
    if (!picture_.empty())
        preview_.drawFiltered(preview_.boundsRect(), picture_);
    imgPreview_->update();
}

// The value passed to done() is what exec() returns: 1 here, 2 on Cancel.
void DlgContents::btnOkClick() { done(ResultOk); }

void DlgContents::btnCancelClick() { done(ResultCancel); }

void DlgContents::imgDownloadClick()
{
    // The settings file is read afresh on every click. Only a valid http or https address is
    // handed to the system browser.
    const QUrl page = ContentLinkSettings::load().downloadPage();
    const QString scheme = page.scheme().toLower();
    if (page.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        QDesktopServices::openUrl(page);
}

}  // namespace zib
