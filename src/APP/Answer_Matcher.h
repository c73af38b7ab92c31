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
    std::uint64_t write = 0;
    int cmd = 0;
    int value = 0;
    Response_Record record;
    // When the frame that completed the answer arrived (Link_Now_Ns).
    std::int64_t received_ns = 0;
};

// Matches the board's frames to the writes made before them and joins the
// answers of one write. Holds no lock and no thread: the write side
// (Discard_All, Clear_Line, Note_Write, Discards, Follow_Writes) is guarded by
// its owner; Answer runs on the one thread that handles frames, after
// Discards and Follow_Writes for the same frame. Times are Link_Now_Ns values.
class Answer_Matcher {
public:
    void Discard_All();
    void Clear_Line(std::int64_t now_ns);
    void Note_Write(std::uint64_t number, int cmd, std::int64_t now_ns);

    // True when a frame received then is to be discarded unseen.
    bool Discards(std::int64_t received_ns) const;
    void Follow_Writes(std::int64_t received_ns);
    // The answer the frame completes, if any.
    std::optional<Board_Answer> Answer(const Parsed_Frame &frame);

private:
    struct Write_Mark {
        std::uint64_t number = 0;
        int cmd = 0;
        std::int64_t at_ns = 0;
    };

    std::deque<Write_Mark> writes_;
    std::int64_t discard_before_ns_ = 0;
    bool discard_all_ = false;

    // The write that frames now belong to.
    Write_Mark current_;
    bool answered_ = false;
    bool error_seen_ = false;
    // ACK and parity from 16; manual data, address and auto CRC from 17.
    std::optional<std::array<int, 2>> status_;
    std::optional<std::array<int, 3>> data_;
};
