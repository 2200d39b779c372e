#pragma once

// Four float or four int32 lanes side by side, and the operations every
// lane-parallel step of the library and the plug-in is written with.
//
// Each operation is the scalar operation lane by lane, with the exact
// semantics of its SSE2 instruction, so a step written once against these
// types gives the same bits in both bodies below: SSE2 registers where
// OSTRANE_SSE2 is set, four plain floats or int32s otherwise. Where SSE2
// differs from plain C++ the portable body follows SSE2:
// - lanes_min(a, b) is a < b ? a : b and lanes_max(a, b) is a > b ? a : b:
//   with a NaN in either lane, or +0 against -0, both give b.
// - A compare gives all one bits where it holds and all zero bits elsewhere;
//   the ordered compares fail for NaN, lanes_not_equal holds for it.
// - lanes_truncate rounds toward zero and gives INT32_MIN for NaN and for
//   whatever lies outside the int32 range.
// - Int lanes add and subtract modulo 2^32.
// - lanes_select and the bitwise operators work on the bits, whatever the
//   mask holds.
//
// Plain values: no state, no allocation, safe on any thread.

#include "ostrane/simd.h"

#include <cstdint>
#include <cstring>

namespace ostrane {

constexpr int lane_count = 4;

#if OSTRANE_SSE2

struct Float_Lanes {
    __m128 v;
};
struct Int_Lanes {
    __m128i v;
};

OSTRANE_FORCE_INLINE Float_Lanes lanes_load(const float* p) noexcept
{
    return { _mm_loadu_ps(p) };
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_load(const int32_t* p) noexcept
{
    return { _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)) };
}
OSTRANE_FORCE_INLINE void lanes_store(float* p, Float_Lanes a) noexcept
{
    _mm_storeu_ps(p, a.v);
}
OSTRANE_FORCE_INLINE void lanes_store(int32_t* p, Int_Lanes a) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}

// As lanes_load and lanes_store, for p on a 16-byte boundary: the form an
// arithmetic instruction can take straight from memory.
OSTRANE_FORCE_INLINE Float_Lanes lanes_load_aligned(const float* p) noexcept
{
    return { _mm_load_ps(p) };
}
OSTRANE_FORCE_INLINE void lanes_store_aligned(float* p, Float_Lanes a) noexcept
{
    _mm_store_ps(p, a.v);
}

// p[0] and p[1] into lanes 0 and 1, zeros into lanes 2 and 3: one eight-byte
// load, the form of a stereo pair (channel k in lane k) or two neighbouring
// samples.
OSTRANE_FORCE_INLINE Float_Lanes lanes_load_pair(const float* p) noexcept
{
    return { _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))) };
}
// Lanes 0 and 1 into p[0] and p[1].
OSTRANE_FORCE_INLINE void lanes_store_pair(float* p, Float_Lanes a) noexcept
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(a.v));
}
// Lane 0 into p[0].
OSTRANE_FORCE_INLINE void lanes_store_first(float* p, Float_Lanes a) noexcept
{
    _mm_store_ss(p, a.v);
}

OSTRANE_FORCE_INLINE Float_Lanes lanes_splat(float value) noexcept
{
    return { _mm_set1_ps(value) };
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_splat(int32_t value) noexcept
{
    return { _mm_set1_epi32(value) };
}
// Lane 0 first.
OSTRANE_FORCE_INLINE Float_Lanes lanes_set(float a, float b, float c, float d) noexcept
{
    return { _mm_setr_ps(a, b, c, d) };
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_set(int32_t a, int32_t b, int32_t c, int32_t d) noexcept
{
    return { _mm_setr_epi32(a, b, c, d) };
}

// Lane k's value.
template <int k> OSTRANE_FORCE_INLINE float lanes_get(Float_Lanes a) noexcept
{
    static_assert(k >= 0 && k < lane_count);
    if constexpr (k == 0)
        return _mm_cvtss_f32(a.v);
    else
        return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(k, k, k, k)));
}

#define OSTRANE_LANES_OP(type, name, intrinsic)                                                                        \
    OSTRANE_FORCE_INLINE type name(type a, type b) noexcept                                                            \
    {                                                                                                                  \
        return { intrinsic(a.v, b.v) };                                                                                \
    }
