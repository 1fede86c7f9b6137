// The skinned push button and combo box of the editor's windows: plain Qt
// controls drawn in the colours of the skin pictures (slate, with the orange
// accent when pressed), sized by their layout.
#pragma once

#include <QString>

class QComboBox;
class QPushButton;
class QWidget;

namespace zib {

QPushButton* makeSkinButton(QWidget* parent, const char* name, const QString& caption);
QComboBox* makeSkinCombo(QWidget* parent, const char* name);

// The style sheet of both, for windows that build their controls otherwise.
QString skinControlStyle();

}  // namespace zib
