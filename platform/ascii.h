// Letter case of ASCII names (ini sections and keys, mode names).  Bytes
// outside A-Z, including those of multi-byte characters, compare as they are.
#pragma once

#include <string_view>

namespace zib {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

}  // namespace zib
