#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace testing_support {

// Speeds and whole distances over which a read head's jump test must equal
// dist <= ceil((1 - speed) / |speed|): the edges of the quotient (1, 0, the
// sign of zero, tiny speeds whose quotient passes 2^24, speeds past 2^24),
// spread speeds, every distance up to a few thousand and the distances past
// 2^24 slots, where floats are whole and even. The distances come in a
// multiple of four, so that lanes can take them four at a time.
inline std::vector<float> jumpTestSpeeds()
{
    std::vector<float> speeds
        = { 1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 0.5f, 0.0f, -0.0f, -1.0f, -2.0f, 1.0e-30f,
              -1.0e-30f, 16777216.0f, 33554432.0f, 1.0f / 16777218.0f, 1.0f / 16777220.0f, 1.0f / 33554433.0f };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> speed(-2.5f, 2.5f);
    for (int i = 0; i < 2000; ++i)
        speeds.push_back(speed(random));
    return speeds;
}

inline std::vector<float> jumpTestDistances()
{
    std::vector<float> distances = { 16777214.0f, 16777215.0f, 16777216.0f, 16777218.0f, 16777220.0f, 33554432.0f };
    for (int d = 0; d < 4102; ++d)
        distances.push_back(static_cast<float>(d));
    return distances;
}

} // namespace testing_support
