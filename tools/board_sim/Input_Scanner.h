#pragma once

// Cuts the bytes a client sends into command frames and STK500 messages.
// Bytes that start neither are dropped one at a time, so a valid frame behind
// garbage or a broken frame is still found. STK500 messages count only after
// the client's STK_GET_SYNC, so stray bytes never draw bootloader answers from
// a client that speaks command frames.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class Input_Scanner {
public:
    enum class Kind { Frame, Stk, Stk_Malformed };
    struct Message {
        Kind kind;
        std::vector<std::uint8_t> bytes;
    };

    // Appends one received byte; adds every message it completes to `out`.
    void push(std::uint8_t byte, std::vector<Message> &out);
    // Forgets partial input and the STK500 sync (a new client).
    void reset();

private:
    enum class Verdict { Need_More, Drop, Frame, Stk, Stk_Malformed };
    // Judges the message at the head of the buffer; sets `length` to its size.
    Verdict examine(std::size_t &length) const;
    Verdict examine_stk(std::size_t &length) const;

    std::deque<std::uint8_t> buffer_;
    bool stk_synced_ = false;
};
