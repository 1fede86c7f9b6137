// Media time in the tests: a count of 100 ns, as everywhere in the suite.
#pragma once

#include <cstdint>

namespace zib::test {

inline constexpr int64_t kSecond = 10'000'000;

}  // namespace zib::test
