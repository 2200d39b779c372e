#include "StateReaderTarget.h"

#include <cstdio>
#include <cstdlib>

// libFuzzer entry point: every input is a saved state a host might hand back.
// A broken claim aborts, which libFuzzer records as a crash with its input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StateReaderTarget target;
    const auto fault = target.feed(data, size);
    if (! fault.empty()) {
        std::fprintf(stderr, "state reader: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
