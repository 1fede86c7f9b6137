// DlgBalloonObj: the balloon dialog.  The user picks one of ten built-in
// balloon pictures, adds speech balloons to the video cuts and edits their
// text, font, style and colour.  While paused each balloon whose span holds
// the play position is a balloon layer on the preview (moved and resized with
// the rubber band); while playing the layers hide and the balloons are
// composed into the frames.
#pragma once

#include "editor/content_export.h"
#include "editor/objects/dlg_obj_base.h"
#include "engine/objects/frame_obj.h"

#include <QStringList>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zib {

class BalloonFrameObj;
class ColourPanel;
class ImageButton;
class Layer;
class ZibBalloonLayer;

class DlgBalloonObj : public DlgObjBase {
    Q_OBJECT
public:
    // The file numbers of the ten built-in balloons, button by button.
    static constexpr std::array<int, 10> kBalloonNumbers = kBuiltInBalloonNumbers;
    // The built-in balloon files of a content folder, button by button; all
    // empty when the folder is (no content: every balloon is missing).
    static QStringList BalloonFilesOf(const QString& contentFolder);

    // contentFolder: where the built-in balloons are (GetContentFolder() when
    // not given).
    explicit DlgBalloonObj(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr,
                           const QString* contentFolder = nullptr);
    ~DlgBalloonObj() override;

    // ---- state ----
    const QStringList& balloonFiles() const { return balloonFiles_; }
    const QString& balloonPath() const { return balloonPath_; }
    bool showLayers() const { return showLayers_; }
    FrameObjVector* balloonList() const { return balloonList_; }
    ZibBalloonLayer* selLayer() const { return selLayer_; }
    ZibBalloonLayer* layerOf(const FrameObj* obj) const;
    BalloonFrameObj* objectOf(const Layer* layer) const;
    uint32_t colour() const { return colour_; }
    QTreeWidget* lvBalloon() const { return lvBalloon_; }
    QWidget* pnlTip() const { return pnlTip_; }
    ImageButton* balloonButton(int i) const { return btnBalloon_[size_t(i)]; }

    // ---- operations ----
    void SelectLayer(ZibBalloonLayer* layer);
    void SeekIntoObject();
    void UpdateLayerVisibility();
    void ClearLayers();
    void LoadBalloonLayers(FrameObjVector* list);

    // ---- overrides ----
    void SelectObject(FrameObj* obj) override;
    void OpenCut(CutInfo* cut) override;
    void DrawPreview(int64_t time, Bitmap32& bitmap) override;

public slots:
    void btnBalloonClick(int tag);
    void btnAddBalloonClick();
    void btnDelBalloonClick();
    void lvBalloonSelectItem();
    void cbFontChange();
    void cbStyleChange();
    void shpColorMouseDown();
    void memoTextChange();
    void btnPlayClick() override;
    void btnStopClick() override;
    void btnOkClick();

protected:
    void imgRangeMouseUp(QLabel* marker) override;

private:
    void buildControls();
    void InitBalloonButtons();
    void LayerMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton button);
    void RubberBandResizing(Layer* layer);
    void beginEdit();
    bool setUpLayer(ZibBalloonLayer* layer, BalloonFrameObj* obj);
    // Whether a balloon shows as a layer at a play position: inside its span,
    // or, for the current balloon whose span holds no frame, at the frame
    // nearest to it that SeekIntoObject showed.
    bool shownAt(const FrameObj* obj, int64_t time) const;

    QString contentFolder_;
    QStringList balloonFiles_;
    bool showLayers_ = true;
    FrameObjVector* balloonList_ = nullptr;
    ZibBalloonLayer* selLayer_ = nullptr;
    QString balloonPath_;
    uint32_t colour_ = 0;       // shpColor's colour (class-library value)
    bool memoLoading_ = false;  // the memo is being filled from a balloon
    bool listLoading_ = false;  // the rows are being rebuilt or selected from a layer
    bool pulling_ = false;      // the play position is being pulled into the current balloon
    // The current balloon whose span holds no frame: its span then, and the
    // frame shown for it.
    struct NearestFrame {
        const FrameObj* obj = nullptr;
        int64_t start = 0, end = 0, time = 0;
    } nearest_;

    std::array<ImageButton*, 10> btnBalloon_{};
    std::array<QImage, 10> ilistUp_;  // the buttons' own up pictures
    std::array<QImage, 10> pressed_;
    QComboBox* cbFont_;
    QComboBox* cbStyle_;
    ColourPanel* shpColor_;
    QPlainTextEdit* memoText_;
    QTreeWidget* lvBalloon_;
    QWidget* pnlTip_;
};

}  // namespace zib
