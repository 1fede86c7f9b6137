/*
 * Opens a real modal message box for execMessageBox. A local QMessageBox subclass centres itself
 * over its owner once it is shown, then the box runs its own event loop, and the button pressed
 * becomes the result.
 */
#include "controls/message_route.h"

#include "controls/window_placement.h"

namespace zib {

namespace {

// A box that opens over its parent: it knows its size only once it shows.
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Placement runs after the base show event, when the box has laid out its text and buttons, so
    // placeOverParent centres the final size.
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        placeOverParent(*this);
    }
};

}  // namespace

QMessageBox::StandardButton execMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, const QString& details,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    // The box lives on the stack only for the duration of exec; its parent makes it modal over
    // that window and gives placement an owner.
    PlacedMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of default button to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // An empty details string adds no details section.
    if (!details.isEmpty())
        box.setDetailedText(details);
    // exec returns the pressed standard button as an int, which is cast back to the enum.
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace zib
