#pragma once

#include "Common/Link_Types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// What the response worker made of the board's frames, in the order they came.
struct Board_Answer {
    enum class Kind {
        Record,       // answers 16 and 17 to one PPC write, joined
        Error,        // an answer 16 with a non-zero error byte (value)
        Version_Part, // answer 81, 83 or 85 (cmd) with its number (value)
        Unexpected,   // an answer (cmd) that no write was waiting for
        Port_Lost,
    };
    Kind kind = Kind::Record;
    // The write this answer belongs to (Note_Write's number); 0 for none.
    // For an unexpected answer: the write it came after, whose own answer
    // it may be.
    std::uint64_t write = 0;
    int cmd = 0;
    int value = 0;
    Response_Record record;
    // When the frame that completed the answer arrived (Link_Now_Ns).
    std::int64_t received_ns = 0;
};

// Matches the board's frames to the writes made before them and joins the
// answers of one write, by when each write's answer can come at the soonest:
// a frame belongs to the last write that it could have answered, and a
// complete answer that came sooner than its write allows was on its way
// before that write. The owner sets both times for each write, from what the
// line can carry (Line_Timing) and what the board was measured to do. Holds
// no lock and no thread: the write side (Set_Baud,
// Discard_All, Clear_Line, Note_Write, Discards, Follow_Writes) is guarded by
// its owner; Answer runs on the one thread that handles frames, after
// Discards and Follow_Writes for the same frame. Times are Link_Now_Ns values.
class Answer_Matcher {
public:
    // The line's speed; 0 matches by order alone (an unpaced line).
    void Set_Baud(int baud) { baud_ = baud; }
    void Discard_All();
    void Clear_Line(std::int64_t now_ns);
    // Stamped before the write is handed to the port. A frame that arrives
    // sooner than first_after_ns after it belongs to an earlier write; a
    // complete answer sooner than complete_after_ns is not this write's.
    void Note_Write(std::uint64_t number, int cmd, std::int64_t now_ns, std::int64_t first_after_ns,
                    std::int64_t complete_after_ns);

    // True when a frame received then is to be discarded unseen.
    bool Discards(std::int64_t received_ns) const;
    void Follow_Writes(const Parsed_Frame &frame);
    // The answer the frame completes, if any.
    std::optional<Board_Answer> Answer(const Parsed_Frame &frame);

private:
    struct Write_Mark {
        std::uint64_t number = 0;
        int cmd = 0;
        std::int64_t at_ns = 0;
        // The earliest a first answer frame can arrive; at_ns for a mark
        // that is no write (the line cleared).
        std::int64_t first_ns = 0;
        // The earliest its answer can be complete.
        std::int64_t complete_ns = 0;
    };
    Board_Answer Surplus(const Parsed_Frame &frame, std::uint64_t write);

    int baud_ = 0;
    std::deque<Write_Mark> writes_;
    std::int64_t discard_before_ns_ = 0;
    bool discard_all_ = false;

    // The write that frames now belong to, and the one before it.
    Write_Mark current_;
    std::uint64_t previous_ = 0;
    bool answered_ = false;
    bool error_seen_ = false;
    // ACK and parity from 16; manual data, address and auto CRC from 17.
    std::optional<std::array<int, 2>> status_;
    std::optional<std::array<int, 3>> data_;
    // The status frame (16) of a surplus answer whose data frame has not
    // come yet: the pair is told once.
    int open_surplus_cmd_ = 0;
    std::int64_t open_surplus_ns_ = 0;
    bool Completes_Surplus(const Parsed_Frame &frame, bool back_to_back) const;
    bool Awaits(const Parsed_Frame &frame) const;
};
