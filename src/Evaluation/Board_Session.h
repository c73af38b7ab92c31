#pragma once

// One connection to the controller board, free of widgets, for the window and
// the command line alike: opens the port (explaining a failure), gives the
// board its settle time without blocking, clears the line, runs the version
// handshake and writes PPC codes one at a time, each with its own answer.
//
// The line carries no sequence numbers, so answers are matched to writes by
// what the line can carry (Line_Timing) and what this board is measured to
// do (Board_Timing):
// - a frame that came sooner than the line could carry the write and its
//   answer was on its way before the write, and is not its answer; nor is a
//   complete answer that came in under a fifth of this board's shortest round trip;
// - the first three answers of a connection are matched by order alone, and
//   each PPC answer among them holds the line until it is confirmed by its
//   quiet time; when most of them, or one version answer (which names its
//   request), came sooner than the wire could carry them, the board sits
//   behind a faster link (native USB): the wire's rule is off for that
//   connection, and its measured timing alone decides;
// - an answer that came outside this board's timing holds the line for a
//   while before anything else is written, so that the write's own answer,
//   if it is still on its way, shows up as a surplus;
// - nothing is written while a write is in flight: a new write waits until
//   the one before has its answer or its time-out;
// - after a time-out the line is in doubt for one more answer time-out: what
//   comes then is a late answer, never a result, and nothing is written;
// - an answered write is confirmed once a later write's answer has come, or
//   once its quiet time has passed with nothing surplus. An answer that no
//   write waits for casts doubt on the write before it: that write ends as
//   Unexpected (untrusted) instead of Answered.

#include "APP/APP_Wrapper.h"
#include "APP/GUI_Worker.h"
#include "Common/Link_Types.h"
#include "Evaluation/Board_Timing.h"
#include "Evaluation/Connect_Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Board_Session : public QObject {
    Q_OBJECT
