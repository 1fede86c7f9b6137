// DlgRotate: how each cut's picture is turned and mirrored in the movie.
//
// Steps through the basket's cuts (btnPrev, btnNext) and shows each cut's
// thumbnail turned and mirrored as chosen.  Every click on a choice (the
// rotation buttons rbSrc, rbL90, rbL180, rbR90, rbR180 and the flips
// chkHFlip, chkVFlip) is written into the shown cut at once; OK writes the
// choice once more and closes, and closing any other way keeps what was
// written.  A cut whose rotation code is none of 0 to 4 is shown as
// unturned (rbSrc), and stepping on stores 0 for it.
#pragma once

#include "controls/frm_base.h"
#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QRadioButton;

namespace zib {

class CutInfo;
class ImageButton;
class ImageView;

class DlgRotate : public FrmBase {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 320;
    static constexpr int kViewHeight = 240;

    explicit DlgRotate(QWidget* parent = nullptr);

    // The basket's cuts (not owned); shows the first one.
    void setCuts(std::vector<CutInfo*> cuts);

    void SelectCut();
    void LoadFromCut();
    void StoreToCut();
    void DrawPreview();

    // Handlers.
    void rbSrcClick();
    void chkFlipClick();
    void btnPrevClick();
    void btnNextClick();
    void btnOkClick();

    int cutIndex() const { return cutIndex_; }
    CutInfo* currentCut() const { return current_; }
    const Bitmap32& previewBitmap() const;
    QRadioButton* rotationButton(int code) const { return rotation_[size_t(code)]; }
    QCheckBox* hFlip() const { return chkHFlip_; }
    QCheckBox* vFlip() const { return chkVFlip_; }

private:
    void buildControls();
    int checkedCode() const;  // -1 when none is checked

    std::vector<CutInfo*> cuts_;
    int cutIndex_ = 0;
    CutInfo* current_ = nullptr;
    bool loading_ = false;

    ImageView* ImgView_ = nullptr;
    std::array<QRadioButton*, 5> rotation_{};
    QCheckBox* chkHFlip_ = nullptr;
    QCheckBox* chkVFlip_ = nullptr;
    ImageButton* btnPrev_ = nullptr;
    ImageButton* btnNext_ = nullptr;
    ImageButton* btnOk_ = nullptr;
};

}  // namespace zib
