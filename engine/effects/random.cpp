#include "engine/effects/random.h"

#include <chrono>

namespace zib {

void RandomSequence::skip(uint64_t count)
{
    // state(k) = A^k * s + (A^(k-1) + ... + A + 1); compose the affine step
    // x -> a*x + c with itself by squaring.
    uint32_t a = kMultiplier, c = 1u;
    uint32_t accA = 1u, accC = 0u;
    while (count != 0) {
        if (count & 1u) {
            accA = accA * a;
            accC = accC * a + c;
        }
        c = c * a + c;
        a = a * a;
        count >>= 1;
    }
    state_ = accA * state_ + accC;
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
