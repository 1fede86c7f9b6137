// Controls the object dialogs share: the font list, the style list and the
// colour panels.
#pragma once

#include <QFrame>
#include <QString>

#include <cstdint>

class QComboBox;
class QRect;
class QWidget;

namespace zib {

// The screen's font families with `selected` chosen (added at the top when
// the system has no font of that name, so that the editor's default face is
// always offered).
QComboBox* makeFontList(QWidget* parent, const char* name, const QString& selected);

// The editor's default face for new objects: "굴림".
QString defaultFontName();
// The font a font list has chosen for a new object: the one shown, or the
// default face while it shows none (after selecting an object whose font
// this system lacks).
QString chosenFontName(const QComboBox* list);

// "보통", "기울임꼴", "굵게", "굵은 기울임꼴" (regular, italic, bold, bold italic).
QComboBox* makeStyleList(QWidget* parent, const char* name);

// A panel filled with a class-library colour (0x00BBGGRR) that reports a
// left click.
class ColourPanel : public QFrame {
    Q_OBJECT
public:
    ColourPanel(QWidget* parent, uint32_t colour);
    uint32_t colour() const { return colour_; }
    void setColour(uint32_t colour);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    uint32_t colour_;
};

ColourPanel* makeColourPanel(QWidget* parent, const char* name, const QRect& geometry, uint32_t colour);

}  // namespace zib
