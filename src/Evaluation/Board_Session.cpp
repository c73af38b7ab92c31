#include "Evaluation/Board_Session.h"

#include "Common/Line_Timing.h"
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
// The link gives up an open after 10 s, and on a port thread that has not
// ended after 10 s more.
constexpr int OPENER_STOP_MS = 25000;
// A close stops the worker (2 s at most), the device module's reader (1 s)
// and the port's thread (2 s, after its flush).
constexpr int CLOSER_STOP_MS = 15000;
// A time-out that fires this much after its time found the program stopped
// or starved (Ctrl-Z, a loaded machine): the answer may be on its way up.
constexpr std::int64_t LATE_TIMER_NS = 20'000'000;
// How often, 1 ms apart, a time-out looks again while input is on its way.
constexpr int MAX_LOOKS = 50;
// A confirmation waits, 1 ms at a time, while frames are still on their way
// up the link (a loaded machine); at most this often, so that a flood does
// not hold it up for long.
constexpr int MAX_DEADLINE_LOOKS = 50;
constexpr int WRITTEN_KEPT = 8;
constexpr int MIN_QUIET_MS = 5;
// Answers that decide whether the link is its wire or faster.
constexpr int LINK_PROBE_ANSWERS = 3;
constexpr std::int64_t MS_NS = 1'000'000;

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

int Ms_Until(std::int64_t deadline_ns) {
    const std::int64_t left = deadline_ns - Link_Now_Ns();
    return left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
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
    for (QTimer *timer : {&settle_timer_, &answer_limit_, &deadline_timer_, &recovery_timer_}) {
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
    }
    connect(&settle_timer_, &QTimer::timeout, this, &Board_Session::Settled);
    connect(&answer_limit_, &QTimer::timeout, this, &Board_Session::Answer_Timed_Out);
    connect(&deadline_timer_, &QTimer::timeout, this, &Board_Session::Check_Deadlines);
    connect(&recovery_timer_, &QTimer::timeout, this, &Board_Session::Recovered);
    calm_timer_.setSingleShot(true);
    calm_timer_.setInterval(1000);
    connect(&calm_timer_, &QTimer::timeout, this, &Board_Session::Tell_Dropped);
}

Board_Session::~Board_Session() {
    // The worker, an open and a close under way use the link: they end
    // before anything else goes.
    Wait_For_Closer();
    Wait_For_Opener();
    Stop_Worker();
    if (open_) {
        link_.APP_Close();
    }
}

void Board_Session::Set_Default_Settle_Ms(int ms) {
    default_settle_ms_ = std::max(0, ms);
}

int Board_Session::Quiet_Ms() const {
    return MIN_QUIET_MS;
}

