// DlgLogoObj: the logo dialog ("로고삽입").
//
// On a preview of the output frame, with the first cut's picture behind, the
// user places the movie's logo items: text logos, picture logos and fill
// boxes (opaque colour rectangles that hide a logo burnt into the source
// video).  The items live as layers of the view while the dialog is open;
// OK rebuilds the logo's items from them (after finishing any text being
// typed), Cancel leaves the logo untouched.
//
// Calling order: construct; SetFrameSize; setLogo and setCuts; LoadLayers;
// ShowFrame; exec; the result needs no reading, OK has written the logo.
#pragma once

#include "editor/ui/layer_dialog.h"

#include <vector>

class QLabel;

namespace zib {

class CutInfo;
class ImageButton;
class LogoObj;

class DlgLogoObj : public LayerDialog {
    Q_OBJECT
public:
    explicit DlgLogoObj(QWidget* parent = nullptr);

    void SetFrameSize(int w, int h);
    // Borrowed, not owned: the editor window's logo and basket.
    void setLogo(LogoObj* logo) { logo_ = logo; }
    void setCuts(std::vector<CutInfo*> cuts) { cuts_ = std::move(cuts); }
    // Replaces the view's layers by one layer per logo item.
    void LoadLayers();
    // The shown cut's picture, stretched over the whole preview.
    void ShowFrame();

    // Fill boxes carry tag 1, picture logos tag 0.
    static constexpr int kFillTag = 1;

public slots:
    void btnAddTxtLogoClick();
    void btnLogoFontClick();
    void btnAddImgLogoClick();
    void btnAddFillClick();
    void btnImgColorClick();
    void btnDelLogoClick();
    void btnDelAllClick();
    void btnOkClick();
    void btnCancelClick();

private:
    LogoObj* logo_ = nullptr;
    std::vector<CutInfo*> cuts_;
    int shownCut_ = 0;

    QLabel* lblRes_;
};

}  // namespace zib
