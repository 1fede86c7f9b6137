// The pseudo-random generator of the class library, used by the spray of the
// filter object and by the noise effects.
//
// It is the library's linear congruential generator: every draw first moves
// the 32-bit state to state * 134775813 + 1, then gives
// (state * n) >> 32 (unsigned 64-bit product), a uniform integer in 0..n-1.
// A draw with n <= 0 gives 0 and still moves the state, so every effect uses
// a fixed number of draws per pixel.  That fixed count lets an effect split
// its picture into bands that run on several threads: each band starts from
// the state skipped ahead to its first draw and gets exactly the numbers a
// single pass would have drawn.
#pragma once

#include <cstdint>
#include <mutex>

namespace zib {

// A position in the generator's sequence.  Cheap to copy; one thread at a time.
class RandomSequence {
public:
    explicit RandomSequence(uint32_t state = 0) : state_(state) {}

    uint32_t state() const { return state_; }

    // Uniform in 0..n-1; 0 for n <= 0 (the state moves in every case).
    int next(int n)
    {
        state_ = state_ * kMultiplier + 1u;
        if (n <= 0)
            return 0;
        return int((uint64_t(state_) * uint64_t(uint32_t(n))) >> 32);
    }

    // Moves the state past `count` draws without drawing them (O(log count)).
    void skip(uint64_t count);

    // The states of the next n draws, in order (states[i] is the state the
    // draw i + 1 from here leaves), and moves past them.  The value of a draw
    // with bound m is value(states[i], m).  Fills eight interleaved chains,
    // so the loop vectorises.
    void nextStates(uint32_t* states, size_t n);
    static int value(uint32_t state, int n)
    {
        return n <= 0 ? 0 : int((uint64_t(state) * uint64_t(uint32_t(n))) >> 32);
    }

    static constexpr uint32_t kMultiplier = 134775813u;

private:
    uint32_t state_;
};

// A generator that several users share: each effect takes the run of numbers
// it needs in one step, so two effects on different threads never interleave
// their draws.
class Random {
public:
    explicit Random(uint32_t seed = 0) : state_(seed) {}
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    void setSeed(uint32_t seed);
    uint32_t seed() const;

    // One draw, as RandomSequence::next.
    int next(int n);

    // Reserves the next `count` draws: returns the sequence positioned at the
    // first of them and moves this generator past all of them.
    RandomSequence take(uint64_t count);

private:
    mutable std::mutex mutex_;
    uint32_t state_;
};

// The program's one shared generator (seeded from the clock at start).
Random& sharedRandom();

}  // namespace zib
