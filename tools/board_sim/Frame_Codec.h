#pragma once

// The 10-byte command frame: FF EF cmd len data0 data1 EF FF crcHi crcLo.

#include <array>
#include <cstddef>
#include <cstdint>

class Frame_Codec {
public:
    static constexpr std::size_t frame_size = 10;
    using Frame = std::array<std::uint8_t, frame_size>;

    // CRC-16/MCRF4XX (reflected 0x1021, initial FFFF, no final XOR).
    static std::uint16_t crc16_mcrf4xx(const std::uint8_t *data, std::size_t size);
    // A frame with length byte 02.
    static Frame build(std::uint8_t cmd, std::uint8_t data0, std::uint8_t data1);
    // Markers in place and CRC (over bytes 0..7, high byte first) right.
    static bool is_valid(const std::uint8_t *bytes);
};