public:
    enum class Result { Answered, Error_Answer, No_Answer, Unexpected, Port_Lost, Stopped };

    // What became of one PPC write.
    struct Write_Outcome {
        Result result = Result::Stopped;
        int code = 0;
        // With Answered; with Unexpected, the answer that can no longer be
        // trusted, if one came.
        std::optional<Response_Record> record;
        int error = 0;            // the error byte of an error answer
        double round_trip_ms = 0; // from the write to its answer's arrival
        // Whether the answer came within this board's measured timing;
        // empty while that timing is not known yet, or with no answer.
        std::optional<bool> in_timing;
        // Confirmed by a quiet time or by a later answer in timing, its own
        // answer in timing: an answer the program can vouch for.
        bool vouched = false;
        // Whether an answer of the board's came for it (any result).
        bool Has_Answer() const {
            return result == Result::Answered || result == Result::Error_Answer ||
                   (result == Result::Unexpected && record.has_value());
        }
    };
    using Write_Done = std::function<void(const Write_Outcome &)>;
    using Write_Step = std::function<void()>;

    explicit Board_Session(APP_Wrapper &link, QObject *parent = nullptr);
    ~Board_Session() override;

    // The settle time of sessions created from now on (tests shorten it).
    static void Set_Default_Settle_Ms(int ms);
    void Set_Settle_Ms(int ms) { settle_ms_ = ms; }
    void Set_Answer_Timeout_Ms(int ms) { timeout_ms_ = ms; }
    int Answer_Timeout_Ms() const { return timeout_ms_; }
    // The least time from a write to its confirmation, when no later write
    // confirms it sooner (5 ms, for the threads that hand an answer on).
    int Quiet_Ms() const;
    // The quiet_ms of Write_Code for the last write of a run: it listens
    // after its answer as long as the board could take to answer once more.
    static constexpr int LISTEN_TO_END = -1;
    // How long the end of a run listens after its last answer.
    int Final_Listen_Ms() const;
    // What this connection has measured of the board.
    const Board_Timing &Timing() const { return timing_; }
    // Whether answers are held to the nominal wire's carrying time; false
    // on a link measured to be faster (native USB).
    bool Wire_Rule() const { return wire_rule_; }
    // The median PPC round trip measured on this connection, 0 before any.
    double Median_Round_Trip_Ms() const;
    // How long the line stays in doubt after a time-out: one more answer
    // time-out, and never less than the default one (1 s).
    int Recovery_Ms() const;

    // Opens the port and starts the worker; after the settle time the line
    // is cleared and ready() follows. A close under way is waited for first
    // (bounded), as Close() does. A port whose lock file names another
    // running program is not opened. On failure returns false and
    // Open_Failure() says why, for the window or the command line.
    bool Open(const QString &port, int baud = DEFAULT_BAUD);
    // The same without waiting: the link opens the port on a thread of its
    // own (a port can take seconds to open), and open_finished() follows on
    // this thread, once per call, never from within it. Close() while the
    // port is being opened abandons the open: the port is closed again once
    // it opened, and no open_finished() follows. An open asked for while an
    // abandoned one still runs, or while the port is being closed, starts
    // when that has ended.
    void Open_Async(const QString &port, int baud = DEFAULT_BAUD);
    // Between Open_Async() and its open_finished(), also while the open waits
    // for a close to end.
    bool Is_Opening() const { return (attempt_ && !attempt_->abandoned) || next_open_.has_value(); }
    // The port being opened; empty when none.
    QString Opening_Port() const;
    QString Open_Failure(Connect_Error::Reader reader = Connect_Error::Reader::Window) const;
    // Stops the worker (bounded wait) and closes the port; commands waiting
    // end with Result::Stopped. true when an open port was closed; an open
    // under way is abandoned (false). A close under way (Close_Async) is
    // waited for first (bounded), and its closed() does not follow.
    bool Close();
    // The same without waiting: the session is closed at once (commands
    // waiting end with Result::Stopped, nothing more is taken from the
    // worker), while the worker's stop and the port's close run on a thread
    // of their own. closed() follows on this thread, never from within the
    // call; a Close_Async() while a close runs, or while an abandoned open
    // still runs, is told by that one's closed().
    void Close_Async();
    // Between Close_Async() (or an abandoned open) and the port being closed.
    bool Is_Closing() const { return closing_ || (attempt_ && attempt_->abandoned); }
    bool Is_Open() const { return open_; }
    bool Is_Ready() const { return ready_; }
    // Whether a command is being written or waits.
    bool Busy() const { return active_.has_value() || !queued_.empty(); }
    // Whether anything is in flight, unconfirmed or in doubt on the line:
    // closing now could leave an answer for whoever opens the port next.
    bool Line_Busy() const;
    QString Port() const { return port_; }
    int Baud() const { return baud_; }
    int Connection() const { return connection_; }
    gui_worker &Worker() { return *worker_; }

    // Asks for the firmware version in three steps, each within the answer
    // time-out: version() or version_failed() follows.
    void Read_Version();
    // Writes one request of the version handshake: step MAJOR, FEATURE or
    // MINOR (Board_Limits) writes command 80, 82 or 84; any other writes
    // nothing. MAJOR starts a new handshake, a later step goes before
    // anything that waits. As each part of the version comes, the next step
    // is asked of the stepper when one is set (the window writes it), else
    // written at once.
    void Send_Version_Request(int step);
    void Set_Version_Stepper(std::function<void(int step)> stepper) {
        version_stepper_ = std::move(stepper);
    }
    // Writes one PPC code; done gets exactly one outcome, once the answer is
    // confirmed: after a quiet time fit for this board (at least quiet_ms
    // after the answer when quiet_ms > 0; LISTEN_TO_END for a run's last
    // write), unless a later write's answer confirms it first. answered, if given, follows as soon
    // as the answer came, before it is confirmed: the line is free for the next write. sent follows
    // when the code goes out. A write asked for while another one waits to be sent replaces that
    // one (which ends Stopped): only the latest wish is written.
    void Write_Code(int code, int quiet_ms, Write_Done done, Write_Step answered = {},
                    Write_Step sent = {});
    // Ends every waiting command with Stopped. A write in flight is told
    // Stopped too, but stays on the line until its answer or time-out, so
    // that nothing is written over it.
    void Cancel();
    // Ends every command that waits to be written with Stopped; the write
    // in flight goes on.
    void Drop_Waiting();

    static constexpr int DEFAULT_BAUD = 115200;
    // When the answer to a write can come at the soonest, counted from the
    // write: its first frame, and the whole answer. A version answer names
    // the request it answers and is taken whenever it comes after it; a PPC
    // answer no sooner than the wire can carry it (while its rule holds) and
    // never in under a fifth of this board's shortest round trip.
    struct Answer_Window {
        std::int64_t first_after_ns = 0;
        std::int64_t complete_after_ns = 0;
    };
    static Answer_Window Window_For(int cmd, bool wire_rule, int baud, const Board_Timing &timing);
    static QString No_Version_Text(int timeout_ms);
    // The failure sentences, alike for the window and the command line.
    // "the board answered with error 0x03", "no answer within 1 s", ...
    static QString Cause_Text(const Write_Outcome &outcome, int timeout_ms);
    // "PPC code 17: the board answered with error 0x03"
    static QString Error_Answer_Text(int code, int error);
    // "No answer to PPC code 17 within 1 s"
    static QString No_Answer_Text(int code, int timeout_ms);
    static QString Seconds_Text(int ms);

