#pragma once
// A child of the test program that goes on running the test's own code
// (a fork without an exec) has only the thread that forked; a lock that
// another thread held at that moment stays held in the child for ever.
// The C library's allocator takes its locks around a fork, the sanitizers'
// allocator does not: a thread of one of Qt's pools that frees its memory
// as it ends, just when the fork comes, leaves a child that hangs at its
// first allocation.  The pools' threads, idle between their jobs, are gone
// before the fork.

#include "tests/common/event_wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace zib::test {

// Whether the system still lists a thread of a pool of Qt's in this process.
inline bool aPooledThreadRuns()
{
    const QStringList threads = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile name("/proc/self/task/" + thread + "/comm");
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            return true;
    }
    return false;
}

inline pid_t forkAlone()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        std::vector<QThreadPool*> pools{QThreadPool::globalInstance()};
        for (QThreadPool* pool : app->findChildren<QThreadPool*>())
            pools.push_back(pool);
        if (qobject_cast<QApplication*>(app)) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (QThreadPool* pool : window->findChildren<QThreadPool*>())
                    pools.push_back(pool);
            }
        }
        // Waits for the jobs and then ends every thread of the pool.
        for (QThreadPool* pool : pools)
            pool->waitForDone();
    }
    // Qt's threads are detached: a pool is done with its threads once their
    // work has ended, and the system threads end after that, freeing their
    // memory as they go; the threads of a pool that no window holds (a
    // member object's own) end once they have been idle a while.  Nothing
    // tells of a detached thread's end: the fork waits until the system no
    // longer lists one (the bound only turns a hang into a failure).
    const QDeadlineTimer bound(kEventTimeoutMs);
    while (aPooledThreadRuns()) {
        if (bound.hasExpired()) {
            ADD_FAILURE() << "a thread of a pool of Qt's did not end before the fork";
            break;
        }
        QThread::msleep(5);  // between two looks at the list, not a time the outcome depends on
    }
    return ::fork();
}

}  // namespace zib::test
