// Hints of controls.
//
// A hint has a short part and a long part separated by "|"; the short part
// is the control's tool tip, the long part is what a status label shows while
// the pointer rests on the control.  A hint without "|" is both.
//
// HintWatcher follows the pointer over the application's widgets and reports
// the hint of the widget under it (or of its nearest parent that has one),
// as the application's current hint.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace zib {

// Sets the hint of a control, its tool tip (the short part) and its status
// tip (the long part).
void setHint(QWidget* widget, const QString& hint);
// The hint set on the control itself (empty when none).
QString hintOf(const QWidget* widget);
// The hint of the control or of its nearest parent that has one.
QString effectiveHint(const QWidget* widget);

// The part before the first "|" (the whole hint when there is none).
QString GetShortHint(const QString& hint);
// The part after the first "|" (the whole hint when there is none).
QString GetLongHint(const QString& hint);

class HintWatcher : public QObject {
    Q_OBJECT
public:
    // The watcher of the running application (installed on first use).
    static HintWatcher* instance();

    // The current hint (whole, with both parts).
    const QString& hint() const { return hint_; }
    // Makes `widget` the control under the pointer (the watcher calls it on
    // every entry; tests may call it directly).
    void pointAt(QWidget* widget);

signals:
    // The current hint changed; also sent when the pointer moves to another
    // control with the same hint.
    void hintChanged(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HintWatcher(QObject* parent);
    QString hint_;
    QPointer<QWidget> current_;
};

}  // namespace zib
