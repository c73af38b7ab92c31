#include "Evaluation/Board_Session.h"

#include "Evaluation/Board_Limits.h"
#include "Evaluation/Connect_Error.h"
#include "MW/Frame_Protocol_Parser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

std::atomic<int> Board_Session::default_settle_ms_{Board_Limits::SETTLE_MS};

namespace {
constexpr int WORKER_STOP_MS = 2000;

QString Answer_Name(int cmd) {
    switch (cmd) {
    case Frame_Protocol_Parser::RSP_PPC_STATUS:
        return QStringLiteral("answer 16 (status)");
    case Frame_Protocol_Parser::RSP_PPC_DATA:
        return QStringLiteral("answer 17 (data)");
    default:
        return QStringLiteral("answer %1 (version)").arg(cmd);
    }
}
} // namespace

Board_Session::Board_Session(APP_Wrapper &link, QObject *parent)
    : QObject(parent)
    , link_(link)
    , worker_(std::make_unique<gui_worker>(link))
    , settle_ms_(default_settle_ms_.load())
    , timeout_ms_(Board_Limits::ANSWER_TIMEOUT_MS) {
    worker_thread_.setObjectName(QStringLiteral("response-worker"));
    worker_->moveToThread(&worker_thread_);
    connect(&worker_thread_, &QThread::started, worker_.get(), &gui_worker::doWork);
    connect(worker_.get(), &gui_worker::answers_signal, this, &Board_Session::Take_Answers);
    // Coarse timers may fire 5 % early; the board needs its full time.
    settle_timer_.setTimerType(Qt::PreciseTimer);
    answer_limit_.setTimerType(Qt::PreciseTimer);
    settle_timer_.setSingleShot(true);
    connect(&settle_timer_, &QTimer::timeout, this, &Board_Session::Settled);
    answer_limit_.setSingleShot(true);
    connect(&answer_limit_, &QTimer::timeout, this, &Board_Session::Answer_Timed_Out);
    calm_timer_.setSingleShot(true);
    calm_timer_.setInterval(1000);
    connect(&calm_timer_, &QTimer::timeout, this, [this] {
        dropped_ += link_.APP_Dropped_Count(true) + worker_->Take_Dropped();
        if (dropped_ > 0) {
            emit answers_dropped(dropped_);
            dropped_ = 0;
        }
    });
    quiet_timer_.setSingleShot(true);
    connect(&quiet_timer_, &QTimer::timeout, this, [this] {
        if (active_ && active_->held) {
            Finish_Active(*active_->held);
        }
    });
}

Board_Session::~Board_Session() {
    // The worker uses the link: it stops before anything else goes.
    Stop_Worker();
    if (open_) {
        link_.APP_Close();
    }
}

void Board_Session::Set_Default_Settle_Ms(int ms) {
    default_settle_ms_ = std::max(0, ms);
}

int Board_Session::Quiet_Ms() const {
    // Four frames of 10 bytes, 10 bits each, and never less than 5 ms, for
    // the threads that hand an answer on.
    const double frames_ms = 4 * 10 * 10 * 1000.0 / std::max(1, baud_);
    return std::max(5, int(std::ceil(frames_ms)));
}

QString Board_Session::No_Version_Text(int timeout_ms) {
    return QStringLiteral("No answer to the firmware version request within %1 s.")
        .arg(QString::number(timeout_ms / 1000.0));
}

QString Board_Session::Open_Failure(Connect_Error::Reader reader) const {
    return Connect_Error::Explain(failed_port_, open_error_, reader);
}

