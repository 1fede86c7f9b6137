/*
 * Builds and runs the decoration dialog: a shop browser on the left hands picked pictures to the
 * content link handler, and each picture becomes a BmpFrameObj in the open cut's picture list plus
 * an IconLayer on the preview view. Objects and layers point at each other through layerLink and
 * object, and each path that removes layers clears the selection first. While the preview is
 * paused the layers show and take presses; while it plays they hide and DrawPreview composes the
 * objects into each frame. Moving or resizing the selected layer writes its rounded rectangle
 * straight back to its object.
 */
#include "editor/objects/dlg_deco_contents.h"

#include "editor/content/content_widgets.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/content/shop_browser.h"
#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "engine/cut_info.h"
#include "platform/widgets/image_view.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zib {

namespace {

constexpr int kBodyWidth = 952;
constexpr int kBodyHeight = 633;
// Preview and browser panel rectangles, in body coordinates.
const QRect kPreview(221, 37, 720, 480);
const QRect kBrowser(8, 11, 205, 512);

// The four looks of the delete button: a waste bin.
QImage binPicture(int look)
{
    // look picks the face colour from a four-entry table, so it must be 0 to 3 (up, down, active,
    // disabled).
    const QSize size(28, 28);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face[] = {QColor(236, 236, 236), QColor(200, 200, 200), QColor(250, 232, 214), QColor(236, 236, 236)};
    // Only the disabled look draws the bin in light grey ink.
    const QColor ink = look == 3 ? QColor(170, 170, 170) : QColor(70, 74, 85);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(face[look]);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 4, 4);
    // The down look shifts the whole bin one pixel right and down, so the press appears to sink.
    const double d = look == 1 ? 1 : 0;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8 + d, 9 + d), QPointF(20 + d, 9 + d));
    p.drawLine(QPointF(12 + d, 9 + d), QPointF(12.5 + d, 7 + d));
    p.drawLine(QPointF(12.5 + d, 7 + d), QPointF(15.5 + d, 7 + d));
    p.drawLine(QPointF(15.5 + d, 7 + d), QPointF(16 + d, 9 + d));
    p.drawPolyline(QPolygonF({QPointF(9.5 + d, 10 + d), QPointF(10.5 + d, 21 + d), QPointF(17.5 + d, 21 + d),
                              QPointF(18.5 + d, 10 + d)}));
    p.drawLine(QPointF(12.5 + d, 12 + d), QPointF(12.8 + d, 19 + d));
    p.drawLine(QPointF(15.5 + d, 12 + d), QPointF(15.2 + d, 19 + d));
    p.end();
    return img;
}

}  // namespace

DlgDecoContents::DlgDecoContents(QWidget* parent, std::unique_ptr<av::Playback> playback)
    : DlgDecoContents(parent, std::move(playback), ContentLinkSettings::load(), httpContentFetcher())
{
}

DlgDecoContents::DlgDecoContents(QWidget* parent, std::unique_ptr<av::Playback> playback,
                                 const ContentLinkSettings& settings, std::shared_ptr<ContentFetcher> fetcher,
                                 std::optional<uint32_t> placementSeed)
    : DlgObjBase(parent, std::move(playback))
{
    if (placementSeed)
        placement_ = IconPlacement(*placementSeed);
    setObjectName("DlgDecoContents");
    setWindowTitle(QStringLiteral("꾸미기"));
    setBodySize(kBodyWidth, kBodyHeight);
    arrangePreview(kPreview);
    lblClipSelect()->setText(QStringLiteral("동영상선택"));
    lblresTitle()->setText(QStringLiteral("화면크기 :"));

    // The handler is parented to the dialog; its pictureReady signal is what turns a shop click
    // into a new icon.
    links_ = new ContentLinkHandler(settings, std::move(fetcher), this);
    connect(links_, &ContentLinkHandler::pictureReady, this, &DlgDecoContents::contentArrived);
    connect(links_, &ContentLinkHandler::undecodable, this,
            [this] { showInfo(this, QString::fromUtf8(kContentUnreadableText)); });

    buildControls();

    ImageView* view = imgView();
    // Presses go to the icon layers' handler; the band follows from there.
    view->setAutoSelect(false);
    connect(view, &ImageView::layerPressed, this, &DlgDecoContents::IconLayerChange);
    connect(view, &ImageView::layerMoved, this, &DlgDecoContents::RubberBandResizing);
    connect(view, &ImageView::dragFinished, this, &DlgDecoContents::RubberBandResizing);

    // The page timeout and the shop page URL both come from the settings passed in.
    WebBrowser_->setLoadDeadline(settings.pageTimeoutMs);
    WebBrowser_->load(settings.shopPage(QString::fromLatin1(kShopQuery)));
}

