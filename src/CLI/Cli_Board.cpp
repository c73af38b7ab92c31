/*
 * Runs one command's board work inside a local event loop. The constructor turns a lost port and
 * unexpected answers into Board_Failure, late answers into notes, and interrupts into Finish.
 * Finish keeps the first status, stops writing and drops waits, then quits at once or waits for
 * line_quiet or the linger timer. Run starts the work once the session is ready and returns the
 * kept status.
 */
#include "CLI/Cli_Board.h"

#include "CLI/Cli_Command.h"

#include <utility>

Cli_Board::Cli_Board(int settle_ms, int timeout_ms)
    : link_(std::make_unique<APP_Wrapper>(DEV_PERIPH_UART))
    , session_(std::make_unique<Board_Session>(*link_)) {
    session_->Set_Settle_Ms(settle_ms);
    session_->Set_Answer_Timeout_Ms(timeout_ms);
    connect(session_.get(), &Board_Session::port_lost, this, [this] {
        Board_Failure(Cli_Command::PORT_ERROR, QStringLiteral("the port was lost"));
    });
    connect(session_.get(), &Board_Session::unexpected_answer, this,
            [this](const QString &text, bool told_to_write) {
                // A write that it cast doubt on says so with its own outcome.
                if (!told_to_write) {
                    Board_Failure(Cli_Command::UNEXPECTED_ANSWER,
                                  text + QStringLiteral(" The results cannot be trusted."));
                }
            });
    connect(session_.get(), &Board_Session::late_answer, this,
            [](const QString &text) { Cli_Command::Print_Note(text); });
    connect(&interrupts_, &Interrupt_Watch::interrupted, this, [this] {
        // Set by any earlier Finish, so an interrupt after another failure also quits at once.
        if (exit_code_) {
            Quit(); // asked twice: no more waiting for the line
            return;
        }
        // Said once the line is quiet, with the rows that the write in
        // flight still brought.
        said_at_quit_ =
            interrupted_line ? interrupted_line : [] { return QStringLiteral("interrupted"); };
        Finish(Cli_Command::INTERRUPTED);
    });
    connect(session_.get(), &Board_Session::line_quiet, this, [this] {
        if (exit_code_) {
            Quit();
        }
    });
    linger_limit_.setSingleShot(true);
    connect(&linger_limit_, &QTimer::timeout, this, &Cli_Board::Quit);
}

Cli_Board::~Cli_Board() {
    // The port and its lock go back before the program ends, however it ends.
    session_->Close();
    // Reset before APP_Teardown because the session was built on *link_.
    session_.reset();
    link_->APP_Teardown();
}

bool Cli_Board::Open(const QString &port, int baud) {
    if (!session_->Open(port, baud)) {
        Cli_Command::Print_Error(session_->Open_Failure(Connect_Error::Reader::Command_Line));
        return false;
    }
    return true;
}

void Cli_Board::Board_Failure(int exit_code, const QString &error_line) {
    if (board_failure) {
        board_failure(exit_code, error_line);
    } else {
        Finish(exit_code, error_line);
    }
}

void Cli_Board::Finish(int exit_code, const QString &error_line) {
    if (exit_code_) {
        return;
    }
    exit_code_ = exit_code;
    if (!error_line.isEmpty()) {
        Cli_Command::Print_Error(error_line);
    }
    if (stop_writing) {
        stop_writing();
    }
    session_->Drop_Waiting();
    // A lost port has nothing in flight to wait for, and an idle line has nothing to drain.
    if (exit_code == Cli_Command::PORT_ERROR || !session_->Line_Busy()) {
        Quit();
        return;
    }
    // The answer in flight, then one more time-out of doubt, at most.
    linger_limit_.start(session_->Answer_Timeout_Ms() + session_->Recovery_Ms() + 1000);
}

void Cli_Board::Quit() {
    linger_limit_.stop();
    if (said_at_quit_) {
        // Cleared before it is called, so the line is printed once even if Quit runs again.
        Cli_Command::Print_Error(std::exchange(said_at_quit_, nullptr)());
    }
    loop_.quit();
}

int Cli_Board::Run(const std::function<void()> &start) {
    if (!exit_code_) {
        if (session_->Is_Ready()) {
            start();
        } else {
            connect(session_.get(), &Board_Session::ready, this, [this, start] {
                if (!exit_code_) {
                    start();
                }
            });
        }
    }
    // A Finish reached before exec (from start, or earlier) has already called Quit, and a quit
    // before exec would be lost, so the loop runs only while unfinished or still lingering.
    if (!exit_code_ || linger_limit_.isActive()) {
        loop_.exec();
    }
    session_->Cancel();
    // Every path to Quit runs after exit_code_ is set, so it holds a value here.
    return *exit_code_;
}
