#include "APP/Answer_Matcher.h"

#include "Common/Line_Timing.h"
#include "MW/Frame_Protocol_Parser.h"

#include <algorithm>

namespace {
bool Is_Ppc_Answer(int cmd) {
    return cmd == Frame_Protocol_Parser::RSP_PPC_STATUS ||
           cmd == Frame_Protocol_Parser::RSP_PPC_DATA;
}
} // namespace

// The other frame of a surplus answer. It stays with the first one's write
// when it comes right behind it (within one and a half frame times; on an
// unpaced line, whenever it comes next), though a later write could take it;
// while no later write could, it is the surplus's rest whenever it comes. A
// 17 behind a surplus 16 is its rest whenever it comes: the board sends 16
// before 17, so no later write can take a 17 before its own 16 (a busy
// machine may stamp the two frames far apart).
bool Answer_Matcher::Completes_Surplus(const Parsed_Frame &frame, bool back_to_back) const {
    const std::int64_t back_to_back_ns =
        3 * Line_Timing::FRAME_BYTES * Line_Timing::Byte_Ns(baud_) / 2;
    const bool in_pair_order = open_surplus_cmd_ == Frame_Protocol_Parser::RSP_PPC_STATUS &&
                               frame.cmd == Frame_Protocol_Parser::RSP_PPC_DATA;
    return open_surplus_cmd_ != 0 && Is_Ppc_Answer(frame.cmd) && frame.cmd != open_surplus_cmd_ &&
           (!back_to_back || baud_ <= 0 || in_pair_order ||
            frame.received_ns - open_surplus_ns_ <= back_to_back_ns);
}

// Whether the write that frames now belong to still waits for this frame.
bool Answer_Matcher::Awaits(const Parsed_Frame &frame) const {
    if (current_.cmd != Frame_Protocol_Parser::CMD_PPC_WRITE || answered_) {
        return false;
    }
    return frame.cmd == Frame_Protocol_Parser::RSP_PPC_STATUS ? !status_ : !data_;
}

void Answer_Matcher::Discard_All() {
    discard_all_ = true;
    writes_.clear();
}

void Answer_Matcher::Clear_Line(std::int64_t now_ns) {
    discard_all_ = false;
    discard_before_ns_ = now_ns;
    writes_.clear();
    // A mark with no command: frames after the clear belong to no write.
    writes_.push_back(Write_Mark{0, 0, now_ns, now_ns, now_ns});
}

void Answer_Matcher::Note_Write(std::uint64_t number, int cmd, std::int64_t now_ns,
                                std::int64_t first_after_ns, std::int64_t complete_after_ns) {
    writes_.push_back(Write_Mark{number, cmd, now_ns,
                                 now_ns + std::max<std::int64_t>(0, first_after_ns),
                                 now_ns + std::max<std::int64_t>(0, complete_after_ns)});
}

bool Answer_Matcher::Discards(std::int64_t received_ns) const {
    return discard_all_ || received_ns < discard_before_ns_;
}

// Moves on to the last write that the frame can answer; a new write starts a
// new answer, so nothing of an earlier write's answer completes it. The
// second frame of a surplus pair stays with the first: the two came back to
// back.
void Answer_Matcher::Follow_Writes(const Parsed_Frame &frame) {
    // The board sends 16 before 17: a 16 behind a lone surplus 17 starts a
    // new answer whenever a later write could take it.
    const bool new_answer_first = frame.cmd == Frame_Protocol_Parser::RSP_PPC_STATUS &&
                                  !writes_.empty() && writes_.front().first_ns <= frame.received_ns;
    if (Completes_Surplus(frame, true) && !Awaits(frame) && !new_answer_first) {
        return;
    }
    while (!writes_.empty() && writes_.front().first_ns <= frame.received_ns) {
        if (current_.number != 0) {
            previous_ = current_.number;
        }
        current_ = writes_.front();
        writes_.pop_front();
        answered_ = false;
        error_seen_ = false;
        status_.reset();
        data_.reset();
        open_surplus_cmd_ = 0;
    }
}

Board_Answer Answer_Matcher::Surplus(const Parsed_Frame &frame, std::uint64_t write) {
    Board_Answer answer;
    answer.kind = Board_Answer::Kind::Unexpected;
    answer.write = write;
    answer.cmd = frame.cmd;
    answer.received_ns = frame.received_ns;
    return answer;
}

std::optional<Board_Answer> Answer_Matcher::Answer(const Parsed_Frame &frame) {
    if (Completes_Surplus(frame, false) && !Awaits(frame)) {
        open_surplus_cmd_ = 0; // the rest of a surplus pair already told
        return std::nullopt;
    }
    open_surplus_cmd_ = 0;
    Board_Answer answer;
    answer.write = current_.number;
    answer.cmd = frame.cmd;
    answer.received_ns = frame.received_ns;
    const bool ppc_write = current_.cmd == Frame_Protocol_Parser::CMD_PPC_WRITE;
    bool taken = false;
    switch (frame.cmd) {
    case Frame_Protocol_Parser::RSP_PPC_STATUS:
        if (!ppc_write || answered_ || status_) {
            break;
        }
        if (frame.data0 != 0) {
            // No record follows an error answer; its 17, if the board sends
            // one, still belongs to this write.
            answered_ = true;
            error_seen_ = true;
            answer.kind = Board_Answer::Kind::Error;
            answer.value = frame.data0;
            return answer;
        }
        status_ = std::array<int, 2>{(frame.data1 & 0x02) >> 1, frame.data1 & 0x01};
        taken = true;
        break;
    case Frame_Protocol_Parser::RSP_PPC_DATA:
        if (error_seen_ && !data_) {
            data_ = std::array<int, 3>{};
            return std::nullopt;
        }
        if (!ppc_write || answered_ || data_) {
            break;
        }
        data_ = std::array<int, 3>{frame.data0, (frame.data1 & 0xE0) >> 5, frame.data1 & 0x1F};
        taken = true;
        break;
    case Frame_Protocol_Parser::RSP_VERSION_MAJOR:
    case Frame_Protocol_Parser::RSP_VERSION_FEATURE:
    case Frame_Protocol_Parser::RSP_VERSION_MINOR:
        // 81, 83 and 85 answer 80, 82 and 84.
        if (current_.cmd + 1 != frame.cmd || answered_) {
            break;
        }
        answered_ = true;
        answer.kind = Board_Answer::Kind::Version_Part;
        answer.value = frame.data0;
        return answer;
    default:
        return std::nullopt; // outside the catalogue: ignored
    }

    if (!taken) {
        if (Is_Ppc_Answer(frame.cmd)) {
            open_surplus_cmd_ = frame.cmd;
            open_surplus_ns_ = frame.received_ns;
        }
        return Surplus(frame, current_.number);
    }
    if (!(status_ && data_)) {
        return std::nullopt;
    }
    if (frame.received_ns < current_.complete_ns) {
        // The pair was complete sooner than this write can be answered (the
        // line's carrying time, or far under the board's measured answer
        // time): it was on its way before this write.
        status_.reset();
        data_.reset();
        return Surplus(frame, previous_);
    }
    answered_ = true;
    answer.kind = Board_Answer::Kind::Record;
    answer.record =
        Response_Record{(*status_)[0], (*status_)[1], (*data_)[0], (*data_)[1], (*data_)[2]};
    return answer;
}
