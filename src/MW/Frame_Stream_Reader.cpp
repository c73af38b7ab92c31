/*
 * Appends incoming bytes to a buffer and tests the ten-byte window at its front with the shared
 * parser. A passing window becomes a frame and is cut off. A failing one loses the bytes before
 * the next possible frame start, so a stream shifted by stray or lost bytes lines up again.
 */
#include "MW/Frame_Stream_Reader.h"

namespace {
constexpr char header_1 = char(Frame_Protocol_Parser::FP_Payload[0]);
constexpr char header_2 = char(Frame_Protocol_Parser::FP_Payload[1]);
} // namespace

QList<Parsed_Frame> Frame_Stream_Reader::FS_Feed(const QByteArray &bytes) {
    QList<Parsed_Frame> frames;
    buffer_.append(bytes);
    while (buffer_.size() >= Frame_Protocol_Parser::FP_Frame_Size) {
        // The window is always exactly FP_Frame_Size bytes here, so loading it never fails and its
        // result is not needed.
        parser_.FP_Set_Elements(buffer_.left(Frame_Protocol_Parser::FP_Frame_Size));
        if (parser_.FP_Check_Format() && parser_.FP_Check_CRC()) {
            frames.append(parser_.FP_Get_Elements());
            buffer_.remove(0, Frame_Protocol_Parser::FP_Frame_Size);
        } else {
            // The skip is at least 1, because the search starts at index 1, so every failing pass
            // shortens the buffer and the loop ends.
            buffer_.remove(0, FS_Skip_Length());
        }
    }
    return frames;
}

int Frame_Stream_Reader::FS_Skip_Length() const {
    // For example, 00 FF EF … skips 1, and FF 00 … with no later FF skips the whole buffer.
    for (int i = buffer_.indexOf(header_1, 1); i >= 0; i = buffer_.indexOf(header_1, i + 1)) {
        if (i + 1 == buffer_.size() || buffer_.at(i + 1) == header_2) {
            return i; // FF EF, or a last FF whose EF may still come
        }
    }
    return buffer_.size();
}
