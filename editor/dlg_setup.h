// DlgSetup: the output settings dialog ("환경설정"): frame size, bit rate and
// format as three independent groups of radio buttons, confirmed with OK.
// Also the texts of the three settings combo boxes of the editor window.
#pragma once

#include "controls/frm_base.h"
#include "editor/model/output_settings.h"

#include <QString>

#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zib {

// Combo box texts: "400 x 300 px", "1.0 M", "WMV".
QString FrameSizeText(int index);
QString BitRateComboText(int index);
inline constexpr std::array<const char*, 2> kCodecComboTexts{"WMV", "FLV"};

class DlgSetup : public FrmBase {
    Q_OBJECT
public:
    explicit DlgSetup(QWidget* parent = nullptr);

    // Checks the buttons of the width, the bit rate and the codec (400 x 300,
    // 1.0 M and WMV for values outside the tables).
    void SetValues(int32_t width, int32_t bitRate, int32_t codec);
    // Reads the checked buttons; a group with none checked leaves its
    // outputs as they are.
    void GetValues(int32_t& width, int32_t& height, int32_t& bitRate, int32_t& codec) const;

    QRadioButton* sizeButton(int index) const { return rbRes_.at(size_t(index)); }
    QRadioButton* bitRateButton(int index) const { return rbRate_.at(size_t(index)); }
    QRadioButton* rbWMV() const { return rbWMV_; }
    QRadioButton* rbFLV() const { return rbFLV_; }

public slots:
    void btnOkClick();
    void btnCancelClick();

private:
    std::array<QRadioButton*, 9> rbRes_{};
    std::array<QRadioButton*, 9> rbRate_{};
    QRadioButton* rbWMV_;
    QRadioButton* rbFLV_;
    QButtonGroup* sizeGroup_;
    QButtonGroup* rateGroup_;
    QButtonGroup* formatGroup_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

}  // namespace zib
