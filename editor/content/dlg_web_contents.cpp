/*
 * The web variant of the border dialog. The base constructor builds the built-in controls, and
 * this one hides most of them. A web panel holds a ShopBrowser, whose navigation filter passes
 * each address to a ContentLinkHandler. When the handler emits pictureReady, contentArrived makes
 * the picture the chosen border and draws it over the painted sample frame; when it emits
 * undecodable, an information box is shown. The constructor lays out the body, draws the preview,
 * then sets the page deadline and starts loading the shop page.
 */
#include "editor/content/dlg_web_contents.h"

#include "editor/content/content_widgets.h"
#include "editor/content/shop_browser.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace zib {

namespace {
constexpr int kBodyWidth = 960;
constexpr int kBodyHeight = 470;
constexpr int kWebWidth = 500;
constexpr int kWebHeight = 400;
constexpr int kPreviewWidth = 400;
}  // namespace

// Delegates to the full constructor with the [Shop] settings from the settings file and the HTTP
// fetcher.
DlgWebContents::DlgWebContents(QWidget* parent)
    : DlgWebContents(parent, ContentLinkSettings::load(), httpContentFetcher())
{
}

DlgWebContents::DlgWebContents(QWidget* parent, const ContentLinkSettings& settings,
                               std::shared_ptr<ContentFetcher> fetcher)
    : DlgContents(parent)
{
    setObjectName("DlgWebContents");
    // The base set a 700 × 456 body; this widens it to 960 × 470.
    setBodySize(kBodyWidth, kBodyHeight);
    QWidget* b = body();

    // The browser lies over the built-in borders; the base's own buttons,
    // title, check box and note are not used here.
    pnlWeb_ = makePanel(b, "pnlWeb", QRect(), Qt::white);
    pnlWeb_->setStyleSheet(QStringLiteral("#pnlWeb { border: 1px solid rgb(190, 190, 190); }"));
    lblBorder_->hide();
    pnlBorders_->hide();
    btnOk_->hide();
    btnCancel_->hide();
    cbUseBorder_->hide();
    lblPreviewNote_->hide();

    lblWebNote_ = makeLabel(b, "lblWebNote", QStringLiteral("* 선택한 배경을 동영상플레이어의 테두리에 합성합니다."), QRect());
    spSkinXFormButton1_ = makePushButton(b, "spSkinXFormButton1", QStringLiteral("확인"));
    spSkinXFormButton2_ = makePushButton(b, "spSkinXFormButton2", QStringLiteral("취소"));
    connect(spSkinXFormButton1_, &ImageButton::clicked, this, &DlgWebContents::btnOkClick);
    connect(spSkinXFormButton2_, &ImageButton::clicked, this, &DlgWebContents::btnCancelClick);

    // The dialog is the handler's QObject parent, so Qt deletes the handler along with the dialog.
    links_ = new ContentLinkHandler(settings, std::move(fetcher), this);
    links_->setLatestOnly(true);
    connect(links_, &ContentLinkHandler::pictureReady, this, &DlgWebContents::contentArrived);
    connect(links_, &ContentLinkHandler::undecodable, this,
            [this] { showInfo(this, QString::fromUtf8(kContentUnreadableText)); });

    Web_ = createShopBrowser(pnlWeb_);
    Web_->widget()->setObjectName("Web");
    auto* webLayout = new QVBoxLayout(pnlWeb_);
    webLayout->setContentsMargins(1, 1, 1, 1);
    webLayout->addWidget(Web_->widget());
    // Every navigation the browser makes is first offered to the link handler, and the filter
    // returns what takeLink returns.
    Web_->setNavigationFilter([this](const QUrl& url) { return links_->takeLink(url); });
    // The notice is made after the browser, over the same panel, so it covers the browser's
    // widget.
    pnlTipOpen_ = makeConnectingNotice(pnlWeb_, *Web_);

    // pnlWeb_ is set by now, so this call runs the override's full layout.
    layoutBody();

    // The sample frame under the border, at its own size.
    sample_ = sampleVideoFrame();
    // picture_ is still empty here, so the preview shows only the sample frame on grey.
    DrawBorderPreview();

    // The deadline is set before load so it applies to this first load; setLoadDeadline turns a
    // value of 0 or below into 0.
    Web_->setLoadDeadline(settings.pageTimeoutMs);
    Web_->load(settings.shopPage(QString::fromLatin1(kShopQuery)));
}

DlgWebContents::~DlgWebContents()
{
    // The browser first: it calls into the link handler.
    Web_.reset();
}

void DlgWebContents::layoutBody()
{
    DlgContents::layoutBody();
    // Until pnlWeb_ exists, only the base layout applies.
    if (!pnlWeb_)
        return;  // the base's construction
    pnlWeb_->setGeometry(16, 12, kWebWidth, kWebHeight);
    // The banner goes under the web panel at y 422 and is repainted at 232 × 40 on each layout.
    imgDownload_->setGeometry(16, 12 + kWebHeight + 10, 232, 40);
    imgDownload_->setPicture(downloadBanner(232, 40));

    const int x = 16 + kWebWidth + 16;
    lblPreviewTitle_->setGeometry(x, 12, 200, 16);
    pnlPreview_->setGeometry(x, 32, kPreviewWidth + 20, kPreviewWidth * 3 / 4 + 20);
    // The note sits under the preview panel at y 32 + 300 + 28 = 360.
    lblWebNote_->setGeometry(x, 32 + kPreviewWidth * 3 / 4 + 28, 420, 16);
    // The buttons on the banner's middle line.
    const int buttonsY = imgDownload_->y() + (imgDownload_->height() - spSkinXFormButton1_->height()) / 2;
    spSkinXFormButton1_->move(kBodyWidth - 16 - 2 * 96 - 8, buttonsY);
    spSkinXFormButton2_->move(kBodyWidth - 16 - 96, buttonsY);
}

// The notice is hidden by the browser's loadFinished signal.
bool DlgWebContents::connectingNoticeShown() const { return !pnlTipOpen_->isHidden(); }

void DlgWebContents::contentArrived(const Bitmap32& picture)
{
    // setPicture puts the picture in Blend mode, so it blends over the sample frame.
    setPicture(picture);
    DrawBorderPreview();
}

}  // namespace zib
