/*
 * Any channel count other than 2 runs the one-channel step.
 */
#include "FeedFilters.h"

void FeedFilters::process(float* mix, int channels) noexcept
{
    if (channels == 2)
        run<2>(mix);
    else
        run<1>(mix);
}
