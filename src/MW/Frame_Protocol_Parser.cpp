/*
 * Builds and reads fixed-size frames made of two header bytes, command, length, two data bytes,
 * two trailer bytes and a two-byte CRC, high byte first. Building takes the headers and trailers
 * from FP_Payload and computes the CRC over the first eight bytes. Reading first stores a frame's
 * bytes in fields with FP_Set_Elements. FP_Check_Format and FP_Check_CRC then test those fields,
 * and FP_Get_Elements hands back the command, length and data.
 */
#include "MW/Frame_Protocol_Parser.h"

void Frame_Protocol_Parser::set_fp_data(const QByteArray &data) {
    // Copies no more bytes than FP_Data holds; a shorter array leaves the remaining bytes as they
    // were.
    for (int i = 0; i < data.size() && i < static_cast<int>(FP_Data.size()); ++i) {
        FP_Data[i] = static_cast<std::uint8_t>(data.at(i));
    }
}

std::uint16_t Frame_Protocol_Parser::crc16_mcrf4xx(const QByteArray &bytes) {
    // The CRC starts at 0xFFFF and takes each byte low bit first. After the XOR, each of eight
    // steps shifts right and XORs in 0x8408 when the bit shifted out was 1.
    std::uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

std::uint16_t Frame_Protocol_Parser::crc16_mcrf4xx_gen(std::uint8_t cmd, std::uint8_t len,
                                                       std::uint8_t data0, std::uint8_t data1) {
    // The CRC covers the eight bytes that come before it in the frame, using the headers and
    // trailers from FP_Payload rather than any received ones.
    const char covered[] = {char(FP_Payload[0]), char(FP_Payload[1]), char(cmd),
                            char(len),           char(data0),         char(data1),
                            char(FP_Payload[6]), char(FP_Payload[7])};
    return crc16_mcrf4xx(QByteArray(covered, sizeof covered));
}

std::pair<std::uint8_t, std::uint8_t>
Frame_Protocol_Parser::FP_CRC_16bit_to_8_bit(std::uint16_t crc) {
    // High byte first: 0x1234 gives {0x12, 0x34}, the order in which the frame carries it.
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

std::uint16_t
Frame_Protocol_Parser::FP_CRC_8bit_to_16_bit(std::pair<std::uint8_t, std::uint8_t> bytes) {
    return static_cast<std::uint16_t>((bytes.first << 8) | bytes.second);
}

QByteArray Frame_Protocol_Parser::FP_Build_Frame(std::uint8_t cmd, std::uint8_t len,
                                                 std::uint8_t data0, std::uint8_t data1) {
    const auto crc = FP_CRC_16bit_to_8_bit(crc16_mcrf4xx_gen(cmd, len, data0, data1));
    const char frame[FP_Frame_Size] = {char(FP_Payload[0]), char(FP_Payload[1]), char(cmd),
                                       char(len),           char(data0),         char(data1),
                                       char(FP_Payload[6]), char(FP_Payload[7]), char(crc.first),
                                       char(crc.second)};
    return QByteArray(frame, FP_Frame_Size);
}

bool Frame_Protocol_Parser::FP_Set_Elements(const QByteArray &chunk) {
    // Only a whole frame is stored. Nothing is checked here, so the format and CRC checks must
    // follow.
    if (chunk.size() != FP_Frame_Size) {
        return false;
    }
    const auto byte = [&chunk](int i) { return static_cast<std::uint8_t>(chunk.at(i)); };
    set_fp_header1(byte(0));
    set_fp_header2(byte(1));
    set_fp_cmd(byte(2));
    set_fp_len(byte(3));
    set_fp_data(chunk.mid(4, 2));
    set_fp_trailer1(byte(6));
    set_fp_trailer2(byte(7));
    set_fp_crc1(byte(8));
    set_fp_crc2(byte(9));
    return true;
}

bool Frame_Protocol_Parser::FP_Check_Headers() const {
    return FP_Header_1 == FP_Payload[0] && FP_Header_2 == FP_Payload[1];
}

bool Frame_Protocol_Parser::FP_Check_Trailers() const {
    return FP_Trailer_1 == FP_Payload[6] && FP_Trailer_2 == FP_Payload[7];
}

bool Frame_Protocol_Parser::FP_Check_Format() const {
    return FP_Check_Headers() && FP_Check_Trailers();
}

bool Frame_Protocol_Parser::FP_Check_CRC() const {
    // The CRC is recomputed with FP_Payload's headers and trailers, so received headers and
    // trailers are tested only by FP_Check_Format; both checks are needed.
    const auto expected =
        FP_CRC_16bit_to_8_bit(crc16_mcrf4xx_gen(FP_CMD, FP_LEN, FP_Data[0], FP_Data[1]));
    return expected == std::make_pair(FP_CRC_1, FP_CRC_2);
}

Parsed_Frame Frame_Protocol_Parser::FP_Get_Elements() const {
    Parsed_Frame frame;
    frame.cmd = FP_CMD;
    frame.len = FP_LEN;
    frame.data0 = FP_Data[0];
    frame.data1 = FP_Data[1];
    return frame;
}
