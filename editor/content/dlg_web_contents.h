// DlgWebContents: the border picture dialog of the editor window.  In place
// of the built-in borders it shows the shop's border page; a border picked
// there is fetched, decoded and becomes the chosen picture, shown over a
// sample video frame.  Use it as DlgContents says.
#pragma once

#include "editor/content/content_download.h"
#include "editor/content/dlg_contents.h"

#include <memory>

namespace zib {

class ShopBrowser;

class DlgWebContents : public DlgContents {
    Q_OBJECT
public:
    // The shop and fetch settings from the editor's settings file.
    explicit DlgWebContents(QWidget* parent = nullptr);
    DlgWebContents(QWidget* parent, const ContentLinkSettings& settings, std::shared_ptr<ContentFetcher> fetcher);
    ~DlgWebContents() override;

    ShopBrowser* browser() const { return Web_.get(); }
    ContentLinkHandler* linkHandler() const { return links_; }
    // Whether the connecting notice shows (until the first page has loaded).
    bool connectingNoticeShown() const;

    // The query of the border page.
    static constexpr const char* kShopQuery = "mode=drama&grd=";

protected:
    const Bitmap32* samplePicture() const override { return &sample_; }
    void layoutBody() override;

private:
    void contentArrived(const Bitmap32& picture);

    Bitmap32 sample_;
    ContentLinkHandler* links_ = nullptr;
    std::unique_ptr<ShopBrowser> Web_;
    QWidget* pnlWeb_ = nullptr;
    QWidget* pnlTipOpen_ = nullptr;
    QLabel* lblWebNote_ = nullptr;
    ImageButton* spSkinXFormButton1_ = nullptr;
    ImageButton* spSkinXFormButton2_ = nullptr;
};

}  // namespace zib
