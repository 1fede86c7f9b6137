// What the capture program's dialogs share: a fixed-size window with a
// dialog border, Tahoma 8 point, centred on its owner.
#pragma once

class QDialog;
class QPushButton;
class QWidget;

namespace zib::capture {

// Sets the dialog's font and window flags.
void setUpDialog(QDialog* d);
// Makes the OK ("확인", default) and Cancel ("취소") buttons.
QPushButton* makeOkButton(QDialog* d);
QPushButton* makeCancelButton(QDialog* d);
// Fixes the size and centres the dialog on its owner (or the screen).
void finishDialog(QDialog* d, int width, int height);

// The control, named, at its place in its parent.
template <class Control>
Control* placed(Control* c, const char* name, int x, int y, int width, int height)
{
    c->setObjectName(name);
    c->setGeometry(x, y, width, height);
    return c;
}

}  // namespace zib::capture
