/*
 * Implements skip-ahead and batch filling for the generator, and the locked shared generator. skip
 * composes the affine step with itself by binary exponentiation. nextStates uses that to get the
 * eight-step map, then fills eight interleaved chains with stepChains. Random guards its one state
 * with a mutex. take reserves a run by returning a sequence at the old state while moving the
 * shared state past the whole run.
 */
#include "engine/effects/random.h"

#include <chrono>

#include "engine/effects/vectorize.h"

namespace zib {

namespace {

// states[i] := states[i - 8] x a8 + c8 from i = 8 on.
ZIB_CLONES void stepChains(uint32_t* __restrict states, size_t n, uint32_t a8, uint32_t c8)
{
    for (size_t i = 8; i < n; ++i)
        states[i] = states[i - 8] * a8 + c8;
}

}  // namespace

void RandomSequence::skip(uint64_t count)
{
    // state(k) = A^k * s + (A^(k-1) + ... + A + 1); compose the affine step
    // x -> a*x + c with itself by squaring.
    uint32_t a = kMultiplier, c = 1u;
    uint32_t accA = 1u, accC = 0u;
    while (count != 0) {
        if (count & 1u) {
            // Applies the current power after the accumulated map: a(accA x + accC) + c. For count
            // 1 this is one ordinary step.
            accA = accA * a;
            accC = accC * a + c;
        }
        // c is updated before a because it needs the old a: applying the map twice gives a*a x +
        // (a*c + c).
        c = c * a + c;
        a = a * a;
        count >>= 1;
    }
    state_ = accA * state_ + accC;
}

void RandomSequence::nextStates(uint32_t* states, size_t n)
{
    constexpr size_t kLanes = 8;
    size_t i = 0;
    // The first eight states come from ordinary steps; they seed the eight chains.
    for (; i < n && i < kLanes; ++i) {
        state_ = state_ * kMultiplier + 1u;
        states[i] = state_;
    }
    if (i < n) {
        // Eight steps at once: x -> a8 x + c8.
        RandomSequence probe(0);
        probe.skip(kLanes);
        // Skipping eight steps from 0 leaves just the constant of the eight-step map.
        const uint32_t c8 = probe.state();
        uint32_t a8 = 1;
        for (size_t k = 0; k < kLanes; ++k)
            a8 *= kMultiplier;
        stepChains(states, n, a8, c8);
        state_ = states[n - 1];
    }
}

void Random::setSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = seed;
}

uint32_t Random::seed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

int Random::next(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    RandomSequence s(state_);
    const int v = s.next(n);
    state_ = s.state();
    return v;
}

RandomSequence Random::take(uint64_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    RandomSequence first(state_);
    RandomSequence after(state_);
    after.skip(count);
    state_ = after.state();
    return first;
}

Random& sharedRandom()
{
    static Random instance(
        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFFu));
    return instance;
}

}  // namespace zib