OSTRANE_LANES_OP(Float_Lanes, operator+, _mm_add_ps)
OSTRANE_LANES_OP(Float_Lanes, operator-, _mm_sub_ps)
OSTRANE_LANES_OP(Float_Lanes, operator*, _mm_mul_ps)
OSTRANE_LANES_OP(Float_Lanes, operator/, _mm_div_ps)
OSTRANE_LANES_OP(Float_Lanes, operator&, _mm_and_ps)
OSTRANE_LANES_OP(Float_Lanes, operator|, _mm_or_ps)
OSTRANE_LANES_OP(Float_Lanes, operator^, _mm_xor_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_and_not, _mm_andnot_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_less, _mm_cmplt_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_less_equal, _mm_cmple_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_greater, _mm_cmpgt_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_greater_equal, _mm_cmpge_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_equal, _mm_cmpeq_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_not_equal, _mm_cmpneq_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_min, _mm_min_ps)
OSTRANE_LANES_OP(Float_Lanes, lanes_max, _mm_max_ps)
OSTRANE_LANES_OP(Int_Lanes, operator+, _mm_add_epi32)
OSTRANE_LANES_OP(Int_Lanes, operator-, _mm_sub_epi32)
OSTRANE_LANES_OP(Int_Lanes, operator&, _mm_and_si128)
OSTRANE_LANES_OP(Int_Lanes, operator|, _mm_or_si128)
OSTRANE_LANES_OP(Int_Lanes, lanes_and_not, _mm_andnot_si128)
OSTRANE_LANES_OP(Int_Lanes, lanes_less, _mm_cmplt_epi32)
OSTRANE_LANES_OP(Int_Lanes, lanes_greater, _mm_cmpgt_epi32)
OSTRANE_LANES_OP(Int_Lanes, lanes_equal, _mm_cmpeq_epi32)
#undef OSTRANE_LANES_OP

OSTRANE_FORCE_INLINE Int_Lanes lanes_as_ints(Float_Lanes a) noexcept
{
    return { _mm_castps_si128(a.v) };
}
OSTRANE_FORCE_INLINE Float_Lanes lanes_as_floats(Int_Lanes a) noexcept
{
    return { _mm_castsi128_ps(a.v) };
}
OSTRANE_FORCE_INLINE Float_Lanes lanes_to_floats(Int_Lanes a) noexcept
{
    return { _mm_cvtepi32_ps(a.v) };
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_truncate(Float_Lanes a) noexcept
{
    return { _mm_cvttps_epi32(a.v) };
}
// Bit k is lane k's top bit: for a compare's mask, whether it holds in lane k.
OSTRANE_FORCE_INLINE int lanes_mask_bits(Float_Lanes a) noexcept
{
    return _mm_movemask_ps(a.v);
}

// { a[a0], a[a1], b[b0], b[b1] }.
template <int a0, int a1, int b0, int b1>
OSTRANE_FORCE_INLINE Float_Lanes lanes_shuffle(Float_Lanes a, Float_Lanes b) noexcept
{
    static_assert(a0 >= 0 && a0 < lane_count && a1 >= 0 && a1 < lane_count && b0 >= 0 && b0 < lane_count && b1 >= 0
        && b1 < lane_count);
    return { _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(b1, b0, a1, a0)) };
}
// { a0, b0, a1, b1 }.
OSTRANE_FORCE_INLINE Float_Lanes lanes_interleave_low(Float_Lanes a, Float_Lanes b) noexcept
{
    return { _mm_unpacklo_ps(a.v, b.v) };
}
// { a2, b2, a3, b3 }.
OSTRANE_FORCE_INLINE Float_Lanes lanes_interleave_high(Float_Lanes a, Float_Lanes b) noexcept
{
    return { _mm_unpackhi_ps(a.v, b.v) };
}

#else

struct Float_Lanes {
    float v[lane_count];
};
struct Int_Lanes {
    int32_t v[lane_count];
};

