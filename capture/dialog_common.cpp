/*
 * Helpers that the capture program's dialogs call in order: setUpDialog first, then the OK and
 * Cancel makers for the buttons, then finishDialog last to fix the size and place the dialog.
 */
#include "capture/dialog_common.h"

#include "capture/str_res.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace zib::capture {

void setUpDialog(QDialog* d)
{
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f("Tahoma");
    f.setPointSize(8);
    d->setFont(f);
}

QPushButton* makeOkButton(QDialog* d)
{
    auto* b = new QPushButton(caption(u"확인"), d);
    b->setObjectName("btnOK");
    b->setDefault(true);
    b->setAutoDefault(true);
    return b;
}

QPushButton* makeCancelButton(QDialog* d)
{
    auto* b = new QPushButton(caption(u"취소"), d);
    b->setObjectName("btnCancel");
    b->setAutoDefault(false);
    // Cancel rejects on its own; OK is left for each dialog to connect, because some dialogs
    // gather their results before they accept.
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::reject);
    return b;
}

void finishDialog(QDialog* d, int width, int height)
{
    d->setFixedSize(width, height);
    QRect area;
    // The owner's top-level frame is used, so a dialog whose parent is a child control still
    // centres on the whole window.
    if (QWidget* owner = d->parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        d->move(area.center() - QPoint(width / 2, height / 2));
}

}  // namespace zib::capture
