// DlgTextObj2: the subtitle dialog.  Each subtitle is a text object in the
// text list of a video cut; while a cut is shown, each of its subtitles is a
// text layer on the preview, moved and resized with the rubber band and
// edited in place with a double click.  While the preview plays, the layers
// hide and the subtitles are composed into the frames with their slide
// effects, as the movie will show them.
#pragma once

#include "editor/objects/dlg_obj_base.h"
#include "engine/objects/frame_obj.h"

#include <QColor>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace zib {

class Layer;
class TextFrameObj;
class TextLayer;

class DlgTextObj2 : public DlgObjBase {
    Q_OBJECT
public:
    // The palette of 44 colours (class-library values), panel by panel.
    static const std::array<uint32_t, 44> kPalette;
    // The length of every appear and disappear effect: 0.5 s.
    static constexpr int64_t kEffectLength = 5'000'000;

    explicit DlgTextObj2(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr);
    ~DlgTextObj2() override;

    // ---- state ----
    TextLayer* selLayer() const { return selLayer_; }
    FrameObjVector* textList() const { return textList_; }
    // The object a layer shows (null for none).
    TextFrameObj* objectOf(const Layer* layer) const;
    // The layer of an object (null for none).
    TextLayer* layerOf(const FrameObj* obj) const;
    uint32_t selectColor() const { return selectColor_; }

    // ---- operations ----
    void LoadLayers(FrameObjVector* list);
    void SelectLayer(TextLayer* layer);
    void AddText();
    void EndEdit();

    // ---- overrides ----
    void OpenCut(CutInfo* cut) override;
    void DrawPreview(int64_t time, Bitmap32& bitmap) override;

public slots:
    void btnAddClick() { AddText(); }
    void btnDeleteClick();
    void btnOkClick();
    void btnPlayClick() override;
    void btnStopClick() override;
    void btnColorClick();
    void cbFontNameChange();
    void cbFontStyleChange();
    void cbFxStartChange();
    void cbFxEndChange();
    void memoTextChange();
    // A palette panel was clicked (index 0..43).
    void imgCommonColorkClick(int index);

protected:
    void imgRangeMouseUp(QLabel* marker) override;
    // EndEdit: however the dialog closes (OK, the close button, Escape),
    // what is being typed in place belongs to its subtitle.
    void FinishEditing() override { EndEdit(); }

private:
    void buildControls();
    void ImgViewMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton button);
    void ImgViewDblClick();
    void RubberBandResizing(Layer* layer);
    void setSelectColor(uint32_t colour);
    void applyColour(uint32_t colour);
    void showLayers(bool on);
    void postEndEdit();

    TextLayer* selLayer_ = nullptr;
    FrameObjVector* textList_ = nullptr;
    uint32_t selectColor_ = 0x00FFFF;  // yellow
    bool loading_ = false;             // controls being filled from a layer
    int endEditToken_ = 0;            // the deferred end of editing that still counts

    QComboBox* cbFontName_;
    QComboBox* cbFontStyle_;
    std::array<QWidget*, 44> pnCommonColor_{};
    QWidget* pnSelectColor_;
    QComboBox* cbFxStart_;
    QComboBox* cbFxEnd_;
    QPlainTextEdit* memoText_;
};

}  // namespace zib
