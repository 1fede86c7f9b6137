// DlgFrameFilter: the filter dialog.  It lists the current cut's filter
// objects, shows the settings of the selected one in its controls, stores
// every change of a control into that object at once and shows the filtered
// frame in the preview (which does not play here: frames are composed after
// seeks and after every change).  The region of a local filter is shown and
// edited on the preview by one region layer.
#pragma once

#include "editor/objects/dlg_obj_base.h"
#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace zib {

class BitmapLayer;
class FrameFilterObj;
class RegionLayer;

class DlgFrameFilter : public DlgObjBase {
    Q_OBJECT
public:
    explicit DlgFrameFilter(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr);
    ~DlgFrameFilter() override;

    // ---- state ----
    FrameObjVector* filterList() const { return filterList_; }
    int selFilter() const { return selFilter_; }
    FrameFilterObj* selectedFilter() const;
    RegionLayer* regionLayer() const { return regionLayer_; }
    // The region as the region layer holds it, rounded to whole pixels.
    IntRect regionOfLayer() const;
    QListWidget* lbFilterList() const { return lbFilterList_; }
    QWidget* pnlTip() const { return pnlTip_; }

    // ---- operations ----
    void LoadFilterList(FrameObjVector* list);
    void SelectFilter(int index);
    void StoreControls();
    void LoadControls();

    // ---- overrides ----
    void SelectObject(FrameObj* obj) override;
    void OpenCut(CutInfo* cut) override;
    void DrawPreview(int64_t time, Bitmap32& bitmap) override;
    // Closing in any way stores the last settings first.
    void done(int result) override;

public slots:
    void btnAddFilterClick();
    void btnDelFilterClick();
    void lbFilterListListBoxClick();
    void scrollBarChange(QScrollBar* bar);
    void chkFilterClick();
    void chkAutoContrastClick();
    void chkRgnlClick();
    void cbRegionTypeChange();
    void spSkinXFormButton1Click();
    void btnOkClick();

protected:
    void prepareTimeRange(DlgTimeRange& dlg) override;
    void imgRangeMouseUp(QLabel* marker) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void updateLabels();
    void storeAndRedraw();
    // The region layer is being dragged to a new place (or size).
    void RegionResizing();

    FrameObjVector* filterList_ = nullptr;
    int selFilter_ = -1;
    bool loading_ = false;
    bool listLoading_ = false;
    RegionLayer* regionLayer_ = nullptr;
    BitmapLayer* regionTarget_ = nullptr;  // the box the region layer frames

    QTabWidget* pgFilter_;
    QScrollBar* sbBrightness_;
    QScrollBar* sbContrast_;
    QScrollBar* sbGamma_;
    QScrollBar* sbMosaicSize_;
    QScrollBar* sbTileSize_;
    QScrollBar* sbNoiseSize_;
    QScrollBar* sbBin_;
    QLabel* lblBrightness_;
    QLabel* lblContrast_;
    QLabel* lblGamma_;
    QLabel* lblMosaicSize_;
    QLabel* lblTileSize_;
    QLabel* lblNoiseSize_;
    QLabel* lblBin_;
    QCheckBox* chkAutoContrast_;
    QCheckBox* chkMosaic_;
    QCheckBox* chkGray_;
    QCheckBox* chkTile_;
    QCheckBox* chkKuwahara_;
    QCheckBox* chkNoise_;
    QCheckBox* chkBlueTone_;
    QCheckBox* chkSepiaTone_;
    QCheckBox* chkSpray_;
    QCheckBox* chkBin_;
    QRadioButton* chkRgnFull_;
    QRadioButton* chkRgnLocal_;
    QComboBox* cbRegionType_;
    QListWidget* lbFilterList_;
    QWidget* pnlTip_;
};

}  // namespace zib
