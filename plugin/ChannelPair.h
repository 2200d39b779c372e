#pragma once

#include "ostrane/lanes.h"

// Both channels of a sample in the low two lanes of one vector: channel k in
// lane k, lanes 2 and 3 carrying nothing. The per-channel arrays of the
// processor (two floats side by side) load as one pair (lanes_load_pair) and
// store through storeChannels.

// The lanes of the processed channels into pair[0 .. channels - 1]: in a
// one-channel block, channel 1's entry keeps what it holds.
OSTRANE_FORCE_INLINE void storeChannels(float* pair, ostrane::Float_Lanes lanes, int channels) noexcept
{
    if (channels == 2)
        ostrane::lanes_store_pair(pair, lanes);
    else
        ostrane::lanes_store_first(pair, lanes);
}
