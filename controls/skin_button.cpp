/*
 * Builds the skinned QPushButton and QComboBox. Each is created under its parent, named, and given
 * the same style sheet, which colours every state in slate with the orange accent.
 */
#include "controls/skin_button.h"

#include <QComboBox>
#include <QPushButton>

namespace zib {

QString skinControlStyle()
{
    // One sheet covers both control types by selector, so a window can apply it once to a
    // container; hover uses the orange border, pressed and checked the orange gradient, and
    // disabled a grey gradient.
    return QStringLiteral(
        "QPushButton { color: #eef0f4; border: 1px solid #333742; border-radius: 4px;"
        "  padding: 3px 8px; min-height: 18px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5d6371, stop:1 #464a55); }"
        "QPushButton:hover { border-color: #ff9d14;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6b7282, stop:1 #525866); }"
        "QPushButton:pressed, QPushButton:checked { color: #2b2e37; border-color: #a33a00;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ff9d14, stop:1 #de8811); }"
        "QPushButton:disabled { color: #8a8d94; border-color: #9a9da4;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b8bbc2, stop:1 #a6a9b0); }"
        "QComboBox { color: #1f2229; background: white; border: 1px solid #8a8f9c; border-radius: 3px;"
        "  padding: 1px 4px; min-height: 18px; }"
        "QComboBox:disabled { color: #6d717b; background: #e4e6ea; }"
        "QComboBox:hover { border-color: #ff9d14; }");
}

QPushButton* makeSkinButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // Tab focus only, so clicking the button does not move the keyboard focus to it.
    b->setFocusPolicy(Qt::TabFocus);
    b->setStyleSheet(skinControlStyle());
    return b;
}

QComboBox* makeSkinCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // A fixed list: the user picks an item but cannot type one.
    c->setEditable(false);
    c->setStyleSheet(skinControlStyle());
    return c;
}

}  // namespace zib
