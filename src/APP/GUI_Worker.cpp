#include "APP/GUI_Worker.h"

#include "MW/Frame_Protocol_Parser.h"

#include <utility>

gui_worker::gui_worker(APP_Wrapper &uart_obj)
    : QObject(nullptr)
    , uart_obj_(uart_obj) {}

void gui_worker::Set_Pause(bool value) {
    {
        std::lock_guard<std::mutex> lock(pause_mutex);
        pause.store(value);
    }
    pause_cv.notify_all();
    if (value) {
        uart_obj_.APP_Parsed_Data_Wake();
    }
}

bool gui_worker::Port_Open() {
    return uart_obj_
        .APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN")})
        .toBool();
}

void gui_worker::Wait_Until_Stopped() {
    const std::lock_guard<std::mutex> lock(run_mutex);
}

void gui_worker::Discard_All() {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    discard_all_ = true;
    writes_.clear();
}

void gui_worker::Clear_Line() {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    discard_all_ = false;
    discard_before_ns_ = Link_Now_Ns();
    writes_.clear();
    // A mark with no command: frames after the clear belong to no write.
    writes_.push_back(Write_Mark{0, 0, discard_before_ns_});
}

void gui_worker::Note_Write(std::uint64_t number, int cmd) {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    writes_.push_back(Write_Mark{number, cmd, Link_Now_Ns()});
}

std::vector<Board_Answer> gui_worker::Take_Answers() {
    std::vector<Board_Answer> taken;
    const std::lock_guard<std::mutex> lock(answers_mutex_);
    taken.swap(answers_);
    return taken;
}

void gui_worker::Post(Board_Answer answer) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(answers_mutex_);
        if (answers_.size() >= ANSWER_CAPACITY) {
            ++dropped_;
            return;
        }
        first = answers_.empty();
        answers_.push_back(std::move(answer));
    }
    // One signal per batch: the GUI thread takes everything that waits.
    if (first) {
        emit answers_signal(connection.load());
    }
}

void gui_worker::doWork() {
    const std::lock_guard<std::mutex> running(run_mutex);
    // A lost port is reported once per start; the owner stops the worker in
    // answer, and until then there is nothing more to say.
    bool loss_reported = false;
    while (!pause.load()) {
        if (!Port_Open()) {
            if (!loss_reported) {
                loss_reported = true;
                Board_Answer lost;
                lost.kind = Board_Answer::Kind::Port_Lost;
                Post(lost);
            }
            // Nothing more can happen on this connection but the stop.
            std::unique_lock<std::mutex> lock(pause_mutex);
            pause_cv.wait(lock, [this] { return pause.load(); });
            continue;
        }
        // No time limit: a frame, the stop or a failure of the link wakes it.
        if (!uart_obj_.APP_Parsed_Data_Wait()) {
            continue;
        }
        const std::optional<Parsed_Frame> frame = uart_obj_.APP_Parsed_Data_Get_Read();
        if (frame) {
            Handle_Frame(*frame);
        }
    }
}

// Moves on to the last write made before the frame arrived; a new write
// starts a new answer, so nothing of an earlier write's answer completes it.
void gui_worker::Follow_Writes(std::int64_t received_ns) {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    while (!writes_.empty() && writes_.front().at_ns <= received_ns) {
        current_ = writes_.front();
        writes_.pop_front();
        answered_ = false;
        error_seen_ = false;
        status_.reset();
        data_.reset();
    }
}

void gui_worker::Handle_Frame(const Parsed_Frame &frame) {
    {
        const std::lock_guard<std::mutex> lock(writes_mutex_);
        if (discard_all_ || frame.received_ns < discard_before_ns_) {
            ++discarded_;
            return;
        }
    }
    Follow_Writes(frame.received_ns);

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
            Post(answer);
            return;
        }
        status_ = std::array<int, 2>{(frame.data1 & 0x02) >> 1, frame.data1 & 0x01};
        taken = true;
        break;
    case Frame_Protocol_Parser::RSP_PPC_DATA:
        if (error_seen_ && !data_) {
            data_ = std::array<int, 3>{};
            return;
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
        Post(answer);
        return;
    default:
        return; // outside the catalogue: ignored
    }

    if (!taken) {
        answer.kind = Board_Answer::Kind::Unexpected;
        Post(answer);
        return;
    }
    if (status_ && data_) {
        answered_ = true;
        answer.kind = Board_Answer::Kind::Record;
        answer.record =
            Response_Record{(*status_)[0], (*status_)[1], (*data_)[0], (*data_)[1], (*data_)[2]};
        Post(answer);
    }
}
