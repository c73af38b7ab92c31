#include "APP/Answer_Matcher.h"

#include "MW/Frame_Protocol_Parser.h"

void Answer_Matcher::Discard_All() {
    discard_all_ = true;
    writes_.clear();
}

void Answer_Matcher::Clear_Line(std::int64_t now_ns) {
    discard_all_ = false;
    discard_before_ns_ = now_ns;
    writes_.clear();
    // A mark with no command: frames after the clear belong to no write.
    writes_.push_back(Write_Mark{0, 0, discard_before_ns_});
}

void Answer_Matcher::Note_Write(std::uint64_t number, int cmd, std::int64_t now_ns) {
    writes_.push_back(Write_Mark{number, cmd, now_ns});
}

bool Answer_Matcher::Discards(std::int64_t received_ns) const {
    return discard_all_ || received_ns < discard_before_ns_;
}

// Moves on to the last write made before the frame arrived; a new write
// starts a new answer, so nothing of an earlier write's answer completes it.
void Answer_Matcher::Follow_Writes(std::int64_t received_ns) {
    while (!writes_.empty() && writes_.front().at_ns <= received_ns) {
        current_ = writes_.front();
        writes_.pop_front();
        answered_ = false;
        error_seen_ = false;
        status_.reset();
        data_.reset();
    }
}

std::optional<Board_Answer> Answer_Matcher::Answer(const Parsed_Frame &frame) {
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
        answer.kind = Board_Answer::Kind::Unexpected;
        return answer;
    }
    if (status_ && data_) {
        answered_ = true;
        answer.kind = Board_Answer::Kind::Record;
        answer.record =
            Response_Record{(*status_)[0], (*status_)[1], (*data_)[0], (*data_)[1], (*data_)[2]};
        return answer;
    }
    return std::nullopt;
}
