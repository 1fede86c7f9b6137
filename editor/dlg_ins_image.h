// DlgInsImage: the still-picture dialog ("사진넣기").
//
// The user opens a picture file, adjusts it with a row of picture commands
// (the adjustments accumulate on a working copy; "원본사진" goes back to the
// file), writes text boxes on it, and sets how many seconds the picture is
// shown.  On OK the editor window takes the composed picture at the output
// frame size and the seconds, and makes a picture cut of them.
//
// Calling order: construct; SetPictureSize; exec; on OK edtDelay()->value()
// and RenderPicture.
#pragma once

#include "editor/ui/common_dialogs.h"
#include "editor/ui/layer_dialog.h"
#include "platform/bitmap32.h"

#include <QString>

#include <functional>

class QLabel;
class QSpinBox;

namespace zib {

class DlgInsImage : public LayerDialog {
    Q_OBJECT
public:
    explicit DlgInsImage(QWidget* parent = nullptr);

    // The view's picture becomes w x h, cleared to 0 (transparent black).
    void SetPictureSize(int w, int h);
    // The finished picture: the frame with the picture and every text box,
    // at the frame size.  Text still being typed is finished first.
    void RenderPicture(Bitmap32& out);

    // Whole seconds the picture is shown (1 to 100, 5 at first).
    QSpinBox* edtDelay() const { return edtDelay_; }

    // The working picture (empty until a file is opened), the layer that
    // shows it and the file it came from.
    const Bitmap32& workingPicture() const { return working_; }
    BitmapLayer* pictureLayer() const { return pictureLayer_; }
    const QString& fileName() const { return fileName_; }
    // The font of the selected text box, and of the next one.
    const FontChoice& font() const { return font_; }

    // New text box: its size.
    static constexpr int kTextWidth = 250, kTextHeight = 70;

public slots:
    void btnBrowseClick();
    void btnOrgImgClick();
    void btnAddTextClick();
    void btnDelTextClick();
    void btnFontClick();
    void btnBrightnessClick();
    void btnDarknessClick();
    void btnGrayscaleClick();
    void btnShapnessClick();
    void btnBlurClick();
    void btnAutoColorClick();
    void btnAutoBrightnessClick();
    void btnAutoContrastClick();
    void imgDownloadClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    void layerSelected(Layer* layer) override;

private:
    void AddTextLayer();
    // Runs an adjustment on the working picture and shows the result.
    void adjust(const std::function<void(Bitmap32&)>& fn);
    void showWorkingPicture();

    QString fileName_;
    Bitmap32 working_;
    BitmapLayer* pictureLayer_ = nullptr;
    FontChoice font_;

    QSpinBox* edtDelay_;
    QLabel* imgDownload_;
};

}  // namespace zib
