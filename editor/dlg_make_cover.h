// DlgMakeCover: the cover maker.  The user composes one still picture of the
// movie's frame size -- a background colour and/or picture and any number
// of text boxes -- which the editor turns into the cover cut.
//
// The canvas is the picture view ImgView: its bitmap holds the background,
// the text boxes are text layers on it (locations in picture pixels) and
// the rubber band marks the selected box; selecting, dragging and in-place
// editing work as in every dialog that places items on the frame
// (LayerDialog), with text boxes as the only items.  A swatch click colours
// the selected box, or with no box selected the whole background.  After OK
// the caller reads delaySeconds() and has RenderCover() draw the finished
// cover.
#pragma once

#include "editor/ui/layer_dialog.h"
#include "platform/bitmap32.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QSpinBox;

namespace zib {

class ImageButton;
class TextLayer;

class DlgMakeCover : public LayerDialog {
    Q_OBJECT
public:
    static constexpr int kSwatchCount = 44;
    static constexpr int kBoxWidth = 250;
    static constexpr int kBoxHeight = 70;
    // The palette in RGB, swatch 1 first (rows of four per column).
    static const std::array<uint32_t, kSwatchCount> kPalette;

    explicit DlgMakeCover(QWidget* parent = nullptr);
    ~DlgMakeCover() override;

    // The output frame size: the canvas becomes w x h, cleared to black
    // (transparent), shown at 1:1, or at the fit scale when it is larger
    // than the view.
    void SetCoverSize(int32_t width, int32_t height);
    // The seconds the cover stays on screen (edtDelay).
    double delaySeconds() const;
    // Draws the finished cover into picture (resized to the canvas): the
    // background and every text box, without the selection mark.  Text still
    // being typed in place is taken into its box first.
    void RenderCover(Bitmap32& picture);

    // --- commands and handlers ---
    TextLayer* AddTextBox();  // 글추가
    void actTxtDelExecute();  // 글삭제
    void btnBackImageClick();
    // Loads a picture file over the canvas (covering it, cut equally at two
    // edges); false when the file is no picture we can read.
    bool LoadBackground(const QString& path);
    void pnCommonColorClick(QRgb rgb);
    void actSelectColorExecute();
    void cbFontChange();
    void cbStyleChange();

    // Replaces the colour dialog (tests); it gets the current colour and
    // returns the chosen one, or nothing when cancelled.
    void setColorChooser(std::function<std::optional<QColor>(const QColor&)> chooser)
    {
        colorChooser_ = std::move(chooser);
    }
    // Replaces the pseudo-random offsets (0 to 29) of new boxes (tests).
    void setRandom(std::function<int(int n)> random) { random_ = std::move(random); }

    // State for tests and the screenshot.
    TextLayer* selectedBox() const { return selectedText(); }
    QColor selectColor() const;
    std::vector<TextLayer*> textBoxes() const;
    QComboBox* fontBox() const { return cbFont_; }
    QComboBox* styleBox() const { return cbStyle_; }
    QSpinBox* delayEdit() const { return edtDelay_; }
    QWidget* swatch(int n) const { return swatches_[size_t(n - 1)]; }

protected:
    // Only the text boxes are picked by a press.
    bool pickable(const Layer* layer) const override;
    // The colour, font and style controls show the selected box; with none,
    // the colour shows the background's.
    void layerSelected(Layer* layer) override;

private:
    // A click on a colour swatch (or the frame round the fourth).
    void swatchClick(QWidget* swatch);
    void buildControls();
    void setSelectColor(const QColor& c);
    void applyColour(const QColor& c);

    std::function<std::optional<QColor>(const QColor&)> colorChooser_;
    std::function<int(int)> random_;

    QWidget* Panel1_ = nullptr;
    QLabel* lblRes_ = nullptr;
    QComboBox* cbFont_ = nullptr;
    QComboBox* cbStyle_ = nullptr;
    std::array<QWidget*, kSwatchCount> swatches_{};
    QWidget* pnCommonColor4Over_ = nullptr;
    QWidget* pnSelectColor_ = nullptr;
    QSpinBox* edtDelay_ = nullptr;
    ImageButton* btnAddText_ = nullptr;
    ImageButton* btnDelText_ = nullptr;
    ImageButton* btnBackImage_ = nullptr;
    ImageButton* btnOtherColour_ = nullptr;
    ImageButton* btnOk_ = nullptr;
    ImageButton* btnCancel_ = nullptr;
};

}  // namespace zib
