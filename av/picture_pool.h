// A store of picture buffers that go round: a decoder takes one, fills it,
// hands it on by moving it; whoever is done with it gives it back.  So a
// production allocates a few buffers once instead of one per frame.
// Thread-safe: buffers are taken and given back on different threads.
#pragma once

#include "platform/bitmap32.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace zib::av {

class PicturePool {
public:
    // keep: the most buffers held back for reuse; more are freed.
    explicit PicturePool(size_t keep = 12) : keep_(keep) {}
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A width x height bitmap, opaque draw mode, full master alpha.  A
    // reused one keeps whatever pixels it had (the taker overwrites them);
    // a new one is cleared to 0.
    Bitmap32 take(int width, int height);
    // Gives a bitmap back (an empty one is simply dropped).
    void give(Bitmap32&& picture);

    size_t held() const;

private:
    mutable std::mutex mutex_;
    std::vector<Bitmap32> free_;
    size_t keep_;
};

}  // namespace zib::av
