// DlgContents: the border picture dialog with the eight built-in borders.
//
// It owns the chosen picture, the movie's border: a 32-bit picture with
// alpha that the production stretches over every frame.  The caller sets the
// current border before showing the dialog and takes the picture back after
// an OK result:
//
//     DlgWebContents dlg(parent);
//     dlg.setPicture(border);
//     if (dlg.exec() == DlgContents::ResultOk)
//         border = dlg.picture();
//
// The preview shows the chosen picture stretched over a grey 4:3 picture.
#pragma once

#include "controls/frm_base.h"
#include "platform/bitmap32.h"

#include <array>

class QCheckBox;
class QLabel;

namespace zib {

class BitmapBox;
class ImageButton;
class PictureBox;

class DlgContents : public FrmBase {
    Q_OBJECT
public:
    enum Result { ResultOk = 1, ResultCancel = 2 };

    explicit DlgContents(QWidget* parent = nullptr);
    ~DlgContents() override;

    const Bitmap32& picture() const { return picture_; }
    void setPicture(const Bitmap32& picture);

    // What the preview shows.
    const Bitmap32& previewBitmap() const { return preview_; }

    // Chooses built-in border number tag + 1 (tag 0 to 7), as a click on its
    // box does.
    void ContentsClick(int tag);
    // Redraws the preview: grey, the sample frame where the dialog has one,
    // then the chosen picture stretched over the whole preview.
    void DrawBorderPreview();

public slots:
    virtual void btnOkClick();
    virtual void btnCancelClick();
    // Opens the service's download page in the user's web browser.
    void imgDownloadClick();

protected:
    void showEvent(QShowEvent* e) override;

    // The picture under the border in the preview (none in this dialog).
    virtual const Bitmap32* samplePicture() const { return nullptr; }
    // Places the controls in the body.
    virtual void layoutBody();
    QWidget* leftArea() const { return pnlBorders_; }

    Bitmap32 picture_;
    Bitmap32 preview_;

    QLabel* lblBorder_ = nullptr;
    QWidget* pnlBorders_ = nullptr;
    std::array<PictureBox*, 8> pbox_{};
    QLabel* lblPreviewTitle_ = nullptr;
    QWidget* pnlPreview_ = nullptr;
    BitmapBox* imgPreview_ = nullptr;
    QLabel* lblPreviewNote_ = nullptr;
    QCheckBox* cbUseBorder_ = nullptr;
    PictureBox* imgDownload_ = nullptr;
    ImageButton* btnOk_ = nullptr;
    ImageButton* btnCancel_ = nullptr;
};

}  // namespace zib
