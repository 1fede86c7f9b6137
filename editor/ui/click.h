// Clicks on the controls of the editor's forms that have no click of their
// own (labels, panels, pictures) and double clicks on check boxes.
//
// A click is the left button pressed on the control and released over it.
// The press that makes a double click is no second press: a double click is
// one click, as on the picture buttons (Qt sends press, release, double
// click, release, and the double click would otherwise act as a press).
#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

namespace zib {

// Calls `action` for every click on `control` (a press on it and the release
// over it).  The release that ends the click goes no further.  The watcher
// lives as long as the control.
void onClick(QWidget* control, std::function<void()> action);

// The second press of a double click presses `button` (a check box) no
// more: a double click toggles it once.
void ignoreDoubleClickPress(QAbstractButton* button);

}  // namespace zib