DlgDecoContents::~DlgDecoContents()
{
    // The browser first: it calls into the link handler.
    WebBrowser_.reset();
    // Selection goes before the layers are freed, so neither the view nor SelLayer_ keeps a layer
    // that is about to be removed.
    SelectIcon(nullptr);
    FreeIconLayers();
    // Whatever layers remain (those not reached through the icon list) are dropped here.
    imgView()->layers().clear();
}

void DlgDecoContents::buildControls()
{
    QWidget* b = body();
    auto* pnl = makePanel(b, "pnlWebBrowser", kBrowser, Qt::white);
    pnl->setStyleSheet(QStringLiteral("#pnlWebBrowser { border: 1px solid rgb(190, 190, 190); }"));
    WebBrowser_ = createShopBrowser(pnl);
    WebBrowser_->widget()->setObjectName("WebBrowser");
    auto* layout = new QVBoxLayout(pnl);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(WebBrowser_->widget());
    // Every navigation the browser attempts is first offered to the link handler, and its answer
    // is returned to the browser.
    WebBrowser_->setNavigationFilter([this](const QUrl& url) { return links_->takeLink(url); });
    pnlTipOpen_ = makeConnectingNotice(pnl, *WebBrowser_);

    auto* btnDelete = new ImageButton(b);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setImageUp(binPicture(0));
    btnDelete->setImageDown(binPicture(1));
    btnDelete->setImageActive(binPicture(2));
    btnDelete->setImageDisable(binPicture(3));
    btnDelete->setCursor(Qt::PointingHandCursor);
    // At the end of the row of play and span buttons under the gauge.
    if (auto* init = findChild<ImageButton*>("btnInit"))
        btnDelete->move(init->x() + init->width() + 13, init->y() + (init->height() - 28) / 2);
    connect(btnDelete, &ImageButton::clicked, this, &DlgDecoContents::btnDeleteClick);

    auto* help = makeLabel(b, "spSkinStdLabel6",
                           QStringLiteral("1. 꾸미기 콘텐츠 클릭 → 화면입력 → 망우스로 콘텐츠 위치조절 및 크기변경 "
                                          "2. 화면확대축소 버튼을 이용해 동영상크기에 맞게 콘텐츠 크기와 위치를 "
                                          "조절하십시오."),
                           QRect(kPreview.left(), 578, 600, 40));
    help->setWordWrap(true);
    QPalette pal = help->palette();
    pal.setColor(QPalette::WindowText, QColor(90, 90, 90));
    help->setPalette(pal);

    ImageButton* btnOk = addOkButton();
    connect(btnOk, &ImageButton::clicked, this, &DlgDecoContents::btnOkClick);
}

// ---- icon layers ------------------------------------------------------------------------

void DlgDecoContents::OpenCut(CutInfo* cut)
{
    DlgObjBase::OpenCut(cut);
    // Clears the old selection before the layers of the previous cut are freed and rebuilt.
    SelectIcon(nullptr);
    BuildIconLayers(cut ? &cut->objects.pictures() : nullptr);
}