int Board_Session::Final_Listen_Ms() const {
    const std::int64_t listen_ns = std::max(Quiet_After_Answer_Ns(), timing_.Final_Listen_Ns());
    return std::max(MIN_QUIET_MS, int((listen_ns + 999'999) / 1'000'000));
}

double Board_Session::Median_Round_Trip_Ms() const {
    return timing_.Median_Ns(Board_Timing::Kind::Ppc) / 1e6;
}

// After an answer, a second copy of it can follow right behind it on the
// wire (two frames), or within the board's own spread.
std::int64_t Board_Session::Quiet_After_Answer_Ns() const {
    const std::int64_t wire_ns =
        wire_rule_ ? Line_Timing::Earliest_Answer_Ns(baud_, 1) + 500'000 : 0;
    return std::max(wire_ns, timing_.Quiet_After_Answer_Ns());
}

int Board_Session::Recovery_Ms() const {
    // A time-out set very short says little of when a slow board answers:
    // the doubt lasts the default answer time at least.
    return std::max(timeout_ms_, Board_Limits::ANSWER_TIMEOUT_MS);
}

bool Board_Session::Line_Busy() const {
    return active_.has_value() || recovering_ || !unconfirmed_.empty();
}

QString Board_Session::Seconds_Text(int ms) {
    return QString::number(ms / 1000.0);
}

QString Board_Session::No_Version_Text(int timeout_ms) {
    return QStringLiteral("No answer to the firmware version request within %1 s.")
        .arg(Seconds_Text(timeout_ms));
}

QString Board_Session::Cause_Text(const Write_Outcome &outcome, int timeout_ms) {
    switch (outcome.result) {
    case Result::Error_Answer:
        return QStringLiteral("the board answered with error 0x%1")
            .arg(outcome.error, 2, 16, QLatin1Char('0'));
    case Result::No_Answer:
        return QStringLiteral("no answer within %1 s").arg(Seconds_Text(timeout_ms));
    case Result::Unexpected:
        return QStringLiteral("an answer came that no write was waiting for");
    case Result::Port_Lost:
        return QStringLiteral("the port was lost");
    case Result::Stopped:
        return QStringLiteral("stopped");
    case Result::Answered:
        break;
    }
    return QString();
}

QString Board_Session::Error_Answer_Text(int code, int error) {
    return QStringLiteral("PPC code %1: the board answered with error 0x%2")
        .arg(code)
        .arg(error, 2, 16, QLatin1Char('0'));
}

QString Board_Session::No_Answer_Text(int code, int timeout_ms) {
    return QStringLiteral("No answer to PPC code %1 within %2 s")
        .arg(code)
        .arg(Seconds_Text(timeout_ms));
}

QString Board_Session::Opening_Port() const {
    if (attempt_ && !attempt_->abandoned) {
        return attempt_->wish.port;
    }
    return next_open_ ? next_open_->port : QString();
}

QString Board_Session::Open_Failure(Connect_Error::Reader reader) const {
    return Connect_Error::Explain(failed_port_, open_error_, reader);
}

bool Board_Session::Open_Allowed(const QString &port) {
    failed_port_ = port;
    open_error_ = Port_Open_Error{};
    if (open_ || attempt_) {
        open_error_ = {QSerialPort::OpenError, open_ ? QStringLiteral("the port is already open")
                                                     : QStringLiteral("the port is being opened")};
        return false;
    }
    if (port.isEmpty()) {
        return false;
    }
    const std::optional<Connect_Error::Holder> holder = Connect_Error::Lock_Holder(port);
    if (holder && holder->pid != QCoreApplication::applicationPid()) {
        // The serial-port facility takes a terminal program's lock for a
        // stale one; the port is in use all the same.
        open_error_ = {QSerialPort::PermissionError, QString()};
        return false;
    }
    return true;
}

void Board_Session::Set_Line(const QString &port, int baud) {
    link_.APP_Update_Serial_Settings(QVariantList{port});
    link_.APP_Get_Serial_Settings(IO_Frame{QStringLiteral("SET"), QStringLiteral("BAUD"), baud});
}

Board_Session::Link_Open Board_Session::Open_Link(APP_Wrapper &link) {
    Link_Open result;
    result.opened = link.APP_Open();
    if (!result.opened) {
        result.error = link.APP_Get_Serial_Settings(
                               IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN ERROR")})
                           .value<Port_Open_Error>();
    }
    return result;
}

bool Board_Session::Open(const QString &port, int baud) {
    if (closing_ && !Wait_For_Closer()) {
        failed_port_ = port;
        open_error_ = {QSerialPort::OpenError, QStringLiteral("the port is being closed")};
        return false;
    }
    if (!Open_Allowed(port)) {
        return false;
    }
    Set_Line(port, baud);
    return Take_Open(port, baud, Open_Link(link_));
}

void Board_Session::Open_Async(const QString &port, int baud) {
    if (Is_Closing()) {
        // An abandoned open or a close still runs on the link: this one
        // follows it.
        next_open_ = Open_Wish{port, baud};
        return;
    }
    if (!Open_Allowed(port)) {
        QTimer::singleShot(0, this, [this] { emit open_finished(false); });
        return;
    }
    Set_Line(port, baud);
    attempt_ = std::make_shared<Open_Attempt>(Open_Wish{port, baud});
    APP_Wrapper *const link = &link_;
    const std::shared_ptr<Open_Attempt> attempt = attempt_;
    opener_ = QThread::create([link, attempt] {
        const Link_Open result = Open_Link(*link);
        const std::lock_guard<std::mutex> hand_back(attempt->lock);
        attempt->result = result;
    });
    opener_->setObjectName(QStringLiteral("port-opener"));
    connect(opener_, &QThread::finished, opener_, &QObject::deleteLater);
    connect(opener_, &QThread::finished, this, &Board_Session::Opener_Finished);
    opener_->start();
}

void Board_Session::Opener_Finished() {
    const std::shared_ptr<Open_Attempt> attempt = std::exchange(attempt_, nullptr);
    Link_Open result;
    {
        const std::lock_guard<std::mutex> taken(attempt->lock);
        result = attempt->result;
    }
    if (attempt->abandoned) {
        if (result.opened) {
            // Closed again off this thread; the close ends what was abandoned.
            Start_Closer(true);
        } else {
            Close_Ended(false);
        }
        return;
    }
    emit open_finished(Take_Open(attempt->wish.port, attempt->wish.baud, result));
}

// Only for the destructor: the opener uses the link, which goes after this.
void Board_Session::Wait_For_Opener() {
    if (!attempt_) {
        return;
    }
    if (opener_ && !opener_->wait(QDeadlineTimer(OPENER_STOP_MS))) {
        qWarning() << "Board session: the port's open did not end within" << OPENER_STOP_MS / 1000
                   << "s";
        return;
    }
    bool opened = false;
    {
        const std::lock_guard<std::mutex> taken(attempt_->lock);
        opened = attempt_->result.opened;
    }
    attempt_.reset();
    if (opened) {
        link_.APP_Close();
    }
}

bool Board_Session::Take_Open(const QString &port, int baud, const Link_Open &link_open) {
    if (!link_open.opened) {
        open_error_ = link_open.error;
        return false;
    }
    port_ = port;
    baud_ = baud;
    open_ = true;
    ready_ = false;
    recovering_ = false;
    looks_ = 0;
    written_.clear();
    timing_.Reset();
    wire_rule_ = baud > 0;
    link_measured_ = false;
    link_answers_ = 0;
    link_fast_answers_ = 0;
    link_fastest_ns_ = INT64_MAX;
    version_doubted_ = false;
    const qint64 stale_bytes =
        link_
            .APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("STALE BYTES")})
            .toLongLong();
    stale_frames_ = int((stale_bytes + Line_Timing::FRAME_BYTES - 1) / Line_Timing::FRAME_BYTES);
    // Whatever the board sends while it restarts is no answer to anything.
    worker_->Set_Line_Baud(baud);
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
    emit ready(worker_->Take_Discarded() + std::exchange(stale_frames_, 0));
    Start_Next();
}

void Board_Session::Stop_Worker() {
    if (!worker_thread_.isRunning()) {
        return;
    }
    worker_->Set_Pause(true);
    Wait_For_Worker(worker_thread_, *worker_);
}

// On whichever thread closes: the worker was told to pause.
void Board_Session::Wait_For_Worker(QThread &thread, gui_worker &worker) {
    thread.quit();
    if (!thread.wait(QDeadlineTimer(WORKER_STOP_MS))) {
        qWarning() << "Board session: the response worker did not stop within 2 s";
        return;
    }
    // Everything the worker did is ordered before what this thread does next.
    worker.Wait_Until_Stopped();
}

void Board_Session::Tell_Dropped() {
    dropped_ += link_.APP_Dropped_Count(true) + worker_->Take_Dropped();
    if (dropped_ > 0) {
        emit answers_dropped(std::exchange(dropped_, 0));
    }
}

bool Board_Session::Close() {
    // Whoever closes now waits: no closed() follows for a close before.
    closed_owed_ = false;
    if (closing_ && !Wait_For_Closer()) {
        // The port is still being closed on the closer thread.
        Close_Here();
        return false;
    }
    Stop_Worker();
    const bool was_open = Close_Here();
    return was_open && link_.APP_Close();
}

void Board_Session::Close_Async() {
    closed_owed_ = true;
    // The worker stops on the closer thread; from now on it hands nothing
    // more to this connection.
    worker_->Set_Pause(true);
    const bool was_open = Close_Here();
    if (Is_Closing()) {
        return; // the close or the abandoned open under way tells closed()
    }
    if (!was_open && !worker_thread_.isRunning()) {
        // Nothing to close: told all the same, never from within the call.
        QTimer::singleShot(0, this, [this] {
            if (!Is_Closing()) {
                Close_Ended(false);
            }
        });
        return;
    }
    Start_Closer(was_open);
}

void Board_Session::Start_Closer(bool close_port) {
    closing_ = std::make_shared<Close_Attempt>();
    const std::shared_ptr<Close_Attempt> attempt = closing_;
    QThread *const worker_thread = &worker_thread_;
    gui_worker *const worker = worker_.get();
    APP_Wrapper *const link = &link_;
    closer_ = QThread::create([worker_thread, worker, link, close_port, attempt] {
        if (worker_thread->isRunning()) {
            Wait_For_Worker(*worker_thread, *worker);
        }
        const bool port_closed = close_port && link->APP_Close();
        const std::lock_guard<std::mutex> hand_back(attempt->lock);
        attempt->port_closed = port_closed;
    });
    closer_->setObjectName(QStringLiteral("port-closer"));
    connect(closer_, &QThread::finished, closer_, &QObject::deleteLater);
    connect(closer_, &QThread::finished, this, [this, attempt] { Closer_Finished(attempt); });
    closer_->start();
}

void Board_Session::Closer_Finished(const std::shared_ptr<Close_Attempt> &attempt) {
    if (attempt != closing_) {
        return; // already waited for
    }
    bool port_closed = false;
    {
        const std::lock_guard<std::mutex> taken(attempt->lock);
        port_closed = attempt->port_closed;
    }
    closing_.reset();
    Close_Ended(port_closed);
}

// The port is closed and the worker stopped: an open that waited starts, and
// a Close_Async() is told.
void Board_Session::Close_Ended(bool port_closed) {
    if (std::optional<Open_Wish> next = std::exchange(next_open_, std::nullopt)) {
        Open_Async(next->port, next->baud);
    }
    if (std::exchange(closed_owed_, false)) {
        emit closed(port_closed);
    }
}

// For Close(), Open() and the destructor, which may wait: false when the
// close did not end in time.
bool Board_Session::Wait_For_Closer() {
    if (!closing_) {
        return true;
    }
    if (closer_ && !closer_->wait(QDeadlineTimer(CLOSER_STOP_MS))) {
        qWarning() << "Board session: the port's close did not end within" << CLOSER_STOP_MS / 1000
                   << "s";
        return false;
    }
    {
        // Orders the closer's work before what follows here.
        const std::lock_guard<std::mutex> taken(closing_->lock);
    }
    closing_.reset();
    closed_owed_ = false;
    next_open_.reset();
    return true;
}

// Everything of a close that happens on this thread; true when the session
// was open.
bool Board_Session::Close_Here() {
    if (attempt_) {
        attempt_->abandoned = true;
    }
    next_open_.reset();
    settle_timer_.stop();
    calm_timer_.stop();
    recovery_timer_.stop();
    // What was lost is told however the connection ends.
    if (open_) {
        Tell_Dropped();
    }
    // What the stopped run signalled or queued belongs to no connection now.
    ++connection_;
    worker_->Take_Answers();
    const bool was_open = open_;
    open_ = false;
    ready_ = false;
    recovering_ = false;
    Cancel();
    answer_limit_.stop();
    deadline_timer_.stop();
    if (active_) {
        Command ending = std::move(*active_);
        active_.reset();
        Tell_Stopped(ending);
    }
    std::deque<Unconfirmed> ending;
    ending.swap(unconfirmed_);
    for (Unconfirmed &held : ending) {
        if (held.done) {
            Write_Outcome outcome = held.outcome;
            outcome.result = Result::Stopped;
            held.done(outcome);
        }
    }
    return was_open;
}

void Board_Session::Drop_Waiting() {
    std::deque<Command> ending;
    ending.swap(queued_);
    for (Command &command : ending) {
        Tell_Stopped(command);
    }
    Maybe_Quiet();
}

void Board_Session::Cancel() {
    std::deque<Command> ending;
    ending.swap(queued_);
    if (active_) {
        // Told now, but left on the line until its answer or time-out.
        Command detached;
        detached.done = std::move(active_->done);
        detached.data = active_->data;
        detached.cmd = active_->cmd;
        active_->done = nullptr;
        active_->answered = nullptr;
        ending.push_front(std::move(detached));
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
        const Write_Done done = std::move(command.done);
        command.done = nullptr;
        done(Outcome_Of(command, Result::Stopped));
    }
}

void Board_Session::Read_Version() {
    Send_Version_Request(Board_Limits::MAJOR);
}

void Board_Session::Send_Version_Request(int step) {
    if (step < Board_Limits::MAJOR || step > Board_Limits::MINOR) {
        return;
    }
    Command command;
    command.cmd = Frame_Protocol_Parser::CMD_VERSION_MAJOR + 2 * (step - Board_Limits::MAJOR);
    if (step == Board_Limits::MAJOR) {
        version_doubted_ = false;
        Queue(std::move(command));
        return;
    }
    // The next step goes before anything that waits.
    queued_.push_front(std::move(command));
    Start_Next();
}

void Board_Session::Write_Code(int code, int quiet_ms, Write_Done done, Write_Step answered,
                               Write_Step sent) {
    Command command;
    command.cmd = Frame_Protocol_Parser::CMD_PPC_WRITE;
    command.data = std::clamp(code, 0, 255);
    command.quiet_ms = quiet_ms;
    command.done = std::move(done);
    command.answered = std::move(answered);
    command.sent = std::move(sent);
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

Board_Session::Answer_Window Board_Session::Window_For(int cmd, bool wire_rule, int baud,
                                                       const Board_Timing &timing) {
    Answer_Window window;
    if (cmd != Frame_Protocol_Parser::CMD_PPC_WRITE) {
        return window;
    }
    if (wire_rule) {
        window.first_after_ns = Line_Timing::Match_Limit_Ns(baud, 1);
        window.complete_after_ns = Line_Timing::Match_Limit_Ns(baud, 2);
    }
    window.complete_after_ns =
        std::max(window.complete_after_ns, timing.Earliest_Complete_Ns(Board_Timing::Kind::Ppc));
    return window;
}

bool Board_Session::Line_Held() const {
    return std::any_of(unconfirmed_.begin(), unconfirmed_.end(),
                       [](const Unconfirmed &held) { return held.holds_line; });
}

void Board_Session::Start_Next() {
    if (!ready_ || active_ || recovering_ || queued_.empty() || Line_Held()) {
        Maybe_Quiet();
        return;
    }
    active_ = std::move(queued_.front());
    queued_.pop_front();
    active_->number = ++writes_;
    written_.push_back(Written{active_->number, active_->cmd, active_->data});
    if (written_.size() > WRITTEN_KEPT) {
        written_.pop_front();
    }
    looks_ = 0;
    // The worker learns of the write, with its time, before the board can
    // answer it; the time is taken before the bytes go out. A version
    // answer names the request it answers, so it is taken whenever it
    // comes after it; a PPC answer no sooner than the wire can carry it and
    // this board can give it.
    // Until the first answers have shown how fast the link is, an answer is
    // taken whenever it comes after its write: the line was cleared, and
    // nothing else was written that it could answer.
    const Answer_Window window =
        Window_For(active_->cmd, wire_rule_ && link_measured_, baud_, timing_);
    active_->complete_after_ns = window.complete_after_ns;
    active_->written_ns = worker_->Note_Write(active_->number, active_->cmd, window.first_after_ns,
                                              window.complete_after_ns);
    answer_limit_.start(timeout_ms_);
    link_.APP_IF_Writeline(active_->cmd, active_->data);
    if (active_->sent) {
        const Write_Step sent = active_->sent;
        sent();
    }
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
    if (connection == connection_ && open_) {
        calm_timer_.start();
    }
}

const Board_Session::Written *Board_Session::Find_Written(std::uint64_t number) const {
    for (const Written &write : written_) {
        if (write.number == number) {
            return &write;
        }
    }
    return nullptr;
}

QString Board_Session::Write_Name(std::uint64_t number) const {
    const Written *write = Find_Written(number);
    if (!write) {
        return QString();
    }
    return write->cmd == Frame_Protocol_Parser::CMD_PPC_WRITE
               ? QStringLiteral("PPC code %1").arg(write->data)
               : QStringLiteral("the firmware version request");
}

// A frame of a later write shows that nothing more of the earlier ones can
// come: the line carries frames in order.
// vouching: the later frame was an answer in this board's timing.
void Board_Session::Confirm_Before(std::uint64_t number, bool vouching) {
    while (!unconfirmed_.empty() && unconfirmed_.front().number < number) {
        Unconfirmed held = std::move(unconfirmed_.front());
        unconfirmed_.pop_front();
        Confirm(std::move(held), vouching);
    }
}

void Board_Session::Confirm(Unconfirmed held, bool vouching) {
    // An answer that held the line was confirmed by a quiet time long enough
    // for its own answer to show itself: that vouches for it, whatever its
    // timing.
    held.outcome.vouched = vouching && (held.holds_line || held.outcome.in_timing.value_or(false));
    const bool held_line = held.holds_line;
    if (held.answered) {
        held.answered();
    }
    if (held.done) {
        held.done(held.outcome);
    }
    if (held_line) {
        Start_Next();
    }
}

void Board_Session::Handle(const Board_Answer &answer) {
    using Kind = Board_Answer::Kind;
    if (answer.kind == Kind::Port_Lost) {
        // Nothing more can come to cast doubt on what was answered.
        Confirm_Before(writes_ + 1, false);
        if (active_) {
            Finish_Active(Outcome_Of(*active_, Result::Port_Lost));
        }
        emit port_lost();
        return;
    }
    const bool record_for_active =
        answer.kind == Kind::Record && active_ && !active_->held && answer.write == active_->number;
    if (record_for_active) {
        // The next write goes out first; the earlier answers this one
        // confirms are told after it, off the path from answer to write.
        Answered(answer);
        Confirm_Before(answer.write, last_in_timing_);
        return;
    }
    Confirm_Before(answer.write, false);
    if (recovering_ && answer.write == timed_out_write_) {
        emit late_answer(
            QStringLiteral("The board answered %1 after the %2 s time-out. Not taken as a result.")
                .arg(Write_Name(answer.write))
                .arg(Seconds_Text(timeout_ms_)));
        return;
    }
    const bool for_active = active_ && !active_->held && answer.write == active_->number;
    if (!for_active || answer.kind == Kind::Unexpected) {
        Surplus(answer);
        return;
    }
    Answered(answer);
}

void Board_Session::Answered(const Board_Answer &answer) {
    using Kind = Board_Answer::Kind;
    const double round_trip_ms = (answer.received_ns - active_->written_ns) / 1e6;
    switch (answer.kind) {
    case Kind::Record: {
        answer_limit_.stop();
        Command command = std::move(*active_);
        active_.reset();
        const std::int64_t round_trip_ns = answer.received_ns - command.written_ns;
        Write_Outcome outcome = Outcome_Of(command, Result::Answered);
        outcome.record = answer.record;
        outcome.round_trip_ms = round_trip_ms;
        outcome.in_timing = timing_.In_Timing(Board_Timing::Kind::Ppc, round_trip_ns);
        last_in_timing_ = outcome.in_timing.value_or(false);
        const bool odd = outcome.in_timing.has_value() && !*outcome.in_timing;
        // Every answer teaches it, so that the measure follows a board that
        // changes its pace; a shift stops the run before it misleads.
        timing_.Add(Board_Timing::Kind::Ppc, round_trip_ns);
        // While the link is measured, answers are matched by order alone: a
        // second copy of an answer must then show itself before anything
        // else is written, as the wire's rule would have caught it.
        const bool probing = !link_measured_;
        Measure_Link(round_trip_ns, 2);
        if (command.doubted) {
            outcome.result = Result::Unexpected;
            if (command.done) {
                command.done(outcome);
            }
        } else {
            // Confirmed once quiet long enough for this board, no sooner
            // than the least quiet time after the write.
            std::int64_t confirm_ns = std::max(command.written_ns + MIN_QUIET_MS * MS_NS,
                                               answer.received_ns + Quiet_After_Answer_Ns());
            if (command.quiet_ms > 0) {
                confirm_ns = std::max(confirm_ns, answer.received_ns + command.quiet_ms * MS_NS);
            } else if (command.quiet_ms == LISTEN_TO_END) {
                confirm_ns = std::max(confirm_ns, answer.received_ns + timing_.Final_Listen_Ns());
            }
            Unconfirmed held{command.number, outcome, std::move(command.done),
                             confirm_ns,     false,   {}};
            if (odd || probing) {
                // Its own answer may still be on its way: nothing is written
                // until the board had time to send it.
                held.holds_line = true;
                if (odd) {
                    held.confirm_ns = std::max(confirm_ns, answer.received_ns +
                                                               timing_.Hold_After_Odd_Answer_Ns());
                }
                held.answered = std::exchange(command.answered, nullptr);
            }
            unconfirmed_.push_back(std::move(held));
            Arm_Deadlines();
        }
        if (command.answered) {
            command.answered();
        }
        Start_Next();
        break;
    }
    case Kind::Error: {
        answer_limit_.stop();
        Write_Outcome outcome = Outcome_Of(*active_, Result::Error_Answer);
        outcome.error = answer.value;
        outcome.round_trip_ms = round_trip_ms;
        // A board may still send the 17 of an error answer: nothing is
        // written until it came or the quiet time passed, so that it is let
        // in under this write, not under whatever is written next.
        active_->held = outcome;
        active_->held_until_ns =
            answer.received_ns +
            std::max(Quiet_After_Answer_Ns(), std::max(active_->quiet_ms, MIN_QUIET_MS) * MS_NS);
        Arm_Deadlines();
        break;
    }
    case Kind::Version_Part: {
        timing_.Add(Board_Timing::Kind::Version, answer.received_ns - active_->written_ns);
        // A version answer names its request: one that came sooner than the
        // wire could carry the two is proof enough of a faster link.
        Measure_Link(answer.received_ns - active_->written_ns, 1, true);
        const int step = (answer.cmd - Frame_Protocol_Parser::RSP_VERSION_MAJOR) / 2;
        version_parts_[std::clamp(step, 0, 2)] = answer.value;
        if (answer.cmd != Frame_Protocol_Parser::RSP_VERSION_MINOR) {
            // Asked for while this write is still on the line: it goes out
            // once this one has ended.
            const int next_step = answer.cmd == Frame_Protocol_Parser::RSP_VERSION_MAJOR
                                      ? Board_Limits::FEATURE
                                      : Board_Limits::MINOR;
            if (version_stepper_) {
                version_stepper_(next_step);
            } else {
                Send_Version_Request(next_step);
            }
            Finish_Active(Write_Outcome{});
            break;
        }
        Finish_Active(Write_Outcome{});
        if (version_doubted_) {
            emit version_failed(QStringLiteral(
                "The board sent more answers than the firmware version request asks for: the "
                "version it gave is not trusted."));
            break;
        }
        emit version(version_parts_[0], version_parts_[1], version_parts_[2]);
        break;
    }
    default:
        break;
    }
}

// The first answers of a connection show whether the link is the wire it is
// said to be (frames: the frames of the answer). Most of them sooner than the
// wire could carry them: a faster link. One early answer alone, a doubled
// pair on a wire, or one late answer, the first after the port opened, does
// not decide it.
void Board_Session::Measure_Link(std::int64_t round_trip_ns, int frames, bool names_request) {
    if (link_measured_) {
        return;
    }
    ++link_answers_;
    link_fastest_ns_ = std::min(link_fastest_ns_, round_trip_ns);
    if (round_trip_ns < Line_Timing::Match_Limit_Ns(baud_, frames)) {
        // A busy machine makes answers look slower, never faster: most fast
        // answers decide, or one that can be no other request's.
        link_fast_answers_ += names_request ? LINK_PROBE_ANSWERS : 1;
    }
    if (link_answers_ < LINK_PROBE_ANSWERS) {
        return;
    }
    link_measured_ = true;
    if (!wire_rule_ || 2 * link_fast_answers_ <= link_answers_) {
        return;
    }
    // No wire at this baud rate carries a request and its answer this fast:
    // the board sits behind a faster link, whatever its nominal speed.
    wire_rule_ = false;
    worker_->Set_Line_Baud(0);
    emit faster_than_wire(
        QStringLiteral("The board answers in %1 ms, sooner than a %2-baud line could: a USB "
                       "link; answers are matched by its measured timing.")
            .arg(QString::number(link_fastest_ns_ / 1e6, 'f', 1))
            .arg(baud_));
}

// An answer that no write waits for: the write it came after may have taken
// an answer that was not its own.
void Board_Session::Surplus(const Board_Answer &answer) {
    const Written *after_write = Find_Written(answer.write);
    if ((active_ && active_->cmd != Frame_Protocol_Parser::CMD_PPC_WRITE) ||
        (after_write && after_write->cmd != Frame_Protocol_Parser::CMD_PPC_WRITE)) {
        version_doubted_ = true;
    }
    const QString after = Write_Name(answer.write);
    const QString text =
        after.isEmpty()
            ? QStringLiteral("The board sent %1 that no write was waiting for.")
                  .arg(Answer_Name(answer.cmd))
            : QStringLiteral("The board sent %1 that no write was waiting for (after %2).")
                  .arg(Answer_Name(answer.cmd), after);
    for (auto it = unconfirmed_.begin(); it != unconfirmed_.end(); ++it) {
        if (it->number != answer.write) {
            continue;
        }
        Unconfirmed doubted = std::move(*it);
        unconfirmed_.erase(it);
        doubted.outcome.result = Result::Unexpected;
        emit unexpected_answer(text, bool(doubted.done));
        if (doubted.done) {
            doubted.done(doubted.outcome);
        }
        if (doubted.holds_line) {
            Start_Next();
        }
        Maybe_Quiet();
        return;
    }
    if (active_ && active_->number == answer.write && !active_->held && active_->done &&
        active_->cmd == Frame_Protocol_Parser::CMD_PPC_WRITE) {
        // Whatever answer it takes now cannot be trusted.
        active_->doubted = true;
        emit unexpected_answer(text, true);
        return;
    }
    emit unexpected_answer(text, false);
}

void Board_Session::Finish_Active(Write_Outcome outcome) {
    answer_limit_.stop();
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

// Confirms what has been quiet long enough, ends a held error answer, and
// arms the timer for the next deadline.
void Board_Session::Check_Deadlines() {
    if (!open_) {
        return;
    }
    // Answers already on their way up are looked at first.
    if (worker_->Input_Waiting()) {
        Take_Answers(connection_);
        if (open_ && worker_->Input_Waiting() && deadline_looks_ < MAX_DEADLINE_LOOKS) {
            ++deadline_looks_;
            deadline_timer_.start(1);
            return;
        }
    }
    deadline_looks_ = 0;
    if (!open_) {
        return;
    }
    const std::int64_t now = Link_Now_Ns();
    // A surplus to an earlier write can come until a later write could
    // itself be answered.
    const std::int64_t later_write_ns =
        active_ && !active_->held ? active_->written_ns + active_->complete_after_ns + MS_NS : 0;
    while (!unconfirmed_.empty() &&
           std::max(unconfirmed_.front().confirm_ns, later_write_ns) <= now) {
        Confirm_Before(unconfirmed_.front().number + 1, true);
    }
    if (active_ && active_->held && active_->held_until_ns <= now) {
        Finish_Active(*active_->held);
    }
    Arm_Deadlines();
    Maybe_Quiet();
}

void Board_Session::Arm_Deadlines() {
    std::optional<std::int64_t> next;
    if (!unconfirmed_.empty()) {
        next = unconfirmed_.front().confirm_ns;
    }
    if (active_ && active_->held) {
        next = next ? std::min(*next, active_->held_until_ns) : active_->held_until_ns;
    }
    if (!next) {
        deadline_timer_.stop();
        return;
    }
    deadline_timer_.start(Ms_Until(*next));
}

void Board_Session::Answer_Timed_Out() {
    if (!open_ || !active_ || active_->held) {
        return;
    }
    // A time-out looks first: answers that came are taken before it says
    // that none did.
    Take_Answers(connection_);
    if (!active_ || active_->held) {
        return;
    }
    const std::int64_t due_ns = active_->written_ns + std::int64_t(timeout_ms_) * 1'000'000;
    if (Link_Now_Ns() - due_ns > LATE_TIMER_NS && !active_->waited_again) {
        // The program was stopped or starved past the time-out (Ctrl-Z):
        // it could not listen meanwhile, so it listens the time-out again.
        active_->waited_again = true;
        answer_limit_.start(timeout_ms_);
        return;
    }
    if (worker_->Input_Waiting() && looks_ < MAX_LOOKS) {
        // Frames are still on their way up the link's threads.
        ++looks_;
        answer_limit_.start(1);
        return;
    }
    Give_Up_Active();
}

void Board_Session::Give_Up_Active() {
    const bool ppc_write = active_->cmd == Frame_Protocol_Parser::CMD_PPC_WRITE;
    // The line is in doubt: what comes for this write now is late, and
    // nothing is written until one more answer time-out has passed.
    recovering_ = true;
    timed_out_write_ = active_->number;
    recovery_timer_.start(Recovery_Ms());
    if (!ppc_write) {
        // A version step: the handshake gives up, with whatever waits behind it.
        active_.reset();
        queued_.erase(std::remove_if(queued_.begin(), queued_.end(),
                                     [](const Command &c) {
                                         return c.cmd != Frame_Protocol_Parser::CMD_PPC_WRITE;
                                     }),
                      queued_.end());
        emit version_failed(No_Version_Text(timeout_ms_));
        return;
    }
    Write_Outcome outcome = Outcome_Of(*active_, Result::No_Answer);
    outcome.round_trip_ms = (Link_Now_Ns() - active_->written_ns) / 1e6;
    Finish_Active(outcome);
}

void Board_Session::Recovered() {
    recovering_ = false;
    Start_Next();
}

void Board_Session::Maybe_Quiet() {
    if (open_ && !Line_Busy() && queued_.empty()) {
        emit line_quiet();
    }
}
