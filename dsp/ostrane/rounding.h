#pragma once

// Rounding of float sample counts to whole samples, free of the platform's
// rounding calls so that it inlines into per-sample code.

#include <cstdint>
#include <cstring>

namespace ostrane {

// Nearest integer, ties to even. The value is widened and added to 1.5 * 2^52,
// which leaves the rounded integer in the low 32 bits of the double: exact for
// every |value| < 2^31 under the default round-to-nearest mode. Larger values
// wrap and NaN gives 0 rather than being undefined.
inline int32_t round_to_int(float value) noexcept
{
    const double shifted = static_cast<double>(value) + 6755399441055744.0;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

} // namespace ostrane
