/*
 * Builds the controls the object dialogs share: a font list, a style list and a colour panel that
 * reports clicks. The font list and chosenFontName work as a pair: makeFontList adds a selected
 * face the system lacks at the top, and chosenFontName falls back to the default face while the
 * list has no current item.
 */
#include "editor/objects/obj_dialog_controls.h"

#include "editor/ui/wnd_player_pictures.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QMouseEvent>

namespace zib {

QComboBox* makeFontList(QWidget* parent, const char* name, const QString& selected)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    QStringList families = QFontDatabase::families();
    // A face missing from the system still gets an entry, so findText below finds it and the
    // dialog shows the object's own font.
    if (!selected.isEmpty() && !families.contains(selected))
        families.prepend(selected);
    cb->addItems(families);
    cb->setCurrentIndex(cb->findText(selected));
    cb->setMaxVisibleItems(16);
    return cb;
}

QString defaultFontName() { return QStringLiteral("굴림"); }

QString chosenFontName(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentText() : defaultFontName();
}

QComboBox* makeStyleList(QWidget* parent, const char* name)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->addItems({QStringLiteral("보통"), QStringLiteral("기울임꼴"), QStringLiteral("굵게"),
                  QStringLiteral("굵은 기울임꼴")});
    return cb;
}

ColourPanel::ColourPanel(QWidget* parent, uint32_t colour) : QFrame(parent), colour_(colour)
{
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setColour(colour);
}

void ColourPanel::setColour(uint32_t colour)
{
    colour_ = colour;
    QPalette p = palette();
    // winColorRgb turns the stored value into the colour the palette takes; update() then repaints
    // with the new Window colour.
    p.setColor(QPalette::Window, QColor(winColorRgb(colour)));
    setPalette(p);
    update();
}

void ColourPanel::mousePressEvent(QMouseEvent* e)
{
    // Only the left button emits clicked; every press still reaches the base handler.
    if (e->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(e);
}

ColourPanel* makeColourPanel(QWidget* parent, const char* name, const QRect& geometry, uint32_t colour)
{
    auto* p = new ColourPanel(parent, colour);
    p->setObjectName(name);
    p->setGeometry(geometry);
    return p;
}

}  // namespace zib
