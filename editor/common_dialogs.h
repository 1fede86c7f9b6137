// The standard dialogs of the editor's windows: a font dialog (face, size,
// bold, italic and colour, as the Windows font dialog offers them), the
// colour dialog and the open-file dialog.  Like the message boxes, all of
// them go through one handler, so that tests can answer them without a modal
// loop and see what was asked.
#pragma once

#include "platform/font.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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

// A filter in the Windows form ("Text|*.a;*.b|All|*.*") in Qt's form
// ("Text (*.a *.b);;All (*)").
QString qtFileFilter(const QString& windowsFilter);

// Each returns true (or a non-empty path) when the user confirmed.
bool chooseFont(QWidget* parent, const QString& title, FontChoice& font);
bool chooseColour(QWidget* parent, const QString& title, uint32_t& colour);
// filter in the Windows form; selected: index of the entry shown first.
QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter, int selected = 0);

// For tests: answers the dialogs from queues while it lives and keeps what
// was asked.  An empty queue answers Cancel.
class ScopedDialogAnswers {
public:
    ScopedDialogAnswers();
    ~ScopedDialogAnswers();
    ScopedDialogAnswers(const ScopedDialogAnswers&) = delete;
    ScopedDialogAnswers& operator=(const ScopedDialogAnswers&) = delete;

    // nullopt (or an empty path) cancels that dialog.
    void answerFont(std::optional<FontChoice> f) { fonts.push_back(std::move(f)); }
    void answerColour(std::optional<uint32_t> c) { colours.push_back(c); }
    void answerOpenFile(const QString& path) { files.push_back(path); }

    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::optional<uint32_t>> colours;
    std::deque<QString> files;

    // What the dialogs were opened with, in order.
    std::vector<QString> titles;
    std::vector<FontChoice> fontsShown;
    std::vector<uint32_t> coloursShown;
    std::vector<QString> filtersShown;  // Windows form, as the caller gave it
};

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
