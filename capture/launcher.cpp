/*
 * Starts desktop programs for files: opening and editing go through xdg-open and are not followed,
 * while mail starts xdg-email or the set program and is followed by a timer that polls the started
 * processes every 200 ms, calling each one's done with whether it exited with 0.
 */
#include "capture/launcher.h"

#include "platform/process.h"

#include <QStandardPaths>
#include <QString>
#include <QTimer>

namespace zib::capture {

SystemLauncher::SystemLauncher(std::string mailProgram, QObject* parent)
    : QObject(parent), mailProgram_(std::move(mailProgram)), timer_(new QTimer(this))
{
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &SystemLauncher::poll);
}

// Mail programs still running are left to run; they are collected by the
// system once this program has ended.
SystemLauncher::~SystemLauncher() = default;

std::string SystemLauncher::findProgram(const std::string& name)
{
    const QString p = QStandardPaths::findExecutable(QString::fromStdString(name));
    // An empty or relative answer counts as not found and gives "".
    return p.startsWith('/') ? p.toStdString() : std::string();
}

bool SystemLauncher::open(const std::string& path)
{
    const std::string program = findProgram("xdg-open");
    return !program.empty() && startProgram(program, {path}) > 0;
}

bool SystemLauncher::edit(const std::string& path) { return open(path); }

void SystemLauncher::mail(const std::string& subject, const std::string& attachment,
                          std::function<void(bool ok)> done)
{
    const std::string program = !mailProgram_.empty() ? mailProgram_ : findProgram("xdg-email");
    std::vector<std::string> args = {"--subject", subject};
    if (!attachment.empty()) {
        args.push_back("--attach");
        args.push_back(attachment);
    }
    const long pid = program.empty() ? -1 : spawnProgram(program, args);
    if (pid <= 0) {
        // Told after the caller's step, as a started program would tell.
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false);
        });
        return;
    }
    running_.push_back({pid, std::move(done)});
    timer_->start();
}

void SystemLauncher::poll()
{
    for (size_t i = 0; i < running_.size();) {
        // A code of -2 keeps the entry as still running; any other code ends it, and only 0 counts
        // as success.
        const int code = pollProgram(running_[i].pid);
        if (code == -2) {
            ++i;
            continue;
        }
        // The entry is removed before done runs, so a done that starts another mail only appends
        // to running_.
        auto done = std::move(running_[i].done);
        running_.erase(running_.begin() + long(i));
        if (done)
            done(code == 0);
    }
    // The timer runs only while some program is followed; mail restarts it.
    if (running_.empty())
        timer_->stop();
}

}  // namespace zib::capture
