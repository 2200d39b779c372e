#include "StateReaderTarget.h"

#include <gtest/gtest.h>

// The checked-in blobs the fuzzer starts from (valid states, truncated and
// oversized ones, bad magic, odd XML, non-finite and very long values, invalid
// UTF-8, deep nesting), replayed in every build.
TEST(StateReader, CheckedInBlobsLeaveEveryParameterInRange)
{
    const auto blobs = juce::File(SORVEL_STATE_CORPUS).findChildFiles(juce::File::findFiles, false);
    ASSERT_FALSE(blobs.isEmpty());

    StateReaderTarget target;
    for (const auto& file : blobs) {
        SCOPED_TRACE(file.getFileName());
        juce::MemoryBlock blob;
        ASSERT_TRUE(file.loadFileAsData(blob));
        EXPECT_EQ(target.feed(static_cast<const uint8_t*>(blob.getData()), blob.getSize()), "");
    }
}
