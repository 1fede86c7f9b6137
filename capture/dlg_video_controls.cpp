/*
 * Builds one grid row for each control the session reports: a check box for a boolean, a combo box
 * for a menu, and otherwise a slider with a value label. Each widget writes to the session as it
 * changes, so changes take effect at once. The starting values are kept in start_, and a parallel
 * list of setters lets reject() push them back through the same widgets.
 */
#include "capture/dlg_video_controls.h"

#include "capture/dialog_common.h"
#include "capture/str_res.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zib::capture {

DlgVideoControls::DlgVideoControls(CaptureSession* session, QWidget* parent)
    : QDialog(parent), session_(session), start_(session->videoControls())
{
    setUpDialog(this);
    setWindowTitle(caption(u"비디오 색상"));
    auto* grid = new QGridLayout;
    int row = 0;
    for (const VideoControl& c : start_) {
        auto* name = new QLabel(c.name, this);
        grid->addWidget(name, row, 0);
        const unsigned id = c.id;
        if (c.kind == VideoControl::Kind::Boolean) {
            auto* box = new QCheckBox(this);
            box->setObjectName(QString("control%1").arg(id));
            box->setChecked(c.value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { session_->setVideoControl(id, on ? 1 : 0); });
            setters_.push_back([box](int v) { box->setChecked(v != 0); });
            grid->addWidget(box, row, 1, 1, 2);
        } else if (c.kind == VideoControl::Kind::Menu) {
            auto* combo = new QComboBox(this);
            combo->setObjectName(QString("control%1").arg(id));
            combo->addItems(c.menuItems);
            // Combo indices start at zero, while control values start at minimum. With minimum 1
            // and value 3 the combo shows index 2, and picking index 0 writes 1.
            combo->setCurrentIndex(c.value - c.minimum);
            const int base = c.minimum;
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, id, base](int i) { session_->setVideoControl(id, base + i); });
            // setters_ gets exactly one entry for each control, in the same order as start_, and
            // reject() pairs the two lists by index.
            setters_.push_back([combo, base](int v) { combo->setCurrentIndex(v - base); });
            grid->addWidget(combo, row, 1, 1, 2);
        } else {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setObjectName(QString("control%1").arg(id));
            slider->setRange(c.minimum, c.maximum);
            // A step of zero or less reported by the device becomes 1 for the slider.
            slider->setSingleStep(std::max(1, c.step));
            slider->setValue(c.value);
            auto* value = new QLabel(QString::number(c.value), this);
            value->setMinimumWidth(36);
            connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
                value->setText(QString::number(v));
                session_->setVideoControl(id, v);
            });
            setters_.push_back([slider](int v) { slider->setValue(v); });
            grid->addWidget(slider, row, 1);
            grid->addWidget(value, row, 2);
        }
        ++row;
    }
    btnOK = makeOkButton(this);
    btnCancel = makeCancelButton(this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch(1);
    top->addLayout(buttons);
    // The height is 60 plus 30 for each row, and never below 120; for example, four controls give
    // 180.
    const int h = std::max(120, 60 + 30 * row);
    finishDialog(this, 380, h);
}

void DlgVideoControls::reject()
{
    // Setting a widget back emits its change signal, so the session receives the starting value
    // again through the connected lambdas. A widget already at that value emits nothing and sends
    // no write.
    for (size_t i = 0; i < start_.size(); ++i)
        setters_[i](start_[i].value);
    QDialog::reject();
}

}  // namespace zib::capture