void DlgDecoContents::BuildIconLayers(FrameObjVector* list)
{
    // Layers of the previous list go first; IconList_ is then replaced, so FreeIconLayers must run
    // while it still points at the old list.
    FreeIconLayers();
    IconList_ = list;
    if (!list)
        return;
    for (const FrameObjPtr& o : *list) {
        auto* obj = dynamic_cast<BmpFrameObj*>(o.get());
        // Only bitmap objects get a layer; other objects in the picture list are skipped and keep
        // a null layerLink.
        if (!obj)
            continue;
        auto* layer = imgView()->layers().create<IconLayer>();
        // The object and its layer point at each other: FreeIconLayers finds layers through
        // layerLink, and the view's handlers reach the object through layer->object.
        obj->layerLink = layer;
        layer->object = obj;
        layer->setScaled(true);
        layer->setLocation(QRectF(obj->rect.toQRect()));
        // A cut opened during playback gets hidden layers that ignore presses, matching
        // showLayers(false).
        layer->takesPresses = !playing();
        layer->setVisible(!playing());
        layer->setBitmap(obj->picture);
        layer->bitmap().setDrawMode(DrawMode::Blend);
    }
}

void DlgDecoContents::FreeIconLayers()
{
    SelectIcon(nullptr);
    if (!IconList_)
        return;
    // Only layers reached through the objects' layerLink are removed; marker layers and any others
    // stay on the view.
    for (const FrameObjPtr& o : *IconList_) {
        if (auto* layer = static_cast<IconLayer*>(o->layerLink)) {
            o->layerLink = nullptr;
            imgView()->layers().remove(layer);
        }
    }
}

void DlgDecoContents::SelectIcon(IconLayer* layer)
{
    // Reselecting the current layer does nothing, so no seek is repeated.
    if (layer == SelLayer_)
        return;
    ImageView* view = imgView();
    // The view's selection is cleared before SelLayer_ changes, so the view never holds a layer
    // different from SelLayer_.
    view->setSelected(nullptr);
    SelLayer_ = layer;
    if (layer) {
        view->setSelected(layer);
        SelectObject(layer->object);
        // Selecting an icon moves the preview to a time at which that icon is on screen.
        SeekToIconTime();
    } else {
        SelectObject(nullptr);
    }
}

void DlgDecoContents::SeekToIconTime()
{
    FrameObj* obj = curObject();
    if (!obj || !clipOpen())
        return;
    // Nothing happens when the playback has no current position.
    const int64_t p = playback().position();
    if (p == av::kNoTime)
        return;
    // The seek and the play marker move only when IconSeekTarget yields a target time for the
    // current position and the icon's span.
    if (const auto t = IconSeekTarget(p, obj->start, obj->duration)) {
        SeekAndGrab(*t);
        MovePlayMarker(*t);
    }
}

void DlgDecoContents::IconLayerChange(Layer* layer, QPointF picturePt, Qt::MouseButton button)
{
    auto* icon = dynamic_cast<IconLayer*>(layer);
    // Presses are ignored on hidden layers, layers not taking presses (during playback), non-icon
    // layers and any button but the left one.
    if (!icon || !icon->takesPresses || !icon->visible() || button != Qt::LeftButton)
        return;
    PausePreview();
    // The preview is paused and redrawn before selecting, so the icon is edited on a still frame.
    RenderPreview(true);
    SelectIcon(icon);
    // The band takes this press, so that the press drags the icon at once.
    imgView()->beginBandDrag(imgView()->pictureToControl(picturePt));
}

void DlgDecoContents::RubberBandResizing(Layer* layer)
{
    auto* icon = dynamic_cast<IconLayer*>(layer);
    // Only the selected icon with an object is written back; moves of other layers are ignored.
    if (!icon || icon != SelLayer_ || !icon->object)
        return;
    icon->object->rect = IntRect::fromQRect(roundRect(icon->location()));
}

// ---- adding from the shop ---------------------------------------------------------------

