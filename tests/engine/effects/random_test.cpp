/*
 * Checks RandomSequence, a 32-bit linear congruential sequence, and Random, the generator that
 * hands out runs of it. The tests cover the exact values of the first draws, the 0..n-1 range,
 * jumping ahead with skip, bulk states from nextStates, reseeding, and reserving runs with take,
 * also from several threads at once. Each check compares against single draws from a sequence with
 * the same seed, so skip, nextStates and take must each move the state exactly as that many next
 * calls would.
 */
#include "engine/effects/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace zib {
namespace {

TEST(RandomTest, LinearCongruentialSequence)
{
    // state' = state * 134775813 + 1; value = (state' * n) >> 32.
    RandomSequence s(0);
    EXPECT_EQ(s.next(100), int((uint64_t(1u) * 100u) >> 32));
    EXPECT_EQ(s.state(), 1u);
    // From state 1: 1*134775813+1 = 134775814, scaled by 1000 and taken from the top 32 bits.
    EXPECT_EQ(s.next(1000), int((uint64_t(134775814u) * 1000u) >> 32));
    const uint32_t third = 134775814u * 134775813u + 1u;
    RandomSequence t(134775814u);
    // With n = 2^30 the value is the new state shifted right by 2.
    EXPECT_EQ(t.next(1 << 30), int((uint64_t(third) << 30) >> 32));
}

TEST(RandomTest, RangeAndZero)
{
    RandomSequence s(42);
    for (int i = 0; i < 10000; ++i) {
        const int v = s.next(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
    }
    // n = 0 (and below) gives 0 but still takes its place in the sequence.
    RandomSequence a(7), b(7);
    EXPECT_EQ(a.next(0), 0);
    EXPECT_EQ(a.next(-5), 0);
    b.next(3);
    b.next(3);
    EXPECT_EQ(a.state(), b.state());
}

TEST(RandomTest, SkipMatchesDrawing)
{
    for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 17ull, 1000ull, 786432ull}) {
        RandomSequence drawn(99), skipped(99);
        for (uint64_t i = 0; i < n; ++i)
            drawn.next(5);
        skipped.skip(n);
        EXPECT_EQ(drawn.state(), skipped.state()) << n;
    }
}

TEST(RandomTest, StatesInBulkMatchSingleDraws)
{
    // Sizes just below, at and above 8, and 0, which must leave the state alone.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(100), size_t(2048)}) {
        RandomSequence bulk(12345), single(12345);
        std::vector<uint32_t> states(n);
        bulk.nextStates(states.data(), n);
        for (size_t i = 0; i < n; ++i) {
            const int v = single.next(777);
            ASSERT_EQ(states[i], single.state()) << n << " " << i;
            ASSERT_EQ(RandomSequence::value(states[i], 777), v);
        }
        EXPECT_EQ(bulk.state(), single.state());
    }
    // n = 0 gives 0 even from the largest state.
    EXPECT_EQ(RandomSequence::value(0xFFFFFFFFu, 0), 0);
}

TEST(RandomTest, SeededGeneratorRepeats)
{
    Random r(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(r.next(1000));
    r.setSeed(1234);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(r.next(1000), first[size_t(i)]);
}

TEST(RandomTest, TakeReservesARun)
{
    Random r(5);
    // take(3) starts the run at the generator's current state and moves the generator on by 3
    // draws.
    RandomSequence run = r.take(3);
    RandomSequence ref(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.next(1000), ref.next(1000));
    // The generator continues after the reserved run.
    EXPECT_EQ(r.next(1000), ref.next(1000));
}

TEST(RandomTest, SharedGeneratorFromSeveralThreads)
{
    // Runs taken from several threads never overlap: together they cover the
    // sequence exactly once.
    Random r(77);
    constexpr int kThreads = 4, kTakes = 200, kRun = 10;
    std::vector<std::vector<uint32_t>> starts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTakes; ++i)
                starts[size_t(t)].push_back(r.take(kRun).state());
        });
    for (auto& th : threads)
        th.join();
    RandomSequence end(77);
    end.skip(uint64_t(kThreads) * kTakes * kRun);
    EXPECT_EQ(r.seed(), end.state());
    std::vector<uint32_t> all;
    for (auto& v : starts)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // After sorting, no two equal neighbours means no run start was handed out twice.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace zib