signals:
    // The end of Open_Async(): opened, with ready() after the settle time, or
    // not, with Open_Failure() saying why.
    void open_finished(bool opened);
    // The settle time is over and the line was cleared of discarded frames
    // (with what lay in the port before it opened).
    void ready(int discarded_frames);
    void version(int major, int feature, int minor);
    void version_failed(const QString &reason);
    // The board answers sooner than the nominal wire could carry: its link is
    // faster (native USB), and answers are matched by its measured timing.
    void faster_than_wire(const QString &text);
    // An answer that no write was waiting for; text describes it. When
    // told_to_write, a write's outcome (Unexpected) says it as well.
    void unexpected_answer(const QString &text, bool told_to_write);
    // An answer after its write's time-out: reported, never taken.
    void late_answer(const QString &text);
    // Frames and answers lost to full queues, counted where they were lost;
    // said once the traffic has calmed (no answer for a second), and before
    // the session closes.
    void answers_dropped(qint64 count);
    // The port failed (unplugged, board gone); the owner closes the session.
    void port_lost();
    // The end of Close_Async(): the worker has stopped and the port is
    // closed; port_was_closed when an open port was closed by it.
    void closed(bool port_was_closed);
    // Nothing in flight, unconfirmed or in doubt any more (Line_Busy false).
    void line_quiet();

