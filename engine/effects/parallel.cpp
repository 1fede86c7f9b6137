/*
 * Runs a row-range function over bands of rows, using a lazily built pool of worker threads plus
 * the calling thread. parallelRows sizes the bands, builds a shared Job and posts it once per
 * helper. Every participant, the caller included, calls Job::work, which claims band indices from
 * an atomic counter until they run out. Each participant adds its finished bands to done under the
 * job's mutex, and the caller waits on doneCv until done equals bands. The job is held by
 * shared_ptr, so a helper that dequeues it after every band is claimed still finds it alive and
 * just returns.
 */
#include "engine/effects/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <sched.h>
#include <vector>

namespace zib {

namespace {

// Work below this many units per band is not worth handing to a thread.
constexpr int64_t kMinUnitsPerBand = 32 * 1024;

struct Job {
    // Points at the caller's function. The caller stays in parallelRows until every band is done,
    // so the pointer outlives each band that runs it.
    const std::function<void(int, int)>* fn = nullptr;
    int count = 0;
    int bandRows = 1;
    int bands = 0;
    std::atomic<int> nextBand{0};
    std::mutex mutex;
    std::condition_variable doneCv;
    int done = 0;

    // Claims and runs bands until none is left.
    void work()
    {
        int finished = 0;
        for (;;) {
            // Relaxed ordering is enough here: each index goes to exactly one thread, and the
            // results are published through the mutex that guards done.
            const int b = nextBand.fetch_add(1, std::memory_order_relaxed);
            if (b >= bands)
                break;
            const int begin = b * bandRows;
            // The last band may be shorter. With count 10 and bandRows 4, the bands are [0,4),
            // [4,8) and [8,10).
            const int end = std::min(count, begin + bandRows);
            (*fn)(begin, end);
            ++finished;
        }
        // A thread that claimed nothing skips the lock and leaves done unchanged.
        if (finished != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            done += finished;
            if (done == bands)
                doneCv.notify_all();
        }
    }
};

class Pool {
public:
    Pool()
    {
        // The processors this process may run on, not all the machine has.
        int hw = int(std::thread::hardware_concurrency());
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            hw = CPU_COUNT(&set);
        // One processor is left for the caller, and no more than 15 workers are made. A single
        // usable processor gives no workers, so every call then runs inline.
        const int n = std::clamp(hw - 1, 0, 15);
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    int workers() const { return int(threads_.size()); }

    void post(const std::shared_ptr<Job>& job, int helpers)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = 0; i < helpers; ++i)
                queue_.push_back(job);
        }
        if (helpers == 1)
            cv_.notify_one();
        else
            cv_.notify_all();
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Workers drain the queue before stopping: they return only once stop_ is set and
                // nothing is queued.
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_ && queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->work();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

}  // namespace

int effectWorkerCount() { return pool().workers(); }

void parallelRows(int count, int64_t unitsPerRow, const std::function<void(int, int)>& fn, int minRows)
{
    if (count <= 0)
        return;
    const int64_t perRow = std::max<int64_t>(unitsPerRow, 1);
    const int workers = effectWorkerCount();
    // Enough bands to balance uneven threads, none smaller than the minimum.
    const int64_t byWork = std::max<int64_t>(1, (int64_t(count) * perRow) / kMinUnitsPerBand);
    const int64_t byRows = std::max<int64_t>(1, count / std::max(minRows, 1));
    // Example: 1000 rows of 1000 units with 7 workers give byWork 1000000 / 32768 = 30, byRows
    // 1000 and a cap of 32, so 30 bands.
    const int bands = int(std::min<int64_t>({int64_t(count), byWork, byRows, int64_t(workers + 1) * 4}));
    if (bands <= 1 || workers == 0) {
        fn(0, count);
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = count;
    job->bandRows = (count + bands - 1) / bands;
    // Recomputed from the rounded-up height so that no band is empty. Count 9 with 4 bands gives
    // bandRows 3 and only 3 bands.
    job->bands = (count + job->bandRows - 1) / job->bandRows;
    // At most bands - 1 helpers are queued, because the caller takes bands itself.
    pool().post(job, std::min(workers, job->bands - 1));
    // The caller works too, so the call finishes even when every pool thread is busy.
    job->work();
    std::unique_lock<std::mutex> lock(job->mutex);
    job->doneCv.wait(lock, [&] { return job->done == job->bands; });
}

}  // namespace zib