namespace lanes_detail {

inline uint32_t bits_of(float value) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float float_of(uint32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline float mask_of(bool holds) noexcept
{
    return float_of(holds ? 0xffffffffu : 0u);
}

} // namespace lanes_detail

inline Float_Lanes lanes_load(const float* p) noexcept
{
    return { { p[0], p[1], p[2], p[3] } };
}
inline Int_Lanes lanes_load(const int32_t* p) noexcept
{
    return { { p[0], p[1], p[2], p[3] } };
}
inline void lanes_store(float* p, Float_Lanes a) noexcept
{
    for (int k = 0; k < lane_count; ++k)
        p[k] = a.v[k];
}
inline void lanes_store(int32_t* p, Int_Lanes a) noexcept
{
    for (int k = 0; k < lane_count; ++k)
        p[k] = a.v[k];
}
inline Float_Lanes lanes_load_aligned(const float* p) noexcept
{
    return lanes_load(p);
}
inline void lanes_store_aligned(float* p, Float_Lanes a) noexcept
{
    lanes_store(p, a);
}
inline Float_Lanes lanes_load_pair(const float* p) noexcept
{
    return { { p[0], p[1], 0.0f, 0.0f } };
}
inline void lanes_store_pair(float* p, Float_Lanes a) noexcept
{
    p[0] = a.v[0];
    p[1] = a.v[1];
}
inline void lanes_store_first(float* p, Float_Lanes a) noexcept
{
    p[0] = a.v[0];
}
inline Float_Lanes lanes_splat(float value) noexcept
{
    return { { value, value, value, value } };
}
inline Int_Lanes lanes_splat(int32_t value) noexcept
{
    return { { value, value, value, value } };
}
inline Float_Lanes lanes_set(float a, float b, float c, float d) noexcept
{
    return { { a, b, c, d } };
}
inline Int_Lanes lanes_set(int32_t a, int32_t b, int32_t c, int32_t d) noexcept
{
    return { { a, b, c, d } };
}
template <int k> inline float lanes_get(Float_Lanes a) noexcept
{
    static_assert(k >= 0 && k < lane_count);
    return a.v[k];
}

// Lane k of the result is `expression`, over lane k's a and b.
#define OSTRANE_LANES_OP(result, type, name, expression)                                                               \
    inline result name(type a, type b) noexcept                                                                        \
    {                                                                                                                  \
        result r;                                                                                                      \
        for (int k = 0; k < lane_count; ++k) {                                                                         \
            const auto x = a.v[k];                                                                                     \
            const auto y = b.v[k];                                                                                     \
            r.v[k] = expression;                                                                                       \
        }                                                                                                              \
        return r;                                                                                                      \
    }
#define OSTRANE_LANES_BITS(name, expression)                                                                           \
    OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, name, lanes_detail::float_of([](uint32_t p, uint32_t q) {               \
        return expression;                                                                                             \
    }(lanes_detail::bits_of(x), lanes_detail::bits_of(y))))
#define OSTRANE_LANES_COMPARE(name, expression)                                                                        \
    OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, name, lanes_detail::mask_of(expression))
// Modulo 2^32, as the hardware adds: unsigned arithmetic has no overflow.
#define OSTRANE_LANES_WRAP(name, expression)                                                                           \
    OSTRANE_LANES_OP(Int_Lanes, Int_Lanes, name, static_cast<int32_t>([](uint32_t p, uint32_t q) {                     \
        return static_cast<uint32_t>(expression);                                                                      \
    }(static_cast<uint32_t>(x), static_cast<uint32_t>(y))))
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, operator+, x + y)
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, operator-, x - y)
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, operator*, x* y)
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, operator/, x / y)
OSTRANE_LANES_BITS(operator&, p& q)
OSTRANE_LANES_BITS(operator|, p | q)
OSTRANE_LANES_BITS(operator^, p ^ q)
OSTRANE_LANES_BITS(lanes_and_not, ~p& q)
OSTRANE_LANES_COMPARE(lanes_less, x < y)
OSTRANE_LANES_COMPARE(lanes_less_equal, x <= y)
OSTRANE_LANES_COMPARE(lanes_greater, x > y)
OSTRANE_LANES_COMPARE(lanes_greater_equal, x >= y)
OSTRANE_LANES_COMPARE(lanes_equal, x == y)
OSTRANE_LANES_COMPARE(lanes_not_equal, ! (x == y))
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, lanes_min, x < y ? x : y)
OSTRANE_LANES_OP(Float_Lanes, Float_Lanes, lanes_max, x > y ? x : y)
OSTRANE_LANES_WRAP(operator+, p + q)
OSTRANE_LANES_WRAP(operator-, p - q)
OSTRANE_LANES_WRAP(operator&, p& q)
OSTRANE_LANES_WRAP(operator|, p | q)
OSTRANE_LANES_WRAP(lanes_and_not, ~p& q)
OSTRANE_LANES_OP(Int_Lanes, Int_Lanes, lanes_less, x < y ? -1 : 0)
OSTRANE_LANES_OP(Int_Lanes, Int_Lanes, lanes_greater, x > y ? -1 : 0)
OSTRANE_LANES_OP(Int_Lanes, Int_Lanes, lanes_equal, x == y ? -1 : 0)
#undef OSTRANE_LANES_WRAP
#undef OSTRANE_LANES_COMPARE
#undef OSTRANE_LANES_BITS
#undef OSTRANE_LANES_OP