private:
    struct Command {
        int cmd = 0;
        int data = 0;
        int quiet_ms = 0;
        Write_Done done;
        Write_Step answered;
        Write_Step sent;
        std::uint64_t number = 0;
        std::int64_t written_ns = 0;
        // An error answer, held while its 17 may still come.
        std::optional<Write_Outcome> held;
        std::int64_t held_until_ns = 0;
        // A surplus answer came while it waited: its answer is in doubt.
        bool doubted = false;
        // Its time-out found the program stopped, and it listened again.
        bool waited_again = false;
        // The earliest that its answer can be complete, after written_ns.
        std::int64_t complete_after_ns = 0;
    };
    // An answered write waiting to be confirmed.
    struct Unconfirmed {
        std::uint64_t number = 0;
        Write_Outcome outcome;
        Write_Done done;
        std::int64_t confirm_ns = 0;
        // Its answer came outside the board's timing: nothing is written
        // until it is confirmed, and answered then follows.
        bool holds_line = false;
        Write_Step answered;
    };
    // What the link said to an open.
    struct Link_Open {
        bool opened = false;
        Port_Open_Error error;
    };
    struct Open_Wish {
        QString port;
        int baud = DEFAULT_BAUD;
    };
    // An open on the opener thread. What it was asked is fixed before the
    // thread starts; its result is handed back under the lock.
    struct Open_Attempt {
        explicit Open_Attempt(Open_Wish asked)
            : wish(std::move(asked)) {}
        const Open_Wish wish;
        bool abandoned = false; // only on this object's thread
        std::mutex lock;
        Link_Open result;
    };
    // The worker's stop and the port's close on the closer thread; the
    // result is handed back under the lock.
    struct Close_Attempt {
        std::mutex lock;
        bool port_closed = false;
    };
    bool Open_Allowed(const QString &port);
    void Set_Line(const QString &port, int baud);
    static Link_Open Open_Link(APP_Wrapper &link);
    bool Take_Open(const QString &port, int baud, const Link_Open &link_open);
    void Opener_Finished();
    void Wait_For_Opener();
    static Write_Outcome Outcome_Of(const Command &command, Result result);
    void Tell_Stopped(Command &command);
    void Settled();
    void Queue(Command command);
    void Start_Next();
    void Take_Answers(int connection);
    void Handle(const Board_Answer &answer);
    void Answered(const Board_Answer &answer);
    void Confirm_Before(std::uint64_t number, bool vouching);
    std::int64_t Quiet_After_Answer_Ns() const;
    void Surplus(const Board_Answer &answer);
    void Finish_Active(Write_Outcome outcome);
    void Answer_Timed_Out();
    void Give_Up_Active();
    void Check_Deadlines();
    void Arm_Deadlines();
    void Recovered();
    void Tell_Dropped();
    void Maybe_Quiet();
    void Stop_Worker();
    static void Wait_For_Worker(QThread &thread, gui_worker &worker);
    bool Close_Here();
    void Start_Closer(bool close_port);
    void Closer_Finished(const std::shared_ptr<Close_Attempt> &attempt);
    bool Wait_For_Closer();
    void Close_Ended(bool port_closed);
    void Measure_Link(std::int64_t round_trip_ns, int frames, bool names_request = false);
    void Confirm(Unconfirmed held, bool by_quiet);
    bool Line_Held() const;
    QString Write_Name(std::uint64_t number) const;

    APP_Wrapper &link_;
    std::unique_ptr<gui_worker> worker_;
    QThread worker_thread_;
    // The thread of an open under way, and the open itself; one at a time.
    QPointer<QThread> opener_;
    std::shared_ptr<Open_Attempt> attempt_;
    // Asked while an abandoned open or a close still ran.
    std::optional<Open_Wish> next_open_;
    // The thread of a close under way, and the close itself; one at a time,
    // never while an open runs.
    QPointer<QThread> closer_;
    std::shared_ptr<Close_Attempt> closing_;
    // A Close_Async() waits for its closed().
    bool closed_owed_ = false;
    QTimer settle_timer_;
    QTimer answer_limit_;
    QTimer deadline_timer_;
    QTimer recovery_timer_;
    QTimer calm_timer_;
    qint64 dropped_ = 0;
    QString port_;
    QString failed_port_;
    Port_Open_Error open_error_;
    int baud_ = DEFAULT_BAUD;
    int settle_ms_;
    int timeout_ms_;
    int connection_ = 0;
    int stale_frames_ = 0;
    bool open_ = false;
    bool ready_ = false;
    std::uint64_t writes_ = 0;
    std::optional<Command> active_;
    std::deque<Unconfirmed> unconfirmed_;
    std::deque<Command> queued_;
    // Looks taken after the time-out fired while input was still on its way.
    int looks_ = 0;
    int deadline_looks_ = 0;
    // The write whose time-out left the line in doubt.
    bool recovering_ = false;
    std::uint64_t timed_out_write_ = 0;
    int version_parts_[3] = {0, 0, 0};
    std::function<void(int step)> version_stepper_;
    // A surplus came during the handshake: the version is not trusted.
    bool version_doubted_ = false;
    Board_Timing timing_;
    bool wire_rule_ = true;
    // The first answers of the connection have shown whether the link is
    // its wire or faster (Measure_Link).
    bool link_measured_ = false;
    int link_answers_ = 0;
    int link_fast_answers_ = 0;
    std::int64_t link_fastest_ns_ = INT64_MAX;
    // Whether the last PPC answer came within the board's timing.
    bool last_in_timing_ = false;
    // The latest writes: number, command and data, for naming them.
    struct Written {
        std::uint64_t number = 0;
        int cmd = 0;
        int data = 0;
    };
    std::deque<Written> written_;
    const Written *Find_Written(std::uint64_t number) const;

    static std::atomic<int> default_settle_ms_;
};
