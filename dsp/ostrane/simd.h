#pragma once

// Whether the vector lanes of the library and the plug-in (lanes.h) are SSE2
// registers.
//
// The lane type has a portable body that computes the same bits, lane for
// lane, and a build for another CPU (an ARM Mac, any non-x86 Linux) compiles
// it. Defining OSTRANE_FORCE_PORTABLE makes an x86_64 build compile it too,
// so that it is built and tested here.

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(OSTRANE_FORCE_PORTABLE)
#define OSTRANE_SSE2 1
#include <emmintrin.h>
#else
#define OSTRANE_SSE2 0
#endif

// Marks a vector helper that must be inlined where it is called: it keeps its
// lanes in registers, which a call would spill and reload around itself.
#if defined(_MSC_VER)
#define OSTRANE_FORCE_INLINE __forceinline
#else
#define OSTRANE_FORCE_INLINE inline __attribute__((always_inline))
#endif

// Asks GCC and clang to unroll the loop that follows `count` times; other
// compilers (MSVC) choose for themselves.
#define OSTRANE_PRAGMA(text) _Pragma(#text)
#if defined(__GNUC__)
#define OSTRANE_UNROLL(count) OSTRANE_PRAGMA(GCC unroll count)
#else
#define OSTRANE_UNROLL(count)
#endif
