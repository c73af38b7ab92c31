#pragma once

// Codec of the 10-byte command frame:
//   FF EF cmd len data0 data1 EF FF crcHi crcLo
// The CRC is CRC-16/MCRF4XX over bytes 0..7, sent high byte first. The CRC
// routines keep no state, so the sending thread may use them while the
// receiving thread loads and checks chunks.

#include "Common/Link_Types.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

class Frame_Protocol_Parser {
public:
    static constexpr int FP_Frame_Size = 10;
    // Template of a frame: the checks compare received bytes 0, 1, 6 and 7 with it.
    static constexpr std::array<std::uint8_t, FP_Frame_Size> FP_Payload = {
        0xFF, 0xEF, 0x00, 0x00, 0x00, 0x00, 0xEF, 0xFF, 0x00, 0x00};

    // Command and answer codes.
    static constexpr std::uint8_t CMD_PPC_WRITE = 15;  // data1: PPC code
    static constexpr std::uint8_t RSP_PPC_STATUS = 16; // data0: error; data1: bit1 ACK, bit0 parity
    static constexpr std::uint8_t RSP_PPC_DATA =
        17; // data0: manual data; data1: address<<5 | auto CRC
    static constexpr std::uint8_t CMD_VERSION_MAJOR = 80;   // answered by 81
    static constexpr std::uint8_t RSP_VERSION_MAJOR = 81;   // data0: major
    static constexpr std::uint8_t CMD_VERSION_FEATURE = 82; // answered by 83
    static constexpr std::uint8_t RSP_VERSION_FEATURE = 83; // data0: feature
    static constexpr std::uint8_t CMD_VERSION_MINOR = 84;   // answered by 85
    static constexpr std::uint8_t RSP_VERSION_MINOR = 85;   // data0: minor

    Frame_Protocol_Parser() = default;

    void set_fp_header1(std::uint8_t value) { FP_Header_1 = value; }
    void set_fp_header2(std::uint8_t value) { FP_Header_2 = value; }
    void set_fp_cmd(std::uint8_t value) { FP_CMD = value; }
    void set_fp_len(std::uint8_t value) { FP_LEN = value; }
    // Copies up to two bytes into the data field, from element 0 on.
    void set_fp_data(const QByteArray &data);
    void set_fp_trailer1(std::uint8_t value) { FP_Trailer_1 = value; }
    void set_fp_trailer2(std::uint8_t value) { FP_Trailer_2 = value; }
    void set_fp_crc1(std::uint8_t value) { FP_CRC_1 = value; }
    void set_fp_crc2(std::uint8_t value) { FP_CRC_2 = value; }

    std::uint8_t get_fp_header1() const { return FP_Header_1; }
    std::uint8_t get_fp_header2() const { return FP_Header_2; }
    std::uint8_t get_fp_cmd() const { return FP_CMD; }
    std::uint8_t get_fp_len() const { return FP_LEN; }
    std::array<std::uint8_t, 2> get_fp_data() const { return FP_Data; }
    std::uint8_t get_fp_trailer1() const { return FP_Trailer_1; }
    std::uint8_t get_fp_trailer2() const { return FP_Trailer_2; }
    std::uint8_t get_fp_crc1() const { return FP_CRC_1; }
    std::uint8_t get_fp_crc2() const { return FP_CRC_2; }

    // CRC-16/MCRF4XX over any bytes: poly 0x8408 (reflected 0x1021), init 0xFFFF, no final XOR.
    static std::uint16_t crc16_mcrf4xx(const QByteArray &bytes);
    // CRC of a frame: over FF EF cmd len data0 data1 EF FF.
    static std::uint16_t crc16_mcrf4xx_gen(std::uint8_t cmd, std::uint8_t len, std::uint8_t data0,
                                           std::uint8_t data1);
    // (high byte, low byte)
    static std::pair<std::uint8_t, std::uint8_t> FP_CRC_16bit_to_8_bit(std::uint16_t crc);
    static std::uint16_t FP_CRC_8bit_to_16_bit(std::pair<std::uint8_t, std::uint8_t> bytes);
    // The complete 10-byte frame with its CRC.
    static QByteArray FP_Build_Frame(std::uint8_t cmd, std::uint8_t len, std::uint8_t data0,
                                     std::uint8_t data1);

    // Loads a 10-byte chunk into the fields; false (fields untouched) for any other size.
    bool FP_Set_Elements(const QByteArray &chunk);
    bool FP_Check_Format() const;
    bool FP_Check_CRC() const;
    Parsed_Frame FP_Get_Elements() const;

private:
    bool FP_Check_Headers() const;
    bool FP_Check_Trailers() const;

    std::uint8_t FP_Header_1 = 0;
    std::uint8_t FP_Header_2 = 0;
    std::uint8_t FP_CMD = 0;
    std::uint8_t FP_LEN = 0;
    std::array<std::uint8_t, 2> FP_Data = {0, 0};
    std::uint8_t FP_Trailer_1 = 0;
    std::uint8_t FP_Trailer_2 = 0;
    std::uint8_t FP_CRC_1 = 0;
    std::uint8_t FP_CRC_2 = 0;
};
