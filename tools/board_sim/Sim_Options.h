#pragma once

// Command-line settings of the board simulator.

#include <cstdint>
#include <string>

class Sim_Options {
public:
    enum class Parse_Result { Run, Help, Error };

    std::uint8_t fw_major = 1;
    std::uint8_t fw_feature = 2;
    std::uint8_t fw_minor = 3;
    bool status_first = true; // answer 16 before 17
    std::uint8_t error_byte = 0;
    unsigned delay_ms = 0;
    unsigned baud = 115200; // as a real line; 0: bytes are not paced
    bool silent = false;
    unsigned garbage = 0;
    unsigned hangup_after = 0; // 0: never
    std::string frame_log;
    std::string flash_out;

    // Fills `options` from argv; on Error, `error` says what was wrong.
    static Parse_Result parse(int argc, char **argv, Sim_Options &options, std::string &error);
    static std::string usage(const char *program);
};
