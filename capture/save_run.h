// A save of strip files that runs: the copies are made one after the other
// on a worker thread, which tells the bytes done, while the window keeps
// answering and a progress window offers to stop.  Each copy's part is told
// while it stands beside its target, so that the strip's record names it.
#pragma once

#include "capture/file_copy.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;
class QWidget;

namespace zib::capture {

class SaveRun : public QObject {
    Q_OBJECT
public:
    struct Copy {
        std::string src, dst;
        QString label;  // how a message names it
        CopyResult result = CopyResult::Failed;
        std::string error;
    };
    using CopyFunction = std::function<CopyResult(const std::string& src, const std::string& dst,
                                                  std::string* error, const CopyProgress& progress,
                                                  const PartNotice& notice)>;

    // The progress window opens over `window`; every copy is made by
    // `copyFile` (read when the copy is made).
    SaveRun(QWidget* window, const CopyFunction& copyFile);
    ~SaveRun() override;

    // Told on the user-interface thread, once the copies have ended.
    std::function<void(const std::vector<Copy>& copies)> onDone;
    // Told on the copying thread when a copy's part comes and goes; set
    // before the first save.
    PartNotice onPart;

    bool running() const { return bool(state_); }
    void start(std::vector<Copy> copies);
    // Stops the running copies (what was copied stays).
    void stop();
    // Waits until the copies have ended and onDone was told.
    void wait();
    QProgressDialog* progress() const { return progress_; }

private:
    struct State;
    void ended(const std::vector<Copy>& copies);

    QWidget* window_;
    const CopyFunction& copyFile_;
    QThreadPool* pool_;
    QPointer<QProgressDialog> progress_;
    std::shared_ptr<State> state_;
};

}  // namespace zib::capture
