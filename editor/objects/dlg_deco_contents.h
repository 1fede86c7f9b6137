// DlgDecoContents: the decoration dialog.  It decorates the basket's video
// cuts with icons (stickers): pictures with alpha that stand on the frame
// for a time span, kept as picture objects in each cut's picture list.
//
// The icons come from the shop's icon page, shown in a browser beside the
// preview: a click on an icon there is taken as a content link, the content
// is fetched and decoded, and a new icon covering the whole open cut is put
// near the middle of the frame.  On the paused preview each icon of the cut
// is an icon layer, moved and resized with the rubber band; while the
// preview plays the layers hide and the icons are composed into the frames.
// Changes go to the cuts at once; closing the dialog in any way keeps them.
#pragma once

#include "editor/content/content_download.h"
#include "editor/objects/dlg_obj_base.h"
#include "editor/objects/icon_layer.h"
#include "engine/objects/frame_obj.h"

#include <memory>
#include <optional>

namespace zib {

class Layer;
class ShopBrowser;

class DlgDecoContents : public DlgObjBase {
    Q_OBJECT
public:
    // The shop and fetch settings from the editor's settings file.
    explicit DlgDecoContents(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr);
    // placementSeed: seeds the placement of new icons (tests); otherwise it
    // comes from the system's random source.
    DlgDecoContents(QWidget* parent, std::unique_ptr<av::Playback> playback, const ContentLinkSettings& settings,
                    std::shared_ptr<ContentFetcher> fetcher, std::optional<uint32_t> placementSeed = std::nullopt);
    ~DlgDecoContents() override;

    // The query of the icon page.
    static constexpr const char* kShopQuery = "mode=icon&grd=";

    // ---- state ----
    // The open cut's picture list (null until a cut is opened).
    FrameObjVector* iconList() const { return IconList_; }
    IconLayer* selLayer() const { return SelLayer_; }
    ShopBrowser* browser() const { return WebBrowser_.get(); }
    // Whether the connecting notice shows (until the first page has loaded).
    bool connectingNoticeShown() const { return !pnlTipOpen_->isHidden(); }
    ContentLinkHandler* linkHandler() const { return links_; }

    // ---- operations ----
    void BuildIconLayers(FrameObjVector* list);
    void FreeIconLayers();
    void SelectIcon(IconLayer* layer);
    void SeekToIconTime();
    // A new icon of this picture on the open cut, as a picked shop link
    // gives one; nothing without an open cut.  Returns the new object.
    BmpFrameObj* AddIcon(const Bitmap32& picture);

    // ---- overrides ----
    void OpenCut(CutInfo* cut) override;
    void DrawPreview(int64_t time, Bitmap32& bitmap) override;

public slots:
    void btnPlayClick() override;
    void btnStopClick() override;
    void btnOkClick();
    void btnDeleteClick();

private:
    void buildControls();
    void IconLayerChange(Layer* layer, QPointF picturePt, Qt::MouseButton button);
    void RubberBandResizing(Layer* layer);
    void contentArrived(const Bitmap32& picture);
    void showLayers(bool on);

    FrameObjVector* IconList_ = nullptr;
    IconLayer* SelLayer_ = nullptr;
    IconPlacement placement_;
    ContentLinkHandler* links_ = nullptr;
    std::unique_ptr<ShopBrowser> WebBrowser_;
    QWidget* pnlTipOpen_ = nullptr;
};

}  // namespace zib
