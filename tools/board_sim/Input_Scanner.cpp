/*
 * Splits received bytes, held in a queue, into command frames and STK500 messages. push appends a
 * byte and keeps asking examine about the head of the queue. Each verdict either emits a complete
 * message, drops one byte to resynchronise, or stops until more bytes come. The sync flag is set
 * by the first well-formed STK500 message and widens which command bytes start one. reset clears
 * both the queue and the flag.
 */
#include "Input_Scanner.h"

#include "Frame_Codec.h"

#include <array>

namespace {

constexpr std::uint8_t stk_get_sync = 0x30;
constexpr std::uint8_t stk_eop = 0x20;
constexpr std::size_t stk_max_block = 256;

bool is_stk_command(std::uint8_t byte) {
    // Applied only once synced; before that only STK_GET_SYNC can open a message.
    return byte >= 0x30 && byte <= 0x7F;
}

} // namespace

void Input_Scanner::reset() {
    buffer_.clear();
    stk_synced_ = false;
}

void Input_Scanner::push(std::uint8_t byte, std::vector<Message> &out) {
    buffer_.push_back(byte);
    // Loops because one byte can complete a message, or cause a drop, and leave a whole message
    // already waiting behind it.
    while (!buffer_.empty()) {
        std::size_t length = 0;
        const Verdict verdict = examine(length);
        if (verdict == Verdict::Need_More) {
            return;
        }
        if (verdict == Verdict::Drop) {
            // Discarding only the head byte, not the whole candidate, lets a frame that starts
            // inside a rejected one still be found.
            buffer_.pop_front();
            continue;
        }
        // The bytes are copied out before the erase below removes them from the queue.
        Message message{Kind::Frame, {buffer_.begin(), buffer_.begin() + length}};
        if (verdict == Verdict::Stk) {
            message.kind = Kind::Stk;
            stk_synced_ = true;
        } else if (verdict == Verdict::Stk_Malformed) {
            message.kind = Kind::Stk_Malformed;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + length);
        out.push_back(std::move(message));
    }
}

Input_Scanner::Verdict Input_Scanner::examine(std::size_t &length) const {
    const std::uint8_t head = buffer_.front();
    if (head == 0xFF) {
        // Reject as early as the markers allow, so that a frame right behind a
        // broken one is not held back waiting for bytes that never come.
        const std::size_t size = buffer_.size();
        if ((size > 1 && buffer_[1] != 0xEF) || (size > 6 && buffer_[6] != 0xEF) ||
            (size > 7 && buffer_[7] != 0xFF)) {
            return Verdict::Drop;
        }
        if (size < Frame_Codec::frame_size) {
            return Verdict::Need_More;
        }
        std::array<std::uint8_t, Frame_Codec::frame_size> bytes;
        std::copy(buffer_.begin(), buffer_.begin() + bytes.size(), bytes.begin());
        length = bytes.size();
        // A bad CRC drops only the leading FF, so scanning restarts at the frame's second byte.
        return Frame_Codec::is_valid(bytes.data()) ? Verdict::Frame : Verdict::Drop;
    }
    if (head == stk_get_sync || (stk_synced_ && is_stk_command(head))) {
        return examine_stk(length);
    }
    return Verdict::Drop;
}

Input_Scanner::Verdict Input_Scanner::examine_stk(std::size_t &length) const {
    const std::size_t size = buffer_.size();
    const std::uint8_t command = buffer_.front();
    switch (command) {
    case 0x40: // STK_SET_PARAMETER
    case 0x55: // STK_LOAD_ADDRESS
        length = 4;
        break;
    case 0x41: // STK_GET_PARAMETER
        length = 3;
        break;
    case 0x42: // STK_SET_DEVICE
        length = 22;
        break;
    case 0x45: // STK_SET_DEVICE_EXT: its second byte counts itself and the parameters
        if (size < 2) {
            return Verdict::Need_More;
        }
        // Counts outside 1..16 are rejected after two bytes rather than waiting for a length that
        // may never arrive.
        if (buffer_[1] == 0 || buffer_[1] > 16) {
            length = 2;
            return Verdict::Stk_Malformed;
        }
        length = buffer_[1] + 2u;
        break;
    case 0x56: // STK_UNIVERSAL
        length = 6;
        break;
    case 0x64: // STK_PROG_PAGE
    case 0x74: // STK_READ_PAGE
    {
        if (size < 4) {
            return Verdict::Need_More;
        }
        // The block size is big-endian, so 00 80 is 128. A flash page write is then 133 bytes
        // (command, two size bytes, type, 128 data bytes, EOP); a read is 5.
        const std::size_t block = (std::size_t{buffer_[1]} << 8) | buffer_[2];
        if (block > stk_max_block || (buffer_[3] != 'F' && buffer_[3] != 'E')) {
            length = 4;
            return Verdict::Stk_Malformed;
        }
        length = command == 0x64 ? 5 + block : 5;
        break;
    }
    default: // commands without parameters, and unknown ones as the bootloader takes them
        length = 2;
        break;
    }
    if (size < length) {
        return Verdict::Need_More;
    }
    if (buffer_[length - 1] == stk_eop) {
        return Verdict::Stk;
    }
    // Before sync a wrong terminator is plain noise and drops one byte; after sync the whole
    // computed length is consumed and reported as malformed.
    return stk_synced_ ? Verdict::Stk_Malformed : Verdict::Drop;
}
