// Pieces that the logo, ending and still-picture dialogs build their forms
// from, besides the common builders (form_helpers.h): a skinned push button
// placed at a point and the zoom buttons of the picture views.
#pragma once

#include <QPoint>
#include <QString>

class QToolButton;
class QWidget;

namespace zib {

class ImageButton;

// The skinned push button (96 x 28) with its top-left corner at pos.
ImageButton* makePushButtonAt(QWidget* parent, const char* name, const QString& caption, QPoint pos);

// The zoom buttons of a picture view: btnActual "1:1", btnFit "Fit",
// btnZoomIn and btnZoomOut with a magnifier glyph (minus and plus: zooming
// in makes the picture smaller), in a row from pos, 26 pixels high; returns
// the row's width.
int makeZoomButtons(QWidget* parent, QPoint pos, QToolButton** actual, QToolButton** fit,
                    QToolButton** zoomIn, QToolButton** zoomOut);

}  // namespace zib