void DlgDecoContents::contentArrived(const Bitmap32& picture)
{
    // Stopping shows the layers and clears the selection before the new icon is added and
    // selected.
    btnStopClick();
    AddIcon(picture);
}

BmpFrameObj* DlgDecoContents::AddIcon(const Bitmap32& picture)
{
    CutInfo* cut = curCut();
    // No icon is made without an open cut, a picture list, or a non-empty picture; the caller gets
    // null.
    if (!cut || !IconList_ || picture.empty())
        return nullptr;
    const auto [dx, dy] = placement_.next();
    // Each new icon gets the next offset from placement_, so successive icons do not land on the
    // same spot.
    const IntRect rect = NewIconRect(videoWidth(), videoHeight(), dx, dy);

    auto* layer = imgView()->layers().create<IconLayer>();
    auto obj = std::make_unique<BmpFrameObj>();
    // The whole cut, as far as its clip goes.
    const int64_t start = clipOpen() ? clipStart() : cut->start;
    const int64_t end = clipOpen() ? clipEnd() : cut->end;
    obj->start = start;
    // Duration is end minus start, clamped at zero: start 1000 and end 5000 give 4000, while an
    // end before the start gives 0.
    obj->duration = std::max<int64_t>(0, subTimeSaturated(end, start));
    obj->layerLink = layer;
    obj->picture = picture;
    obj->picture.setDrawMode(DrawMode::Blend);
    obj->rect = rect;

    layer->object = obj.get();
    layer->setScaled(true);
    layer->setLocation(QRectF(rect.toQRect()));
    layer->setBitmap(obj->picture);
    layer->bitmap().setDrawMode(DrawMode::Blend);

    // The object is handed to the cut's list here; obj is moved, so layer->object was taken from
    // it beforehand.
    auto* added = static_cast<BmpFrameObj*>(cut->objects.AddObject(FrameObjList::Picture, std::move(obj)));
    SelectIcon(layer);
    return added;
}

// ---- preview ----------------------------------------------------------------------------

void DlgDecoContents::DrawPreview(int64_t time, Bitmap32& bitmap)
{
    // While paused the layers show the icons.
    if (!curCut() || !IconList_ || !playing())
        return;
    for (const FrameObjPtr& o : *IconList_)
        o->DrawAt(bitmap, time);
}

void DlgDecoContents::showLayers(bool on)
{
    LayerCollection& layers = imgView()->layers();
    for (int i = 0; i < layers.count(); ++i) {
        Layer* l = layers.at(i);
        // Marker layers stay visible in both modes.
        if (l->isMarker())
            continue;
        l->setVisible(on);
        if (auto* icon = dynamic_cast<IconLayer*>(l))
            icon->takesPresses = on;
    }
}

void DlgDecoContents::btnPlayClick()
{
    // Selection is cleared before hiding, so no hidden layer stays selected during playback.
    SelectIcon(nullptr);
    showLayers(false);
    PlayPreview();
}

void DlgDecoContents::btnStopClick()
{
    PausePreview();
    SelectIcon(nullptr);
    showLayers(true);
    // Redraws the paused frame without the composed icons, which the layers now show.
    RenderPreview(true);
}

void DlgDecoContents::btnOkClick() { done(1); }

void DlgDecoContents::btnDeleteClick()
{
    IconLayer* layer = SelLayer_;
    // Deletion needs the view's selection to match SelLayer_; otherwise nothing is removed.
    if (!layer || imgView()->selected() != layer)
        return;
    // The object pointer is read before the layer is removed, since the layer is where it is kept.
    BmpFrameObj* obj = layer->object;
    SelectIcon(nullptr);
    // The layer goes before the object it points at is deleted from the cut.
    imgView()->layers().remove(layer);
    if (obj && curCut())
        curCut()->objects.DeleteObject(FrameObjList::Picture, obj);
    RenderPreview(true);
}

}  // namespace zib
