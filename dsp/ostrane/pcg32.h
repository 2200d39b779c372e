#pragma once

// PCG32 random generator: 64-bit linear congruential state, 32-bit XSH RR
// output, in the form of the minimal reference implementation.
//
// The seeded configuration and the editor's level bars each seed a fresh
// local generator, so a seed always yields the same sequence on every
// machine. No state is shared; any thread may use its own generator.

#include <cstdint>

namespace ostrane {

constexpr uint64_t pcg32_multiplier = 6364136223846793005ULL;
constexpr uint64_t pcg32_stream = 54; // the one stream this system uses: increment 109

struct Pcg32 {
    uint64_t state;     // advanced by every draw
    uint64_t increment; // 2 * stream + 1, odd, fixed by seeding
};

inline uint32_t pcg32_next(Pcg32* rng) noexcept
{
    const uint64_t old = rng->state;
    rng->state = old * pcg32_multiplier + rng->increment;
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((0u - rotation) & 31u));
}

// The reference seeding: state 0, one step, add the initial state, one step.
inline void pcg32_seed(Pcg32* rng, uint64_t initial_state, uint64_t stream) noexcept
{
    rng->state = 0;
    rng->increment = (stream << 1u) | 1u;
    pcg32_next(rng);
    rng->state += initial_state;
    pcg32_next(rng);
}

} // namespace ostrane
