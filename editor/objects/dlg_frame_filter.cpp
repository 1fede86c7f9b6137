/*
 * Builds and runs the filter dialog, which edits the list of FrameFilterObj entries on the open
 * cut: colour and effect controls on two tabs, a full or local region, and a list box with one
 * line per filter. One filter at a time is selected through selFilter_; StoreControls copies every
 * control into it and LoadControls copies it back, with loading_ keeping control signals from
 * storing half-loaded values and listLoading_ keeping list-box row changes from reselecting while
 * the list is rebuilt. Every control change stores and redraws at once, and changing the
 * selection, opening another cut or closing stores first, so edits are never lost or written into
 * the wrong filter. A hidden region layer framing a bitmap box is shown for local regions and
 * dragged through an event filter on the view's viewport.
 */
#include "editor/objects/dlg_frame_filter.h"

#include "controls/image_button.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/wnd_player_pictures.h"
#include "engine/cut_info.h"
#include "engine/layers/region_layer.h"
#include "engine/objects/obj_filter.h"
#include "platform/widgets/image_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

namespace zib {

namespace {

// Side of the square region a new filter starts with, in video pixels.
constexpr int kRegionSide = 100;

QScrollBar* scrollBar(QWidget* parent, const char* name, int min, int max, int value, const QRect& r)
{
    auto* s = new QScrollBar(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    // Page step is a tenth of the range, at least 1: a range of 0 to 5 gives 5 / 10 = 0, raised to
    // 1.
    s->setPageStep(std::max(1, (max - min) / 10));
    s->setGeometry(r);
    return s;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(r);
    return c;
}

// Line text numbers filters from 1 while the list index starts at 0.
QString lineText(int i) { return QStringLiteral("편집효과 %1").arg(i + 1); }

}  // namespace

DlgFrameFilter::DlgFrameFilter(QWidget* parent, std::unique_ptr<av::Playback> playback)
    : DlgObjBase(parent, std::move(playback))
{
    setObjectName("DlgFrameFilter");
    setWindowTitle(QStringLiteral("필터효과"));
    setBodySize(952, 639);
    arrangePreview(QRect(221, 38, 720, 480));
    btnPlay()->hide();
    btnStop()->hide();
    lblClipSelect()->setText(QStringLiteral("동영상선택"));
    lblresTitle()->setText(QStringLiteral("화면 크기 :"));
    buildControls();

    // FormCreate: the first page, the controls' labels, the region layer
    // (hidden, framing a box of its own) on the view.
    pgFilter_->setCurrentIndex(0);
    LayerCollection& layers = imgView()->layers();
    // The target box is created first because the region layer frames it as its child; both start
    // hidden.
    regionTarget_ = layers.create<BitmapLayer>();
    regionTarget_->setScaled(true);
    regionTarget_->setVisible(false);
    regionLayer_ = layers.create<RegionLayer>();
    regionLayer_->setScaled(true);
    regionLayer_->setChild(regionTarget_);
    regionLayer_->setVisible(false);
    // With no cut yet there is no selected filter, so this only fills the value labels from the
    // bars' defaults.
    LoadControls();
    pnlTip_->setVisible(true);
    // Mouse events on the viewport go through eventFilter first, so the region can be dragged.
    imgView()->viewport()->installEventFilter(this);
}

DlgFrameFilter::~DlgFrameFilter()
{
    // The filter is removed before the layers are cleared, so no event reaches the region layer
    // after it is gone.
    imgView()->viewport()->removeEventFilter(this);
    imgView()->layers().clear();
}

void DlgFrameFilter::buildControls()
{
    QWidget* b = body();
    pgFilter_ = new QTabWidget(b);
    pgFilter_->setObjectName("pgFilter");
    pgFilter_->setGeometry(12, 12, 200, 318);
    auto* colour = new QWidget;
    auto* effect = new QWidget;
    pgFilter_->addTab(colour, QStringLiteral("색상"));
    pgFilter_->addTab(effect, QStringLiteral("효과"));

    // Page "색상": a label, its scroll bar and its value per row.
    auto row = [](QWidget* page, const char* text, int y) {
        makeLabel(page, nullptr, QString::fromUtf8(text), QRect(8, y, 44, 20));
    };
    auto value = [](QWidget* page, const char* name, int y) {
        QLabel* l = makeLabel(page, name, QStringLiteral("0"), QRect(150, y, 38, 20));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    row(colour, "밝기", 14);
    sbBrightness_ = scrollBar(colour, "sbBrightness", FrameFilterObj::kBrightnessMin, FrameFilterObj::kBrightnessMax, 0,
                              QRect(50, 16, 96, 17));
    lblBrightness_ = value(colour, "lblBrightness", 14);
    row(colour, "채도", 44);
    sbContrast_ = scrollBar(colour, "sbContrast", FrameFilterObj::kContrastMin, FrameFilterObj::kContrastMax, 0,
                            QRect(50, 46, 96, 17));
    lblContrast_ = value(colour, "lblContrast", 44);
    row(colour, "감마", 74);
    // Gamma starts at 100; updateLabels shows it divided by 100, as 1.00.
    sbGamma_ = scrollBar(colour, "sbGamma", FrameFilterObj::kGammaMin, FrameFilterObj::kGammaMax, 100,
                         QRect(50, 76, 96, 17));
    lblGamma_ = value(colour, "lblGamma", 74);
    chkAutoContrast_ = checkBox(colour, "chkAutoContrast", QStringLiteral("Auto Contrast"), QRect(8, 106, 180, 22));

    // Page "효과".
    int y = 8;
    chkMosaic_ = checkBox(effect, "chkMosaic", QStringLiteral("모자이크"), QRect(8, y, 90, 20));
    sbMosaicSize_ = scrollBar(effect, "sbMosaicSize", FrameFilterObj::kMosaicSizeMin, FrameFilterObj::kMosaicSizeMax, 5,
                              QRect(98, y + 2, 56, 17));
    lblMosaicSize_ = makeLabel(effect, "lblMosaicSize", QStringLiteral("0"), QRect(156, y, 32, 20));
    y += 24;
    chkGray_ = checkBox(effect, "chkGray", QStringLiteral("흑백톤"), QRect(8, y, 180, 20));
    y += 24;
    chkTile_ = checkBox(effect, "chkTile", QStringLiteral("화면분할"), QRect(8, y, 90, 20));
    sbTileSize_ = scrollBar(effect, "sbTileSize", FrameFilterObj::kTileSizeMin, FrameFilterObj::kTileSizeMax, 1,
                            QRect(98, y + 2, 56, 17));
    lblTileSize_ = makeLabel(effect, "lblTileSize", QStringLiteral("0"), QRect(156, y, 32, 20));
    y += 24;
    chkKuwahara_ = checkBox(effect, "chkKuwahara", QStringLiteral("유화효과"), QRect(8, y, 180, 20));
    y += 24;
    chkNoise_ = checkBox(effect, "chkNoise", QStringLiteral("화면잡음"), QRect(8, y, 90, 20));
    sbNoiseSize_ = scrollBar(effect, "sbNoiseSize", FrameFilterObj::kNoiseSizeMin, FrameFilterObj::kNoiseSizeMax, 128,
                             QRect(98, y + 2, 56, 17));
    lblNoiseSize_ = makeLabel(effect, "lblNoiseSize", QStringLiteral("0"), QRect(156, y, 32, 20));
    y += 24;
    chkBlueTone_ = checkBox(effect, "chkBlueTone", QStringLiteral("블루톤"), QRect(8, y, 180, 20));
    y += 24;
    chkSepiaTone_ = checkBox(effect, "chkSepiaTone", QStringLiteral("세피아톤"), QRect(8, y, 180, 20));
    y += 24;
    chkSpray_ = checkBox(effect, "chkSpray", QStringLiteral("스프레이"), QRect(8, y, 180, 20));
    y += 24;
    chkBin_ = checkBox(effect, "chkBin", QStringLiteral("이진영상"), QRect(8, y, 90, 20));
    sbBin_ = scrollBar(effect, "sbBin", FrameFilterObj::kBinThresholdMin, FrameFilterObj::kBinThresholdMax, 90,
                       QRect(98, y + 2, 56, 17));
    lblBin_ = makeLabel(effect, "lblBin", QStringLiteral("0"), QRect(156, y, 32, 20));

    // The region.
    chkRgnFull_ = new QRadioButton(QStringLiteral("전체영역"), b);
    chkRgnFull_->setObjectName("chkRgnFull");
    chkRgnFull_->setGeometry(14, 338, 90, 22);
    chkRgnFull_->setChecked(true);
    chkRgnLocal_ = new QRadioButton(QStringLiteral("부분영역"), b);
    chkRgnLocal_->setObjectName("chkRgnLocal");
    chkRgnLocal_->setGeometry(110, 338, 90, 22);
    cbRegionType_ = new QComboBox(b);
    cbRegionType_->setObjectName("cbRegionType");
    cbRegionType_->addItems({QStringLiteral("사각형"), QStringLiteral("타원형")});
    cbRegionType_->setGeometry(14, 364, 198, 24);
    cbRegionType_->setEnabled(false);

    // The list of the cut's filters.
    makeLabel(b, "lblFilterList", QStringLiteral("편집목록"), QRect(14, 398, 198, 18));
    lbFilterList_ = new QListWidget(b);
    lbFilterList_->setObjectName("lbFilterList");
    lbFilterList_->setGeometry(12, 418, 200, 100);
    pnlTip_ = makePanel(b, "pnlTip", QRect(14, 440, 196, 50), Qt::white);
    makeColourLabel(pnlTip_, "lblTip1", QStringLiteral("먼저, 추가버튼을 눌러 편집"), QRect(8, 6, 186, 18), Qt::red);
    makeColourLabel(pnlTip_, "lblTip2", QStringLiteral("효과 목록을 생성 하십시오."), QRect(8, 26, 186, 18), Qt::red);

    auto* btnAdd = makePushButton(b, "btnAddFilter", QStringLiteral("추가"));
    btnAdd->move(12, 526);
    auto* btnDel = makePushButton(b, "btnDelFilter", QStringLiteral("삭제"));
    btnDel->move(212 - btnDel->width(), 526);
    auto* btnReset = makePushButton(b, "spSkinXFormButton1", QStringLiteral("초기화"));
    btnReset->move(12, 558);

    addInfoLines(QStringLiteral("1. 작업순서 : 추가버튼 클릭(연속) -> 편집목록 대상선택  -> 적용영역선택  ->  "
                                "편집구간 선택  -> 색상 또는 효과선택  -> 중첩편집가능"),
                 QRect(221, 596, 615, 16),
                 QStringLiteral("2. 마우스로 초록색 버튼을 움직여 편집효과 적용구간을 선택한 후  \"노란색\" 버튼을 "
                                "조정해 화면위치를 탐색할 수 있습니다."),
                 QRect(221, 614, 615, 16));
    ImageButton* btnOk = addOkButton();

    connect(btnAdd, &ImageButton::clicked, this, &DlgFrameFilter::btnAddFilterClick);
    connect(btnDel, &ImageButton::clicked, this, &DlgFrameFilter::btnDelFilterClick);
    connect(btnReset, &ImageButton::clicked, this, &DlgFrameFilter::spSkinXFormButton1Click);
    connect(btnOk, &ImageButton::clicked, this, &DlgFrameFilter::btnOkClick);
    // Row changes made by the code itself while listLoading_ is set do not reselect a filter.
    connect(lbFilterList_, &QListWidget::currentRowChanged, this, [this] {
        if (!listLoading_)
            lbFilterListListBoxClick();
    });
    for (QScrollBar* s : {sbBrightness_, sbContrast_, sbGamma_, sbMosaicSize_, sbTileSize_, sbNoiseSize_, sbBin_})
        connect(s, &QScrollBar::valueChanged, this, [this, s] { scrollBarChange(s); });
    for (QCheckBox* c : {chkMosaic_, chkGray_, chkTile_, chkKuwahara_, chkNoise_, chkBlueTone_, chkSepiaTone_, chkSpray_,
                         chkBin_})
        connect(c, &QCheckBox::toggled, this, &DlgFrameFilter::chkFilterClick);
    connect(chkAutoContrast_, &QCheckBox::toggled, this, &DlgFrameFilter::chkAutoContrastClick);
    // Only the full-region button is connected; the two radio buttons are exclusive, so any switch
    // toggles it and chkRgnlClick reads the local one.
    connect(chkRgnFull_, &QRadioButton::toggled, this, &DlgFrameFilter::chkRgnlClick);
    connect(cbRegionType_, &QComboBox::currentIndexChanged, this, &DlgFrameFilter::cbRegionTypeChange);
}

// ---- the list --------------------------------------------------------------------------

FrameFilterObj* DlgFrameFilter::selectedFilter() const
{
    // Out-of-range or negative indexes give null rather than an element.
    if (!filterList_ || selFilter_ < 0 || selFilter_ >= int(filterList_->size()))
        return nullptr;
    // The filter list is taken to hold only FrameFilterObj entries.
    return static_cast<FrameFilterObj*>((*filterList_)[size_t(selFilter_)].get());
}

// The region is wherever the target box now sits, rounded to whole pixels.
IntRect DlgFrameFilter::regionOfLayer() const { return IntRect::fromQRect(roundRect(regionTarget_->location())); }

void DlgFrameFilter::OpenCut(CutInfo* cut)
{
    // The controls belong to the filter of the cut shown so far: they are
    // stored there, and nothing of them goes to the next cut's filters.
    StoreControls();
    // With selFilter_ at -1, the SelectFilter call from LoadFilterList finds no old filter to
    // store into, so the old cut's settings are not written into the new list.
    selFilter_ = -1;
    DlgObjBase::OpenCut(cut);
    LoadFilterList(cut ? &cut->objects.filters() : nullptr);
    // The first frame was composed before the list was there.
    RenderPreview(true);
}

void DlgFrameFilter::LoadFilterList(FrameObjVector* list)
{
    // Set before clear() so the row changes it causes do not trigger lbFilterListListBoxClick.
    listLoading_ = true;
    lbFilterList_->clear();
    filterList_ = list;
    if (list)
        for (size_t i = 0; i < list->size(); ++i)
            lbFilterList_->addItem(lineText(int(i)));
    if (lbFilterList_->count() > 0) {
        const int last = lbFilterList_->count() - 1;
        lbFilterList_->setCurrentRow(last);
        // listLoading_ is reset before SelectFilter so later row changes work normally; the last
        // filter is the one selected after loading.
        listLoading_ = false;
        SelectFilter(last);
    } else {
        listLoading_ = false;
        SelectFilter(-1);
        // With no filter, the controls keep their values and the region frame is hidden.
        LoadControls();
        regionLayer_->setVisible(false);
    }
    // The tip asking the user to add a filter shows only when the list is empty.
    pnlTip_->setVisible(lbFilterList_->count() == 0);
}

void DlgFrameFilter::SelectFilter(int index)
{
    if (index != selFilter_) {
        // The store happens while selFilter_ still names the old filter, before it changes.
        StoreControls();  // into the filter still selected
        selFilter_ = index;
    }
    // Called even when the index is unchanged, so the base selection follows the list.
    SelectObject(selectedFilter());
}

void DlgFrameFilter::SelectObject(FrameObj* obj)
{
    // Same object: the controls are not reloaded, so unsaved positions of the bars are not
    // overwritten.
    if (obj == curObject())
        return;
    DlgObjBase::SelectObject(obj);
    LoadControls();
}

void DlgFrameFilter::StoreControls()
{
    // While LoadControls is filling the controls, their change signals would otherwise store a mix
    // of old and new values.
    if (loading_)
        return;
    FrameFilterObj* f = selectedFilter();
    if (!f)
        return;
    f->contrast = sbContrast_->value();
    f->brightness = sbBrightness_->value();
    f->gamma = sbGamma_->value();
    f->autoContrast = chkAutoContrast_->isChecked();
    f->mosaic = chkMosaic_->isChecked();
    f->mosaicSize = sbMosaicSize_->value();
    f->gray = chkGray_->isChecked();
    f->blueTone = chkBlueTone_->isChecked();
    f->sepiaTone = chkSepiaTone_->isChecked();
    f->spray = chkSpray_->isChecked();
    f->kuwahara = chkKuwahara_->isChecked();
    f->bin = chkBin_->isChecked();
    f->binThreshold = sbBin_->value();
    f->noise = chkNoise_->isChecked();
    f->noiseSize = sbNoiseSize_->value();
    f->tile = chkTile_->isChecked();
    f->tileSize = sbTileSize_->value();
    f->rgnLocal = chkRgnLocal_->isChecked();
    f->SetRegionType(cbRegionType_->currentIndex());
    // The region is read from the target box rather than from the filter, so a drag on the view is
    // saved.
    f->region = regionOfLayer();
}

void DlgFrameFilter::LoadControls()
{
    loading_ = true;
    if (FrameFilterObj* f = selectedFilter()) {
        sbBrightness_->setValue(f->brightness);
        sbContrast_->setValue(f->contrast);
        sbGamma_->setValue(f->gamma);
        chkAutoContrast_->setChecked(f->autoContrast);
        chkMosaic_->setChecked(f->mosaic);
        sbMosaicSize_->setValue(f->mosaicSize);
        chkGray_->setChecked(f->gray);
        chkTile_->setChecked(f->tile);
        sbTileSize_->setValue(f->tileSize);
        chkKuwahara_->setChecked(f->kuwahara);
        chkNoise_->setChecked(f->noise);
        sbNoiseSize_->setValue(f->noiseSize);
        chkBlueTone_->setChecked(f->blueTone);
        chkSepiaTone_->setChecked(f->sepiaTone);
        chkSpray_->setChecked(f->spray);
        chkBin_->setChecked(f->bin);
        sbBin_->setValue(f->binThreshold);
        chkRgnLocal_->setChecked(f->rgnLocal);
        chkRgnFull_->setChecked(!f->rgnLocal);
        // Any region type other than an ellipse shows as the rectangle item.
        cbRegionType_->setCurrentIndex(f->regionType == FrameFilterObj::RegionEllipse ? 1 : 0);
        cbRegionType_->setEnabled(f->rgnLocal);
        regionLayer_->setVisible(false);
        regionLayer_->setRegionType(f->regionType);
        regionTarget_->setLocation(QRectF(f->region.toQRect()));
        // The child is set again so the frame picks up the box's new location.
        regionLayer_->setChild(regionTarget_);  // the frame takes the box's new place
        // The frame shows only for local regions.
        regionLayer_->setVisible(f->rgnLocal);
    }
    // Labels are updated even without a selected filter, from whatever the bars hold.
    updateLabels();
    loading_ = false;
}

void DlgFrameFilter::updateLabels()
{
    lblBrightness_->setText(QString::number(sbBrightness_->value()));
    lblContrast_->setText(QString::number(sbContrast_->value()));
    lblGamma_->setText(QString::number(sbGamma_->value() * 0.01, 'f', 2));
    lblMosaicSize_->setText(QString::number(sbMosaicSize_->value()));
    // The tile label shows the square of the bar's value: 3 shows as 9.
    lblTileSize_->setText(QString::number(sbTileSize_->value() * sbTileSize_->value()));
    lblNoiseSize_->setText(QString::number(sbNoiseSize_->value()));
    lblBin_->setText(QString::number(sbBin_->value()));
}

// ---- adding and deleting -----------------------------------------------------------------

void DlgFrameFilter::btnAddFilterClick()
{
    if (!curCut() || !filterList_)
        return;
    // The settings of the filter selected so far are saved before the new one is selected.
    StoreControls();
    auto f = std::make_unique<FrameFilterObj>();
    // The whole cut, as far as its file reaches (a cut of the whole file
    // says -1 for its ends).
    f->start = clipStart();
    f->duration = clipEnd() - clipStart();
    // The region is a 100-pixel square centred on the video: for 720 by 480 it spans 310,190 to
    // 410,290.
    f->region = {(videoWidth() - kRegionSide) / 2, (videoHeight() - kRegionSide) / 2, 0, 0};
    f->region.right = f->region.left + kRegionSide;
    f->region.bottom = f->region.top + kRegionSide;
    curCut()->objects.AddObject(FrameObjList::Filter, std::move(f));
    // The new filter is taken to be the last entry of the list after AddObject.
    const int index = int(filterList_->size()) - 1;
    listLoading_ = true;
    lbFilterList_->addItem(lineText(index));
    lbFilterList_->setCurrentRow(index);
    listLoading_ = false;
    SelectFilter(index);
    pnlTip_->setVisible(false);
    RenderPreview(true);
}

void DlgFrameFilter::btnDelFilterClick()
{
    const int row = lbFilterList_->currentRow();
    // No row, no list, no cut, or a row past the list's end: nothing is deleted.
    if (row < 0 || !filterList_ || !curCut() || row >= int(filterList_->size()))
        return;
    FrameObj* obj = (*filterList_)[size_t(row)].get();
    if (curObject() == obj)
        DlgObjBase::SelectObject(nullptr);
    // Nothing selected, so that no setting is stored into the filter that now
    // holds this index.
    selFilter_ = -1;
    curCut()->objects.DeleteObject(FrameObjList::Filter, obj);
    // Rebuilding the list renumbers the lines and selects the new last filter, or clears the
    // controls when none is left.
    LoadFilterList(filterList_);
    RenderPreview(true);
}

void DlgFrameFilter::lbFilterListListBoxClick() { SelectFilter(lbFilterList_->currentRow()); }

// ---- controls ------------------------------------------------------------------------------

void DlgFrameFilter::storeAndRedraw()
{
    if (loading_)
        return;
    StoreControls();
    RenderPreview(true);
}

// The bar itself is not needed: all labels are refreshed from all bars.
void DlgFrameFilter::scrollBarChange(QScrollBar*)
{
    updateLabels();
    storeAndRedraw();
}

void DlgFrameFilter::chkFilterClick() { storeAndRedraw(); }
void DlgFrameFilter::chkAutoContrastClick() { storeAndRedraw(); }

void DlgFrameFilter::chkRgnlClick()
{
    if (loading_)
        return;
    const bool local = chkRgnLocal_->isChecked();
    // The frame shows only for a local region with a row and a filter actually selected.
    regionLayer_->setVisible(local && lbFilterList_->currentRow() >= 0 && selectedFilter());
    cbRegionType_->setEnabled(local);
    storeAndRedraw();
}

void DlgFrameFilter::cbRegionTypeChange()
{
    if (loading_)
        return;
    regionLayer_->setRegionType(cbRegionType_->currentIndex());
    storeAndRedraw();
}

void DlgFrameFilter::spSkinXFormButton1Click()
{
    auto* f = dynamic_cast<FrameFilterObj*>(curObject());
    if (!f)
        return;
    // The controls are reloaded from the filter, so they show whatever Prepare leaves in it.
    f->Prepare();
    LoadControls();
    RenderPreview(true);
}

void DlgFrameFilter::RegionResizing()
{
    // Each drag step stores every control, region included, and redraws, so the preview follows
    // the drag.
    StoreControls();
    RenderPreview(true);
}

bool DlgFrameFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the region's frame and handles move and size the region.
    if (watched == imgView()->viewport() && regionLayer_ && regionLayer_->visible()) {
        // The cast is used only in the mouse cases below, where the event is a mouse event.
        auto* e = static_cast<QMouseEvent*>(event);
        const LayerMapping m = imgView()->mapping();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (e->button() != Qt::LeftButton)
                break;
            // Only a press on one of the region's handles or frame starts a drag; other presses
            // fall through to the base filter.
            const auto h = regionLayer_->handleAt(e->position(), m);
            if (h == RubberBandLayer::Handle::None)
                break;
            regionLayer_->beginDrag(h, m.toPicture(e->position()));
            // Returning true keeps the handled press, move or release from reaching the view.
            return true;
        }
        case QEvent::MouseMove:
            if (regionLayer_->dragging() == RubberBandLayer::Handle::None)
                break;
            regionLayer_->dragTo(m.toPicture(e->position()));
            RegionResizing();
            return true;
        case QEvent::MouseButtonRelease:
            if (regionLayer_->dragging() == RubberBandLayer::Handle::None)
                break;
            regionLayer_->dragTo(m.toPicture(e->position()));
            // The last position is applied before the drag ends, so the release point is stored.
            regionLayer_->endDrag();
            RegionResizing();
            return true;
        default:
            break;
        }
    }
    return DlgObjBase::eventFilter(watched, event);
}

