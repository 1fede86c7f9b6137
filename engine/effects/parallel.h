// Row bands of one picture on the effects' worker threads.
//
// parallelRows splits rows [0, count) into bands and runs fn(begin, end) for
// each band, on the calling thread and on a small pool of workers, and
// returns when every band is done.  The calling thread works through the
// bands too, so a call never waits on a pool that is busy elsewhere: calls
// from several threads at once, or from inside a band, are safe.  Small
// pictures run on the calling thread alone.
#pragma once

#include <cstdint>
#include <functional>

namespace zib {

// Number of threads the pool may use besides the caller.
int effectWorkerCount();

// Runs fn over [0, count); unitsPerRow (pixels, or pixels times taps) sizes
// the bands, so that no band is too small to be worth a thread.
// minRows keeps bands from becoming shorter than that many rows (for work
// that pays a start-up cost per band).
void parallelRows(int count, int64_t unitsPerRow, const std::function<void(int, int)>& fn, int minRows = 1);

}  // namespace zib
