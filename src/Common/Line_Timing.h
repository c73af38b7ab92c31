#pragma once

// What the serial line can physically carry. A command frame and each answer
// frame are 10 bytes of 10 bits (8N1); the board cannot answer a command
// before the command has crossed the line, and its answer frames follow one
// another on the same wire. So the k-th answer frame to a command cannot be
// complete sooner than 10 * (1 + k) byte times after the command was handed
// to the port. The program matches answers to writes by this rule, and the
// fake boards and the simulator answer no sooner than it allows.

#include <algorithm>
#include <cstdint>

namespace Line_Timing {

inline constexpr int FRAME_BYTES = 10;
inline constexpr int BITS_PER_BYTE = 10; // start, 8 data, stop
inline constexpr int DEFAULT_BAUD = 115200;

// One byte on the line, in nanoseconds; 0 for an unpaced line (baud <= 0).
constexpr std::int64_t Byte_Ns(int baud) {
    return baud > 0 ? std::int64_t(BITS_PER_BYTE) * 1'000'000'000 / baud : 0;
}

// The earliest that the k-th answer frame (k = 1 for the first) to a command
// can be complete, counted from when the command was handed to the port.
constexpr std::int64_t Earliest_Answer_Ns(int baud, int k) {
    return Byte_Ns(baud) * FRAME_BYTES * (1 + std::max(1, k));
}

// The program's own clock stamps a write before it goes out and a frame
// after it arrived, so real answers always look later than they were; the
// margin only absorbs the clocks' rounding.
constexpr std::int64_t Match_Limit_Ns(int baud, int k) {
    return Earliest_Answer_Ns(baud, k) * 19 / 20;
}

} // namespace Line_Timing