// ---- preview and span ------------------------------------------------------------------------

void DlgFrameFilter::DrawPreview(int64_t time, Bitmap32& bitmap)
{
    if (!curCut() || !filterList_)
        return;
    // Every filter of the cut is drawn, whether or not it is selected.
    for (const FrameObjPtr& f : *filterList_)
        f->DrawAt(bitmap, time);
}

void DlgFrameFilter::prepareTimeRange(DlgTimeRange& dlg)
{
    dlg.lblInfo1()->setText(QStringLiteral("편집효과 삽입 구간 값(시간)을 입력하십시오."));
}

void DlgFrameFilter::imgRangeMouseUp(QLabel* marker)
{
    DlgObjBase::imgRangeMouseUp(marker);
    // Only releases of the span's start or end marker, with a filter selected, check the play
    // position.
    if (!curObject() || (marker != imgLeftRange() && marker != imgRightRange()))
        return;
    // Reads the time under the play marker, taken at its x plus 3.
    const int64_t t = XToTime(imgProgress()->x() + 3);
    if (t < rangeStart() || t > rangeEnd()) {
        // The play position goes just after the span's start: a press and a
        // release of the play marker there.
        imgProgress()->move(imgLeftRange()->x() + 3, imgProgress()->y());
        imgRangeMouseDown(imgProgress());
        // The simulated release is of the play marker, which is neither span marker, so this
        // re-entry returns after the base handling.
        imgRangeMouseUp(imgProgress());
    }
}

void DlgFrameFilter::done(int result)
{
    // Stores the current controls before closing by any path, so the last edit is kept.
    StoreControls();
    DlgObjBase::done(result);
}

void DlgFrameFilter::btnOkClick() { done(1); }

}  // namespace zib
