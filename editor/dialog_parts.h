// Small pieces that the editor's dialogs build their forms from: labels,
// the skinned push buttons, the zoom buttons of the picture views and
// coloured panels.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace zib {

class ImageButton;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
// A skinned push button (96 x 28) with its caption, its top-left corner at pos.
ImageButton* makePushButton(QWidget* parent, const char* name, const QString& caption, QPoint pos);
// A panel filled with a colour.
QWidget* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour);
void fillBackground(QWidget* w, const QColor& colour);

// The zoom buttons of a picture view: btnActual "1:1", btnFit "Fit",
// btnZoomIn and btnZoomOut with a magnifier glyph (minus and plus), in a
// row from pos, 26 pixels high; returns the row's width.
int makeZoomButtons(QWidget* parent, QPoint pos, QToolButton** actual, QToolButton** fit,
                    QToolButton** zoomIn, QToolButton** zoomOut);

}  // namespace zib
