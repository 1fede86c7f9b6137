// A save of strip files that runs: the copies are made one after the other
// on a worker thread, which tells the bytes done, while the window keeps
// answering and a progress window offers to stop.  Before the first copy,
// the partial copies that a killed run left in the target folders go.  The
// folders it copies into are told before the first copy begins, so that
// the strip's record names them while parts may stand there.
#pragma once

#include "capture/file_copy.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <time.h>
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
                                                  std::string* error, const CopyProgress& progress)>;

    // The progress window opens over `window`; every copy is made by
    // `copyFile` (read when the copy is made).  `started`: when this run of
    // the program began, so that copies of its own are never taken for
    // leftovers.
    SaveRun(QWidget* window, const CopyFunction& copyFile, const struct timespec& started);
    ~SaveRun() override;

    // Told on the user-interface thread, once the copies have ended.
    std::function<void(const std::vector<Copy>& copies)> onDone;
    // Told when a save is about to begin (targetFolders() then names its
    // folders).
    std::function<void()> onStart;

    bool running() const { return bool(state_); }
    // The folders the running save copies into (none when none runs).
    const std::vector<std::string>& targetFolders() const { return targets_; }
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
    struct timespec started_;
    QThreadPool* pool_;
    QPointer<QProgressDialog> progress_;
    std::shared_ptr<State> state_;
    std::vector<std::string> targets_;
};

}  // namespace zib::capture
