#pragma once

// A connected board for one command of kolvane-ppc: the board session on a
// port of its own, and an event loop that runs until the command has what it
// needs, gives up, loses the port, sees an answer that nothing waited for, or
// is interrupted (SIGINT, SIGTERM, SIGHUP).

#include "APP/APP_Wrapper.h"
#include "Evaluation/Board_Session.h"
#include "Evaluation/Interrupt_Watch.h"

#include <QEventLoop>
#include <QTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Cli_Board : public QObject {
    Q_OBJECT
public:
    Cli_Board(int settle_ms, int timeout_ms);
    ~Cli_Board() override;

    // Opens the port; on failure prints why and returns false.
    bool Open(const QString &port, int baud);
    Board_Session &session() { return *session_; }

    // Ends Run with the exit status; a non-empty line goes to standard
    // error. Only the first call counts. Nothing new is written from then
    // on (stop_writing), and Run returns once the line is quiet: the write
    // in flight has its answer or time-out, and a time-out's doubt has
    // passed, so that no answer is left for whoever opens the port next.
    void Finish(int exit_code, const QString &error_line = QString());
    bool Finished() const { return exit_code_.has_value(); }
    // Calls start once the line is settled and clear, then runs until Finish.
    int Run(const std::function<void()> &start);
    // What an interruption says; "interrupted" when not set.
    std::function<QString()> interrupted_line;
    // What a lost port or an answer that nothing waited for does; when not
    // set, Finish with its status and line.
    std::function<void(int exit_code, const QString &error_line)> board_failure;
    // Stops whatever would write more (a sweep's next code).
    std::function<void()> stop_writing;

private:
    void Board_Failure(int exit_code, const QString &error_line);
    void Quit();

    std::unique_ptr<APP_Wrapper> link_;
    std::unique_ptr<Board_Session> session_;
    Interrupt_Watch interrupts_;
    QEventLoop loop_;
    std::optional<int> exit_code_;
    QTimer linger_limit_;
    std::function<QString()> said_at_quit_;
};
