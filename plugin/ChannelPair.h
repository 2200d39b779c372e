#pragma once

#include "ostrane/simd.h"

// Both channels of a stereo sample in the low two lanes of one vector: channel
// k in lane k, lanes 2 and 3 carrying nothing. The per-channel arrays of the
// processor (two floats side by side) load and store as one pair.

#if OSTRANE_SSE2
inline __m128 loadChannelPair(const float* pair) noexcept
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
}

inline void storeChannelPair(float* pair, __m128 lanes) noexcept
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pair), _mm_castps_si128(lanes));
}
#endif
