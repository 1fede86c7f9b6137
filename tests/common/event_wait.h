// Waiting in tests: a test waits for the event it needs, never for a time.
// The bound on a wait only turns a hang into a failure, so it is long enough
// that a loaded machine never reaches it.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <memory>

namespace zib::test {

inline constexpr int kEventTimeoutMs = 120'000;

// Returns once the events posted to this thread so far have been delivered:
// a marker posted behind them has arrived.
inline bool deliverPostedEvents()
{
    auto arrived = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [arrived] { *arrived = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *arrived; }, kEventTimeoutMs);
}

}  // namespace zib::test
