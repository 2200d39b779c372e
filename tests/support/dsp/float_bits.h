#pragma once

#include <cstdint>
#include <cstring>

namespace testing_support {

// The bits of a float: comparing them tells -0 from 0 and one NaN from
// another, where == would not.
inline uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace testing_support
