/*
 * Builds and checks the fixed 10-byte command frames. build fills in the markers, command, length
 * 02 and data, then stores the CRC of the first eight bytes in the last two. is_valid checks the
 * four marker bytes before it recomputes that CRC.
 */
#include "Frame_Codec.h"

std::uint16_t Frame_Codec::crc16_mcrf4xx(const std::uint8_t *data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Each byte is XORed into the low end and shifted out bit by bit; a set low bit folds
            // in 0x8408 after the shift, so 0x0001 becomes 0x8408.
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

Frame_Codec::Frame Frame_Codec::build(std::uint8_t cmd, std::uint8_t data0, std::uint8_t data1) {
    Frame frame = {0xFF, 0xEF, cmd, 0x02, data0, data1, 0xEF, 0xFF, 0, 0};
    const std::uint16_t crc = crc16_mcrf4xx(frame.data(), 8);
    frame[8] = static_cast<std::uint8_t>(crc >> 8);
    frame[9] = static_cast<std::uint8_t>(crc & 0xFF);
    return frame;
}

// Reads exactly ten bytes, so the caller must supply a whole frame.
bool Frame_Codec::is_valid(const std::uint8_t *bytes) {
    if (bytes[0] != 0xFF || bytes[1] != 0xEF || bytes[6] != 0xEF || bytes[7] != 0xFF) {
        return false;
    }
    const std::uint16_t crc = crc16_mcrf4xx(bytes, 8);
    return bytes[8] == (crc >> 8) && bytes[9] == (crc & 0xFF);
}