bool Board_Session::Open(const QString &port, int baud) {
    failed_port_ = port;
    Port_Open_Error error;
    bool opened = false;
    const std::optional<Connect_Error::Holder> holder =
        port.isEmpty() ? std::nullopt : Connect_Error::Lock_Holder(port);
    if (holder && holder->pid != QCoreApplication::applicationPid()) {
        // The serial-port facility takes a terminal program's lock for a
        // stale one; the port is in use all the same.
        open_error_ = {QSerialPort::PermissionError, QString()};
        return false;
    }
    if (!port.isEmpty()) {
        link_.APP_Update_Serial_Settings(QVariantList{port});
        link_.APP_Get_Serial_Settings(
            IO_Frame{QStringLiteral("SET"), QStringLiteral("BAUD"), baud});
        opened = link_.APP_Open();
        if (!opened) {
            error = link_
                        .APP_Get_Serial_Settings(
                            IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN ERROR")})
                        .value<Port_Open_Error>();
        }
    }
    if (!opened || open_) {
        // The link refuses a second open and says why.
        open_error_ = error;
        return false;
    }
    port_ = port;
    baud_ = baud;
    open_ = true;
    ready_ = false;
    // Whatever the board sends while it restarts is no answer to anything.
    worker_->Discard_All();
    worker_->Take_Answers();
    worker_->Take_Discarded();
    worker_->Take_Dropped();
    link_.APP_Dropped_Count(true);
    dropped_ = 0;
    worker_->connection = connection_;
    worker_->Set_Pause(false);
    worker_thread_.start();
    settle_timer_.start(settle_ms_);
    return true;
}

void Board_Session::Settled() {
    if (!open_) {
        return;
    }
    worker_->Clear_Line();
    ready_ = true;
    emit ready(worker_->Take_Discarded());
    Start_Next();
}

void Board_Session::Stop_Worker() {
    if (!worker_thread_.isRunning()) {
        return;
    }
    worker_->Set_Pause(true);
    worker_thread_.quit();
    if (!worker_thread_.wait(QDeadlineTimer(WORKER_STOP_MS))) {
        qWarning() << "Board session: the response worker did not stop within 2 s";
        return;
    }
    worker_->Wait_Until_Stopped();
}

bool Board_Session::Close() {
    settle_timer_.stop();
    calm_timer_.stop();
    Stop_Worker();
    // What the stopped run signalled or queued belongs to no connection now.
    ++connection_;
    worker_->Take_Answers();
    const bool was_open = open_;
    open_ = false;
    ready_ = false;
    Cancel();
    return was_open && link_.APP_Close();
}

void Board_Session::Cancel() {
    answer_limit_.stop();
    quiet_timer_.stop();
    std::deque<Command> ending;
    ending.swap(queued_);
    if (active_) {
        ending.push_front(std::move(*active_));
        active_.reset();
    }
    for (Command &command : ending) {
        Tell_Stopped(command);
    }
}

Board_Session::Write_Outcome Board_Session::Outcome_Of(const Command &command, Result result) {
    Write_Outcome outcome;
    outcome.result = result;
    outcome.code = command.data;
    return outcome;
}

void Board_Session::Tell_Stopped(Command &command) {
    if (command.done) {
        command.done(Outcome_Of(command, Result::Stopped));
    }
}

// The write is answered; the outcome waits quiet_ms for a surplus answer
// before it is told.
void Board_Session::Hold(const Write_Outcome &outcome, int quiet_ms) {
    answer_limit_.stop();
    active_->held = outcome;
    quiet_timer_.start(quiet_ms);
}

void Board_Session::Read_Version() {
    Version_Step(Frame_Protocol_Parser::CMD_VERSION_MAJOR);
}

void Board_Session::Version_Step(int cmd) {
    Command command;
    command.cmd = cmd;
    Queue(std::move(command));
}

void Board_Session::Write_Code(int code, int quiet_ms, Write_Done done) {
    Command command;
    command.cmd = Frame_Protocol_Parser::CMD_PPC_WRITE;
    command.data = std::clamp(code, 0, 255);
    command.quiet_ms = quiet_ms;
    command.done = std::move(done);
    // Only the latest wish waits: an earlier one not yet written is dropped.
    if (!queued_.empty() && queued_.back().cmd == Frame_Protocol_Parser::CMD_PPC_WRITE) {
        Command replaced = std::move(queued_.back());
        queued_.pop_back();
        Tell_Stopped(replaced);
    }
    Queue(std::move(command));
}

void Board_Session::Queue(Command command) {
    queued_.push_back(std::move(command));
    Start_Next();
}

void Board_Session::Start_Next() {
    if (!ready_ || active_ || queued_.empty()) {
        return;
    }
    active_ = std::move(queued_.front());
    queued_.pop_front();
    active_->number = ++writes_;
    if (active_->cmd == Frame_Protocol_Parser::CMD_PPC_WRITE) {
        last_code_ = active_->data;
    }
    // The worker learns of the write before the board can answer it.
    worker_->Note_Write(active_->number, active_->cmd);
    active_->written_ns = Link_Now_Ns();
    answer_limit_.start(timeout_ms_);
    link_.APP_IF_Writeline(active_->cmd, active_->data);
}

void Board_Session::Take_Answers(int connection) {
    if (connection != connection_) {
        return;
    }
    // Every answer that waits, in order.
    for (const Board_Answer &answer : worker_->Take_Answers()) {
        if (connection != connection_) {
            return; // an answer before closed the session
        }
        Handle(answer);
    }
    // Drops are told once the line is quiet again, not in the middle of a flood.
    if (connection == connection_) {
        calm_timer_.start();
    }
}

void Board_Session::Handle(const Board_Answer &answer) {
    using Kind = Board_Answer::Kind;
    if (answer.kind == Kind::Port_Lost) {
        if (active_) {
            Finish_Active(Outcome_Of(*active_, Result::Port_Lost));
        }
        emit port_lost();
        return;
    }
    const bool for_active = active_ && !active_->held && answer.write == active_->number;
    if (!for_active || answer.kind == Kind::Unexpected) {
        Unexpected(answer);
        return;
    }
    const double round_trip_ms = (answer.received_ns - active_->written_ns) / 1e6;
    switch (answer.kind) {
    case Kind::Record: {
        Write_Outcome outcome = Outcome_Of(*active_, Result::Answered);
        outcome.record = answer.record;
        outcome.round_trip_ms = round_trip_ms;
        if (active_->quiet_ms > 0) {
            Hold(outcome, active_->quiet_ms);
        } else {
            Finish_Active(outcome);
        }
        break;
    }
    case Kind::Error: {
        Write_Outcome outcome = Outcome_Of(*active_, Result::Error_Answer);
        outcome.error = answer.value;
        outcome.round_trip_ms = round_trip_ms;
        // A board may still send the 17 of an error answer: it is let in
        // under this write, not under whatever is written next.
        Hold(outcome, std::max(active_->quiet_ms, Quiet_Ms()));
        break;
    }
    case Kind::Version_Part: {
        const int step = (answer.cmd - Frame_Protocol_Parser::RSP_VERSION_MAJOR) / 2;
        version_parts_[std::clamp(step, 0, 2)] = answer.value;
        if (answer.cmd != Frame_Protocol_Parser::RSP_VERSION_MINOR) {
            // The next step goes before anything that waits.
            Command next;
            next.cmd = answer.cmd + 1;
            queued_.push_front(std::move(next));
            Finish_Active(Write_Outcome{});
            break;
        }
        Finish_Active(Write_Outcome{});
        emit version(version_parts_[0], version_parts_[1], version_parts_[2]);
        break;
    }
    default:
        break;
    }
}

void Board_Session::Unexpected(const Board_Answer &answer) {
    const QString text =
        last_code_
            ? QStringLiteral("The board sent %1 that no write was waiting for (after PPC code %2).")
                  .arg(Answer_Name(answer.cmd))
                  .arg(*last_code_)
            : QStringLiteral("The board sent %1 that no write was waiting for.")
                  .arg(Answer_Name(answer.cmd));
    if (active_ && active_->cmd == Frame_Protocol_Parser::CMD_PPC_WRITE) {
        Write_Outcome outcome = Outcome_Of(*active_, Result::Unexpected);
        if (active_->held) {
            outcome.record = active_->held->record;
            outcome.round_trip_ms = active_->held->round_trip_ms;
        }
        emit unexpected_answer(text);
        if (active_) {
            Finish_Active(outcome);
        }
        return;
    }
    emit unexpected_answer(text);
}

void Board_Session::Finish_Active(Write_Outcome outcome) {
    answer_limit_.stop();
    quiet_timer_.stop();
    if (!active_) {
        return;
    }
    const Write_Done done = std::move(active_->done);
    active_.reset();
    if (done) {
        done(outcome);
    }
    Start_Next();
}

void Board_Session::Answer_Timed_Out() {
    if (!active_) {
        return;
    }
    if (active_->cmd != Frame_Protocol_Parser::CMD_PPC_WRITE) {
        // A version step: the handshake gives up, with whatever waits behind it.
        active_.reset();
        queued_.erase(std::remove_if(queued_.begin(), queued_.end(),
                                     [](const Command &c) {
                                         return c.cmd != Frame_Protocol_Parser::CMD_PPC_WRITE;
                                     }),
                      queued_.end());
        emit version_failed(No_Version_Text(timeout_ms_));
        Start_Next();
        return;
    }
    Write_Outcome outcome = Outcome_Of(*active_, Result::No_Answer);
    outcome.round_trip_ms = (Link_Now_Ns() - active_->written_ns) / 1e6;
    Finish_Active(outcome);
}
