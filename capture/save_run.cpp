/*
 * Runs a batch of file copies on a one-thread pool while a window-modal progress dialog shows the
 * bytes done. start sums the source sizes into a shared State. The worker calls the copy function
 * for each entry and posts progress and the final results back to this object's thread, where
 * ended closes the dialog and calls onDone. The cancel flag in State is set by the dialog or by
 * stop and is read before each copy and during it.
 */
#include "capture/save_run.h"

#include "capture/capture_message.h"
#include "capture/str_res.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace zib::capture {

namespace {

// Progress is shown in thousandths of the total bytes.
constexpr int kProgressSteps = 1000;

// Clamped so a negative size can never lower the total.
int64_t sizeOf(const std::string& path) { return std::max<int64_t>(0, QFileInfo(QString::fromStdString(path)).size()); }

}  // namespace

struct SaveRun::State {
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> done{0};
    // True while a progress update is queued, so the worker posts at most one at a time.
    std::atomic<bool> reportPending{false};
    int64_t total = 0;
};

SaveRun::SaveRun(QWidget* window, const CopyFunction& copyFile)
    : window_(window), copyFile_(copyFile), pool_(new QThreadPool(this))
{
    pool_->setMaxThreadCount(1);
}

SaveRun::~SaveRun()
{
    // Cancels and then waits, so the worker stops using this object's members before it is
    // destroyed.
    stop();
    pool_->waitForDone();
}

void SaveRun::start(std::vector<Copy> copies)
{
    // An empty list, or a start while a run is going, is ignored.
    if (copies.empty() || state_)
        return;
    auto state = std::make_shared<State>();
    for (const Copy& c : copies)
        state->total += sizeOf(c.src);
    state_ = state;

    progress_ = new QProgressDialog(caption(u"파일을 저장하고 있습니다."), caption(u"취소"), 0, kProgressSteps, window_);
    progress_->setObjectName("dlgCopyProgress");
    progress_->setWindowTitle(QString::fromUtf8(kAppTitle));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [state] { state->cancel = true; });
    progress_->show();

    // Example: 250 of 1000 total bytes gives 250 * 1000 / 1000 = 250 steps. min keeps the value at
    // or below 1000, and a total of zero shows nothing.
    const auto showProgress = [this, state] {
        state->reportPending = false;
        if (progress_ && state->total > 0)
            progress_->setValue(int(std::min<int64_t>(kProgressSteps, state->done * kProgressSteps / state->total)));
    };
    pool_->start([this, state, copies = std::move(copies), showProgress]() mutable {
        int64_t before = 0;
        for (Copy& c : copies) {
            // After a cancel, the remaining copies are marked Cancelled without being attempted.
            if (state->cancel) {
                c.result = CopyResult::Cancelled;
                continue;
            }
            // The callback returns false once cancel is set, which asks the copy function to stop.
            c.result = copyFile_(c.src, c.dst, &c.error, [&](int64_t done) {
                state->done = before + done;
                if (!state->reportPending.exchange(true))
                    QMetaObject::invokeMethod(this, showProgress, Qt::QueuedConnection);
                return !state->cancel.load();
            }, onPart);
            // before grows by the source size, not by the bytes actually copied, so the next
            // copy's progress starts after the whole of the earlier ones.
            before += sizeOf(c.src);
        }
        // The results are copied into the posted call, so ended runs on this object's thread with
        // the results.
        QMetaObject::invokeMethod(this, [this, copies] { ended(copies); }, Qt::QueuedConnection);
    });
}

void SaveRun::ended(const std::vector<Copy>& copies)
{
    // state_ is reset first, so running() is false and onDone may start a new run.
    state_.reset();
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    if (onDone)
        onDone(copies);
}

void SaveRun::stop()
{
    if (state_)
        state_->cancel = true;
}

void SaveRun::wait()
{
    pool_->waitForDone();
    // Once the pool is idle, this delivers the queued progress and ended calls, so onDone has run
    // when wait returns.
    QCoreApplication::sendPostedEvents(this);
}

}  // namespace zib::capture
