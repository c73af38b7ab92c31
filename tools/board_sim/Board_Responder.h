#pragma once

// What the relay firmware answers to each command frame.

#include "Sim_Options.h"

#include <cstdint>
#include <vector>

class Board_Responder {
public:
    explicit Board_Responder(const Sim_Options &options);

    // The answer frames to one received command, back to back; empty for codes
    // the firmware does not know.
    std::vector<std::uint8_t> answer(std::uint8_t cmd, std::uint8_t data1) const;

    // Data byte 1 of answer 16: ACK (0x02) with the code's parity in bit 0.
    static std::uint8_t status_bits(std::uint8_t code);
    // Data byte 1 of answer 17: address (code >> 5) in bits 7..5, auto CRC
    // (code & 0x1F) in bits 4..0, so the code itself comes back.
    static std::uint8_t data_bits(std::uint8_t code);

private:
    const Sim_Options &options_;
};
