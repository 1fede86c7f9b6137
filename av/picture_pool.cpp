/*
 * Buffers that are given back wait in a vector guarded by a mutex. take prefers one of the same
 * size, and otherwise sizes a bitmap outside the lock. give keeps at most keep_ buffers, dropping
 * the oldest.
 */
#include "av/picture_pool.h"

namespace zib::av {

Bitmap32 PicturePool::take(int width, int height)
{
    Bitmap32 b;
    {
        std::lock_guard lock(mutex_);
        // One of the same size first; else any (resized below).
        for (size_t i = free_.size(); i-- > 0;) {
            if (free_[i].width() == width && free_[i].height() == height) {
                b = std::move(free_[i]);
                free_.erase(free_.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    if (b.width() != width || b.height() != height)
        b.setSize(width, height);
    b.setDrawMode(DrawMode::Opaque);
    b.setMasterAlpha(255);
    return b;
}

void PicturePool::give(Bitmap32&& picture)
{
    if (picture.empty())
        return;
    Bitmap32 dropped;  // freed outside the lock
    std::lock_guard lock(mutex_);
    // With the pool full, the oldest buffer (the front) makes room. For example, with keep 12 and
    // 12 held, giving a 13th drops the first.
    if (free_.size() >= keep_) {
        dropped = std::move(free_.front());
        free_.erase(free_.begin());
    }
    free_.push_back(std::move(picture));
}

size_t PicturePool::held() const
{
    std::lock_guard lock(mutex_);
    return free_.size();
}

}  // namespace zib::av
