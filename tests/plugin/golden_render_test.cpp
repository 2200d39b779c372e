#include "GoldenRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

using namespace testing_support;

// The golden cases' outputs as checksums of their bits, so that any change to
// the sound shows. When a change to the sound is intended, render the cases
// with sorvel_render, listen, and put the checksums it prints here.
TEST(GoldenRender, FixedInputGivesTheStoredOutput)
{
    const std::map<std::string, uint64_t> stored {
        { "seed-0", 0xa73eaf627b293691ull },
        { "seed-1-synced", 0x441af0b9d895c763ull },
        { "every-section-on", 0xbe6960a4475bb96aull },
        { "highest-seed-mono", 0x99e195ab21cf3e5eull },
        { "lowest-seed-96k", 0xc19787b4458f4581ull },
    };
    const auto cases = goldenCases();
    ASSERT_EQ(cases.size(), stored.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.description);
        ASSERT_EQ(stored.count(c.name), 1u) << c.name;
        EXPECT_EQ(checksumText(goldenChecksum(renderGoldenCase(c))), checksumText(stored.at(c.name)));
    }
}
