// The bytes a record writes of itself, for comparing records in tests.
#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <vector>

namespace zib::test {

template <typename T>
std::vector<uint8_t> saved(const T& obj)
{
    MemoryStream s;
    obj.SaveToStream(s);
    return s.data();
}

}  // namespace zib::test
