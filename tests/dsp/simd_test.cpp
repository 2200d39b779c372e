#include "ostrane/simd.h"

#include <gtest/gtest.h>

// The portable build exists to run the lane type's portable body on this
// machine: it must really compile it, or it checks nothing new.
TEST(Simd, VectorBranchesFollowTheBuildsChoice)
{
#if defined(SORVEL_PORTABLE_DSP_BUILD)
    EXPECT_EQ(OSTRANE_SSE2, 0);
#elif defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(OSTRANE_SSE2, 1);
#else
    EXPECT_EQ(OSTRANE_SSE2, 0);
#endif
}
