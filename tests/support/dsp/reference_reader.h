/*
 * Reads a ring buffer at variable speed and steers that speed toward a target delay. trackingSpeed
 * turns a head's distance behind the write slot into the speed that the caller passes to read.
 * read moves the head one slot per whole unit of accumulator, crossfading near the write slot, and
 * interpolates cubically over its last four results.
 */
#pragma once

// A deliberately plain variable-speed reader and tracking rule for the tests:
// every quantity recomputed each step, written out the plain way, with no
// shortcut. The library's reader must match it bit for bit. The tests' plain
// engines read every head through it.

#include <cmath>
#include <cstdint>

namespace reference {

struct Reader {
    int32_t window = 0;
    float accumulator = 0.0f;
    int32_t readIndex = 0;
    float history[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int32_t historyIndex = 0;
};

inline int32_t wrap(int32_t index, int32_t n)
{
    while (index < 0)
        index += n;
    while (index >= n)
        index -= n;
    return index;
}

inline float trackingSpeed(int32_t size, int32_t write, int32_t read, float target)
{
    int32_t measured;
    if (read <= write)
        measured = write - read;
    else
        measured = (size - read) + write;
    float e = static_cast<float>(measured) - target;
    float speed = 1.0f;
    // Within two samples of the target the speed stays 1; otherwise, say measured 1000 against
    // target 900, e = 100 gives 1.05, then the speed is clamped to 0.5..2.
    if (std::fabs(e) > 2.0f)
        speed = e * 0.0005f + 1.0f;
    if (speed < 0.5f)
        speed = 0.5f;
    else
        speed = std::fmin(2.0f, speed);
    return speed;
}

inline float read(Reader& r, float s, const float* data, int32_t n, int32_t p)
{
    float x = std::fabs(1.0f - s) * static_cast<float>(r.window);
    float m;
    if (x < 1.0f)
        m = 1.0f;
    else
        m = std::fmin(static_cast<float>(r.window), x);
    int32_t mi = static_cast<int32_t>(m);
    int32_t off = s >= 1.0f ? mi : -mi;
    int32_t dir = s >= 0.0f ? 1 : -1;
    // A head within thr slots of the write slot jumps by off instead of stepping by dir; s = 0.5
    // gives thr = 1, and s = 1 gives 0.
    float thr = std::ceil((1.0f - s) / std::fabs(s));

    if (r.accumulator >= 1.0f) {
        int32_t q = wrap(p, n);
        while (r.accumulator >= 1.0f) {
            float a = data[r.readIndex];
            int32_t j = wrap(r.readIndex + off, n);
            float b = data[j];
            float dist;
            if (s < 1.0f)
                dist = static_cast<float>(r.readIndex >= q ? r.readIndex - q : r.readIndex + n - q);
            else
                dist = static_cast<float>(q >= r.readIndex ? q - r.readIndex : q + n - r.readIndex);
            float c = std::cos(3.1415927f * (1.0f - std::fmin(m, dist) / m));
            // w falls from 1 at distance m or more, where the result is a, to 0 at the write slot,
            // where the result is b.
            float w = (0.5f * c + 0.5f) * (0.5f * c + 0.5f);
            r.history[r.historyIndex] = b + (a - b) * w;
            r.historyIndex = r.historyIndex + 1;
            if (r.historyIndex == 4)
                r.historyIndex = 0;
            if (dist <= thr)
                r.readIndex = j;
            else
                r.readIndex = wrap(r.readIndex + dir, n);
            r.accumulator = r.accumulator - 1.0f;
        }
    }

    // historyIndex now points at the oldest sample, so y0..y3 run from oldest to newest and out
    // lies between y1 and y2 at fraction t.
    int32_t k = r.historyIndex;
    float y0 = r.history[k];
    float y1 = r.history[(k + 1) % 4];
    float y2 = r.history[(k + 2) % 4];
    float y3 = r.history[(k + 3) % 4];
    float t = r.accumulator;
    float c1 = 0.5f * y2 - 0.5f * y0;
    float c2 = (y0 + 2.0f * y2) - (0.5f * y3 + 2.5f * y1);
    float c3 = (0.5f * y3 + 1.5f * y1) - (0.5f * y0 + 1.5f * y2);
    float out = ((c3 * t + c2) * t + c1) * t + y1;
    r.accumulator = r.accumulator + std::fabs(s);
    return out;
}

} // namespace reference