inline Int_Lanes lanes_as_ints(Float_Lanes a) noexcept
{
    Int_Lanes r;
    for (int k = 0; k < lane_count; ++k)
        r.v[k] = static_cast<int32_t>(lanes_detail::bits_of(a.v[k]));
    return r;
}
inline Float_Lanes lanes_as_floats(Int_Lanes a) noexcept
{
    Float_Lanes r;
    for (int k = 0; k < lane_count; ++k)
        r.v[k] = lanes_detail::float_of(static_cast<uint32_t>(a.v[k]));
    return r;
}
// Rounded to nearest, ties to even, as the conversion instruction does under
// the default rounding mode.
inline Float_Lanes lanes_to_floats(Int_Lanes a) noexcept
{
    Float_Lanes r;
    for (int k = 0; k < lane_count; ++k)
        r.v[k] = static_cast<float>(a.v[k]);
    return r;
}
inline Int_Lanes lanes_truncate(Float_Lanes a) noexcept
{
    Int_Lanes r;
    for (int k = 0; k < lane_count; ++k) {
        const float x = a.v[k];
        r.v[k] = x >= -2147483648.0f && x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
    }
    return r;
}
inline int lanes_mask_bits(Float_Lanes a) noexcept
{
    int bits = 0;
    for (int k = 0; k < lane_count; ++k)
        bits |= static_cast<int>(lanes_detail::bits_of(a.v[k]) >> 31) << k;
    return bits;
}
template <int a0, int a1, int b0, int b1> inline Float_Lanes lanes_shuffle(Float_Lanes a, Float_Lanes b) noexcept
{
    static_assert(a0 >= 0 && a0 < lane_count && a1 >= 0 && a1 < lane_count && b0 >= 0 && b0 < lane_count && b1 >= 0
        && b1 < lane_count);
    return { { a.v[a0], a.v[a1], b.v[b0], b.v[b1] } };
}
inline Float_Lanes lanes_interleave_low(Float_Lanes a, Float_Lanes b) noexcept
{
    return { { a.v[0], b.v[0], a.v[1], b.v[1] } };
}
inline Float_Lanes lanes_interleave_high(Float_Lanes a, Float_Lanes b) noexcept
{
    return { { a.v[2], b.v[2], a.v[3], b.v[3] } };
}

#endif

// Everything below is written once, against the operations above.

// Lane k of a in every lane.
template <int k> OSTRANE_FORCE_INLINE Float_Lanes lanes_broadcast(Float_Lanes a) noexcept
{
    return lanes_shuffle<k, k, k, k>(a, a);
}

// { a0, a2, b0, b2 }: the even lanes of a and then of b, which takes every
// second value out of eight interleaved ones.
OSTRANE_FORCE_INLINE Float_Lanes lanes_even(Float_Lanes a, Float_Lanes b) noexcept
{
    return lanes_shuffle<0, 2, 0, 2>(a, b);
}

// Every bit but the sign: one `and`, which either operand may take, where an
// `and not` of the sign would need the sign copied first.
OSTRANE_FORCE_INLINE Float_Lanes lanes_magnitude(Float_Lanes a) noexcept
{
    return a & lanes_as_floats(lanes_splat(INT32_C(0x7fffffff)));
}

// if_set's bits where mask's are set, if_clear's elsewhere.
OSTRANE_FORCE_INLINE Float_Lanes lanes_select(Float_Lanes mask, Float_Lanes if_set, Float_Lanes if_clear) noexcept
{
    return (mask & if_set) | lanes_and_not(mask, if_clear);
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_select(Int_Lanes mask, Int_Lanes if_set, Int_Lanes if_clear) noexcept
{
    return (mask & if_set) | lanes_and_not(mask, if_clear);
}
OSTRANE_FORCE_INLINE Int_Lanes lanes_select(Float_Lanes mask, Int_Lanes if_set, Int_Lanes if_clear) noexcept
{
    return lanes_select(lanes_as_ints(mask), if_set, if_clear);
}

OSTRANE_FORCE_INLINE int lanes_mask_bits(Int_Lanes a) noexcept
{
    return lanes_mask_bits(lanes_as_floats(a));
}

} // namespace ostrane
