// The font and colour choices of the editor's dialogs: a font dialog (face,
// size, bold, italic and colour, as the Windows font dialog offers them) and
// the colour dialog.  Both are shown through the modal handler (modal.h), so
// that tests can answer them.
#pragma once

#include "platform/font.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QFontComboBox;
class QLabel;
class QSpinBox;

namespace zib {

// A font as the font dialog shows and returns it.
struct FontChoice {
    std::string name = "굴림";  // UTF-8 face name
    int size = 9;               // points
    uint32_t colour = 0;        // class-library colour, 0x00BBGGRR
    bool bold = false;
    bool italic = false;

    bool operator==(const FontChoice&) const = default;
};

// The screen the fonts are measured for has 96 pixels per inch: a font of
// size s points has a character height of round(s x 96 / 72) pixels, kept
// as a negative height in Font.
int fontHeightForSize(int points);
int fontSizeForHeight(int height);
FontChoice fontChoiceOf(const Font& f);
// Face, height, bold, italic and colour from the choice; the rest stays.
void applyFontChoice(const FontChoice& c, Font& f);

// Each returns true when the user confirmed; the value is changed only then.
bool chooseFont(QWidget* parent, const QString& title, FontChoice& font);
bool chooseColour(QWidget* parent, const QString& title, uint32_t& colour);

// The font dialog itself (title "Font" in the ending dialog).
class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget* parent = nullptr);
    void setChoice(const FontChoice& c);
    FontChoice choice() const;

private:
    void chooseColour();
    void updateSample();

    QFontComboBox* cbFace_;
    QSpinBox* edtSize_;
    QCheckBox* chkBold_;
    QCheckBox* chkItalic_;
    QLabel* pnlColour_;
    QLabel* lblSample_;
    uint32_t colour_ = 0;
};

}  // namespace zib
