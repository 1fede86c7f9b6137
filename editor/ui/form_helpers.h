// Small builders for the controls of the editor's hand-laid forms: labels,
// plain panels and coloured backgrounds, the skinned push button and picture buttons painted with a
// glyph (arrows for stepping and scrolling).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace zib {

class ImageButton;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
// Fills the widget's background with a colour.
void fillBackground(QWidget* w, const QColor& colour);
// A panel filled with a colour.
QWidget* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour);
// The skinned push button (96 x 28) with a caption.
ImageButton* makePushButton(QWidget* parent, const char* name, const QString& caption);

enum class Glyph { First, Prev, Next, Last, Up, Down, Play, Stop };
// A picture button of the given size showing a glyph, with its four looks
// (normal, pressed, hovered, disabled) painted in the suite's colours.
ImageButton* makeGlyphButton(QWidget* parent, const char* name, Glyph glyph, QSize size);
// The picture of one look: 0 normal, 1 pressed, 2 hovered, 3 disabled.
QImage glyphButtonImage(Glyph glyph, QSize size, int look);

}  // namespace zib
