#pragma once

// A heap block handed to an ostrane::Memory, zeroed like the processor's
// arena and freed with the test.

#include "ostrane/memory.h"

#include <cstdint>
#include <vector>

struct TestArena {
    std::vector<uint8_t> block;
    ostrane::Memory memory;

    explicit TestArena(uint32_t capacity) : block(capacity, 0), memory { capacity, 0, block.data() } { }
};
