#pragma once

// One connection to the controller board, free of widgets, for the window and
// the command line alike: opens the port (explaining a failure), gives the
// board its settle time without blocking, clears the line, runs the version
// handshake and writes PPC codes one at a time, each with its own answer.
//
// Every answer is matched to the write it belongs to. An answer that no
// write is waiting for (late, duplicate, unsolicited) is never taken as a
// result: it is reported through unexpected_answer, and a write in progress
// ends with Result::Unexpected.

#include "APP/APP_Wrapper.h"
#include "APP/GUI_Worker.h"
#include "Common/Link_Types.h"
#include "Evaluation/Connect_Error.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Board_Session : public QObject {
    Q_OBJECT
public:
    enum class Result { Answered, Error_Answer, No_Answer, Unexpected, Port_Lost, Stopped };

    // What became of one PPC write.
    struct Write_Outcome {
        Result result = Result::Stopped;
        int code = 0;
        std::optional<Response_Record> record; // with Answered only
        int error = 0;                         // the error byte of an error answer
        double round_trip_ms = 0;              // from the write to its answer
    };
    using Write_Done = std::function<void(const Write_Outcome &)>;

    explicit Board_Session(APP_Wrapper &link, QObject *parent = nullptr);
    ~Board_Session() override;

    // The settle time of sessions created from now on (tests shorten it).
    static void Set_Default_Settle_Ms(int ms);
    void Set_Settle_Ms(int ms) { settle_ms_ = ms; }
    void Set_Answer_Timeout_Ms(int ms) { timeout_ms_ = ms; }
    int Answer_Timeout_Ms() const { return timeout_ms_; }
    // How long a finished command still listens for surplus answers: a few
    // frame times at the line's baud rate.
    int Quiet_Ms() const;

    // Opens the port and starts the worker; after the settle time the line
    // is cleared and ready() follows. A port whose lock file names another
    // running program is not opened. On failure returns false and
    // Open_Failure() says why, for the window or the command line.
    bool Open(const QString &port, int baud = DEFAULT_BAUD);
    QString Open_Failure(Connect_Error::Reader reader = Connect_Error::Reader::Window) const;
    // Stops the worker (bounded wait) and closes the port; commands waiting
    // end with Result::Stopped. true when an open port was closed.
    bool Close();
    bool Is_Open() const { return open_; }
    bool Is_Ready() const { return ready_; }
    // Whether a command is being written or waits.
    bool Busy() const { return active_.has_value() || !queued_.empty(); }
    QString Port() const { return port_; }
    int Connection() const { return connection_; }
    gui_worker &Worker() { return *worker_; }

    // Asks for the firmware version in three steps, each within the answer
    // time-out: version() or version_failed() follows.
    void Read_Version();
    // Writes one PPC code; done gets exactly one outcome. After the answer
    // the session listens quiet_ms longer for surplus answers. A write asked
    // for while another one waits to be sent replaces that one (which ends
    // Stopped): only the latest wish is written.
    void Write_Code(int code, int quiet_ms, Write_Done done);
    // Ends the command in progress and every waiting one with Stopped.
    void Cancel();

    static constexpr int DEFAULT_BAUD = 115200;
    static QString No_Version_Text(int timeout_ms);

signals:
    // The settle time is over and the line was cleared of discarded frames.
    void ready(int discarded_frames);
    void version(int major, int feature, int minor);
    void version_failed(const QString &reason);
    // An answer that no write was waiting for; text describes it.
    void unexpected_answer(const QString &text);
    // Frames and answers lost to full queues, counted where they were lost;
    // said once the traffic has calmed (no answer for a second).
    void answers_dropped(qint64 count);
    // The port failed (unplugged, board gone); the owner closes the session.
    void port_lost();

private:
    struct Command {
        int cmd = 0;
        int data = 0;
        int quiet_ms = 0;
        Write_Done done;
        std::uint64_t number = 0;
        std::int64_t written_ns = 0;
        std::optional<Write_Outcome> held; // answered, listening for surplus
    };
    static Write_Outcome Outcome_Of(const Command &command, Result result);
    void Tell_Stopped(Command &command);
    void Hold(const Write_Outcome &outcome, int quiet_ms);
    void Settled();
    void Queue(Command command);
    void Start_Next();
    void Take_Answers(int connection);
    void Handle(const Board_Answer &answer);
    void Finish_Active(Write_Outcome outcome);
    void Unexpected(const Board_Answer &answer);
    void Answer_Timed_Out();
    void Stop_Worker();
    void Version_Step(int cmd);

    APP_Wrapper &link_;
    std::unique_ptr<gui_worker> worker_;
    QThread worker_thread_;
    QTimer settle_timer_;
    QTimer answer_limit_;
    QTimer quiet_timer_;
    QTimer calm_timer_;
    qint64 dropped_ = 0;
    QString port_;
    QString failed_port_;
    Port_Open_Error open_error_;
    int baud_ = DEFAULT_BAUD;
    int settle_ms_;
    int timeout_ms_;
    int connection_ = 0;
    bool open_ = false;
    bool ready_ = false;
    std::uint64_t writes_ = 0;
    std::optional<Command> active_;
    std::deque<Command> queued_;
    int version_parts_[3] = {0, 0, 0};
    // Last PPC code written, for describing an answer that came after it.
    std::optional<int> last_code_;

    static std::atomic<int> default_settle_ms_;
};
