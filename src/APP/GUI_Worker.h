#pragma once

#include "APP/APP_Wrapper.h"
#include "APP/Answer_Matcher.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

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
    // in Dropped() and lost. A lost port is never dropped.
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
    // Called just before a command is written; number > 0, rising. Gives
    // the write's time stamp (Link_Now_Ns). Frames sooner than
    // first_after_ns after it, and complete answers sooner than
    // complete_after_ns, belong to earlier writes (Answer_Matcher).
    std::int64_t Note_Write(std::uint64_t number, int cmd, std::int64_t first_after_ns,
                            std::int64_t complete_after_ns);
    // The line's speed, which bounds how soon an answer frame follows the one
    // before (Line_Timing); 0 for a link faster than its nominal wire.
    void Set_Line_Baud(int baud);
    // Whether frames or answers are on their way up the link right now.
    bool Input_Waiting();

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
    void Handle_Frame(const Parsed_Frame &frame);
    void Post(Board_Answer answer);
    bool Port_Open();

    APP_Wrapper &uart_obj_;

    // Its write side is guarded by writes_mutex_; its answers are made on
    // the worker thread only.
    Answer_Matcher matcher_;
    std::mutex writes_mutex_;

    std::mutex answers_mutex_;
    std::vector<Board_Answer> answers_;
    std::atomic<int> discarded_{0};
    std::atomic<int> dropped_{0};

    std::mutex run_mutex; // held by doWork while it runs
    std::mutex pause_mutex;
    std::condition_variable pause_cv;
};
