/*
 * Builds the simulated board's reply bytes to one command: command 15 gets a status frame 16 and a
 * data frame 17 in the order the options give, commands 80, 82 and 84 each get one firmware
 * version frame, and every other code gets no bytes.
 */
#include "Board_Responder.h"

#include "Frame_Codec.h"

#include <bitset>

Board_Responder::Board_Responder(const Sim_Options &options)
    : options_(options) {}

std::uint8_t Board_Responder::status_bits(std::uint8_t code) {
    // 0x02 is the ACK bit, and bit 0 holds the parity of the code's set bits: code 37 has three
    // set bits, so the result is 0x03.
    return static_cast<std::uint8_t>(0x02 | (std::bitset<8>(code).count() & 1));
}

std::uint8_t Board_Responder::data_bits(std::uint8_t code) {
    // Shifting down and back up and then masking keeps every bit, so code 37 comes back as (1 <<
    // 5) | 5 = 37.
    return static_cast<std::uint8_t>(((code >> 5) << 5) | (code & 0x1F));
}

std::vector<std::uint8_t> Board_Responder::answer(std::uint8_t cmd, std::uint8_t data1) const {
    std::vector<Frame_Codec::Frame> frames;
    switch (cmd) {
    case 15: {
        const Frame_Codec::Frame status =
            Frame_Codec::build(16, options_.error_byte, status_bits(data1));
        const Frame_Codec::Frame data = Frame_Codec::build(17, data1, data_bits(data1));
        frames = options_.status_first ? std::vector{status, data} : std::vector{data, status};
        break;
    }
    case 80:
        frames.push_back(Frame_Codec::build(81, options_.fw_major, 0));
        break;
    case 82:
        frames.push_back(Frame_Codec::build(83, options_.fw_feature, 0));
        break;
    case 84:
        frames.push_back(Frame_Codec::build(85, options_.fw_minor, 0));
        break;
    default:
        break;
    }
    std::vector<std::uint8_t> bytes;
    for (const Frame_Codec::Frame &frame : frames) {
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}
