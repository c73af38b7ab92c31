/*
 * Runs the board-reading loop and keeps the state it shares with the writing and GUI threads.
 * doWork holds run_mutex for as long as it runs and loops until pause is set. While the port is
 * closed it posts a single Port_Lost and sleeps on pause_cv; while the port is open it blocks for
 * parsed frames and passes each one to Handle_Frame. Handle_Frame asks the matcher whether to
 * discard the frame, records it against the noted writes, and posts any finished answer to a
 * bounded list that the GUI thread empties with Take_Answers. The matcher's write side is guarded
 * by writes_mutex_, the answer list by answers_mutex_, and pause by pause_mutex with pause_cv.
 */
#include "APP/GUI_Worker.h"

#include <optional>
#include <utility>

gui_worker::gui_worker(APP_Wrapper &uart_obj)
    : QObject(nullptr)
    , uart_obj_(uart_obj) {}

// pause is stored under pause_mutex, so doWork cannot test the predicate and then miss this notify
// before it sleeps. The notify comes after the lock is released.
void gui_worker::Set_Pause(bool value) {
    {
        std::lock_guard<std::mutex> lock(pause_mutex);
        pause.store(value);
    }
    pause_cv.notify_all();
    if (value) {
        // Wakes a loop blocked in APP_Parsed_Data_Wait so that it sees the new pause and leaves.
        uart_obj_.APP_Parsed_Data_Wake();
    }
}

// Asks the wrapper with a GET/OPEN frame; the port counts as open only when the reply converts to
// true.
bool gui_worker::Port_Open() {
    return uart_obj_
        .APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN")})
        .toBool();
}

void gui_worker::Wait_Until_Stopped() {
    // The body is empty on purpose: taking run_mutex blocks until doWork has returned and released
    // it, and the lock is dropped at once.
    const std::lock_guard<std::mutex> lock(run_mutex);
}

void gui_worker::Discard_All() {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    matcher_.Discard_All();
}

void gui_worker::Clear_Line() {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    // Stamps the clear with the current link time, so every frame received before this moment is
    // discarded.
    matcher_.Clear_Line(Link_Now_Ns());
}

std::int64_t gui_worker::Note_Write(std::uint64_t number, int cmd, std::int64_t first_after_ns,
                                    std::int64_t complete_after_ns) {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    // The time is read while the lock is held, so two writes noted from different threads reach
    // the matcher in the order of their stamps.
    const std::int64_t now_ns = Link_Now_Ns();
    matcher_.Note_Write(number, cmd, now_ns, first_after_ns, complete_after_ns);
    return now_ns;
}

void gui_worker::Set_Line_Baud(int baud) {
    const std::lock_guard<std::mutex> lock(writes_mutex_);
    matcher_.Set_Baud(baud);
}

bool gui_worker::Input_Waiting() {
    {
        const std::lock_guard<std::mutex> lock(answers_mutex_);
        // The answers lock is released before the calls into the wrapper, so this never holds two
        // locks at once.
        if (!answers_.empty()) {
            return true;
        }
    }
    return uart_obj_.APP_Parsed_Data_Available() || uart_obj_.APP_IF_Is_Data_Available();
}

std::vector<Board_Answer> gui_worker::Take_Answers() {
    std::vector<Board_Answer> taken;
    const std::lock_guard<std::mutex> lock(answers_mutex_);
    // Swapping empties answers_ without copying, and leaves it empty, so the next Post is again
    // the first of a batch and emits.
    taken.swap(answers_);
    return taken;
}

void gui_worker::Post(Board_Answer answer) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(answers_mutex_);
        // Port_Lost is exempt from the cap. With 4096 answers waiting, an ordinary answer only
        // raises dropped_ to 1, but a Port_Lost becomes the 4097th entry.
        if (answers_.size() >= ANSWER_CAPACITY && answer.kind != Board_Answer::Kind::Port_Lost) {
            ++dropped_;
            return;
        }
        first = answers_.empty();
        answers_.push_back(std::move(answer));
    }
    // One signal per batch: the GUI thread takes everything that waits.
    if (first) {
        // Emitting after the lock is released keeps a slot that calls Take_Answers on this thread
        // from blocking on answers_mutex_.
        emit answers_signal(connection.load());
    }
}

void gui_worker::doWork() {
    // Held for the whole loop; Wait_Until_Stopped depends on this.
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
            // The predicate covers spurious wakeups and a stop that was set before the wait began.
            // Once it wakes, continue leaves the loop because pause is then true.
            pause_cv.wait(lock, [this] { return pause.load(); });
            continue;
        }
        // No time limit: a frame, the stop or a failure of the link wakes it.
        if (!uart_obj_.APP_Parsed_Data_Wait()) {
            // A false return means the wait ended without a frame, for example on a stop, so pause
            // and the port are checked again.
            continue;
        }
        const std::optional<Parsed_Frame> frame = uart_obj_.APP_Parsed_Data_Get_Read();
        if (frame) {
            Handle_Frame(*frame);
        }
    }
}

// The discard test and Follow_Writes take writes_mutex_ separately. Answer runs without the lock
// because answers are built only on this worker thread.
void gui_worker::Handle_Frame(const Parsed_Frame &frame) {
    {
        const std::lock_guard<std::mutex> lock(writes_mutex_);
        if (matcher_.Discards(frame.received_ns)) {
            // Counted for Take_Discarded; a discarded frame never reaches Follow_Writes.
            ++discarded_;
            return;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(writes_mutex_);
        matcher_.Follow_Writes(frame);
    }
    if (std::optional<Board_Answer> answer = matcher_.Answer(frame)) {
        Post(std::move(*answer));
    }
}
