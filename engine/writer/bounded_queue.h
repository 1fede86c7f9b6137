// A first-in first-out queue between two threads of a production, holding at
// most `capacity` items, of which at most `heavyCapacity` heavy ones (whole
// pictures, as opposed to chunks of sound): push waits while there is no
// room, pop while it is empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zib {

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity, size_t heavyCapacity = SIZE_MAX)
        : capacity_(capacity ? capacity : 1), heavyCapacity_(heavyCapacity ? heavyCapacity : 1)
    {
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    void push(T item, bool heavy = false)
    {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [&] { return hasRoom(heavy); });
        items_.push_back({std::move(item), heavy});
        heavy_ += heavy ? 1 : 0;
        notEmpty_.notify_one();
    }

    // Returns once push(…, heavy) would not wait (with one thread pushing,
    // the room stays until it pushes).
    void waitForRoom(bool heavy = false)
    {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [&] { return hasRoom(heavy); });
    }

    T pop()
    {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return !items_.empty(); });
        Entry e = std::move(items_.front());
        items_.pop_front();
        heavy_ -= e.heavy ? 1 : 0;
        notFull_.notify_all();
        return std::move(e.item);
    }

    size_t size() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    bool hasRoom(bool heavy) const { return items_.size() < capacity_ && (!heavy || heavy_ < heavyCapacity_); }

    struct Entry {
        T item;
        bool heavy;
    };
    mutable std::mutex mutex_;
    std::condition_variable notFull_, notEmpty_;
    std::deque<Entry> items_;
    size_t capacity_, heavyCapacity_;
    size_t heavy_ = 0;
};

}  // namespace zib
