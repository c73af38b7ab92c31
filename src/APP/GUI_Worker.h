#pragma once

#include "APP/APP_Wrapper.h"

#include <QObject>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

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

// Turns the board's frames into answers. Runs doWork on a thread of its own;
// the thread that writes commands tells it about every write first, so each
// frame is matched to the last write made before the frame arrived, and an
// answer is assembled only from frames of one write.
class gui_worker : public QObject {
    Q_OBJECT
public:
    explicit gui_worker(APP_Wrapper &uart_obj);

    // Written by the GUI thread before every start and to stop the loop.
    std::atomic<bool> pause{true};

    // The connection that this run's results belong to; every signal carries
    // it. Written by the GUI thread before every start.
    std::atomic<int> connection{0};

    // At most this many answers wait for the GUI thread; more are counted
    // in Dropped() and lost.
    static constexpr std::size_t ANSWER_CAPACITY = 4096;

    // Sets pause; true also wakes the loop wherever it waits.
    void Set_Pause(bool value);

    // Returns once doWork is not running. After QThread::wait() this returns
    // at once; taking the lock that doWork held orders everything the loop
    // did before what the caller does next, in a way that tools see too
    // (QThread's own wait goes through Qt's futex-based primitives).
    void Wait_Until_Stopped();

    // Before a start: every frame is discarded until Clear_Line.
    void Discard_All();
    // Frames that arrived before now are discarded (and counted); what comes
    // later is matched to writes again, starting with none.
    void Clear_Line();
    // Called just before a command is written; number > 0, rising.
    void Note_Write(std::uint64_t number, int cmd);

    // Every answer made so far, oldest first.
    std::vector<Board_Answer> Take_Answers();
    // Frames discarded by Discard_All / Clear_Line since the last call.
    int Take_Discarded() { return discarded_.exchange(0); }
    // Answers lost to a full answer list since the last call.
    int Take_Dropped() { return dropped_.exchange(0); }

public slots:
    void doWork();

signals:
    // Answers wait in Take_Answers; sent when the first of a batch arrives.
    void answers_signal(int connection);

private:
    struct Write_Mark {
        std::uint64_t number = 0;
        int cmd = 0;
        std::int64_t at_ns = 0;
    };
    void Handle_Frame(const Parsed_Frame &frame);
    void Follow_Writes(std::int64_t received_ns);
    void Post(Board_Answer answer);
    bool Port_Open();

    APP_Wrapper &uart_obj_;

    std::mutex writes_mutex_; // guards the three below
    std::deque<Write_Mark> writes_;
    std::int64_t discard_before_ns_ = 0;
    bool discard_all_ = false;

    // Worker thread only: the write that frames now belong to.
    Write_Mark current_;
    bool answered_ = false;
    bool error_seen_ = false;
    // ACK and parity from 16; manual data, address and auto CRC from 17.
    std::optional<std::array<int, 2>> status_;
    std::optional<std::array<int, 3>> data_;

    std::mutex answers_mutex_;
    std::vector<Board_Answer> answers_;
    std::atomic<int> discarded_{0};
    std::atomic<int> dropped_{0};

    std::mutex run_mutex; // held by doWork while it runs
    std::mutex pause_mutex;
    std::condition_variable pause_cv;
};
